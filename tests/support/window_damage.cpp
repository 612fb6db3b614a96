#include "window_damage.h"

#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>

WindowDamage::WindowDamage(const std::string& display, WindowId window)
    : connection_(display.c_str())
{
    int error_base = 0;
    if (!connection_ || XDamageQueryExtension(connection_.get(), &event_base_, &error_base) == False) {
        return;
    }
    // One event per damaged rectangle of each request, the last one of a
    // request without `more`: a report per request, however the server cuts it.
    damage_ = XDamageCreate(connection_.get(), window, XDamageReportRawRectangles);
    XSync(connection_.get(), False);
    if (connection_.lost()) {
        damage_ = 0;
    }
}

WindowDamage::~WindowDamage()
{
    if (damage_ != 0 && !connection_.lost()) {
        // Destroyed with the connection anyway; said here so a window that is
        // already gone costs only a dropped error.
        XDamageDestroy(connection_.get(), damage_);
        XSync(connection_.get(), False);
    }
}

void WindowDamage::read_events()
{
    while (damage_ != 0 && !connection_.lost() && XPending(connection_.get()) > 0) {
        XEvent event;
        XNextEvent(connection_.get(), &event);
        if (event.type == event_base_ + XDamageNotify) {
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (!notify.more) {
                ++reports_;
            }
        }
    }
}

std::uint64_t WindowDamage::reports()
{
    read_events();
    return reports_;
}

bool WindowDamage::wait_for_more_than(std::uint64_t seen, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (reports() > seen) {
            return true;
        }
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                  .count();
        if (left <= 0 || damage_ == 0 || connection_.lost()) {
            return false;
        }
        pollfd readable { ConnectionNumber(connection_.get()), POLLIN, 0 };
        (void)poll(&readable, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
}
