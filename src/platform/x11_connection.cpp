#include "platform/x11_connection.h"

#include <X11/keysym.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Xlib's handlers for protocol errors and for a lost connection are the
// process's, and their defaults end the process. Ours look the connection
// up here: a private one drops its errors and, lost, goes on to its own exit
// handler (mark_lost), as does a connection given a call of its own
// (call_on_lost); every other connection is handed to the handler that was
// there before ours. Recursive: Xlib may report an error on the thread that
// is opening or closing a connection, which holds the lock.
struct OurConnections {
    std::recursive_mutex mutex;
    std::vector<Display*> private_displays;
    std::vector<Display*> with_calls;
    XErrorHandler earlier_error_handler = nullptr;
    XIOErrorHandler earlier_io_error_handler = nullptr;
};

OurConnections& our_connections()
{
    // Never destroyed: threads may still report on connections at exit.
    static auto& connections = *new OurConnections;
    return connections;
}

bool listed(const std::vector<Display*>& displays, Display* display)
{
    return std::find(displays.begin(), displays.end(), display) != displays.end();
}

int on_error(Display* display, XErrorEvent* error)
{
    OurConnections& connections = our_connections();
    std::lock_guard lock(connections.mutex);
    if (listed(connections.private_displays, display)) {
        return 0;
    }
    return connections.earlier_error_handler != nullptr ? connections.earlier_error_handler(display, error) : 0;
}

int on_lost_connection(Display* display)
{
    OurConnections& connections = our_connections();
    XIOErrorHandler earlier = nullptr;
    {
        std::lock_guard lock(connections.mutex);
        if (listed(connections.private_displays, display) || listed(connections.with_calls, display)) {
            return 0;
        }
        earlier = connections.earlier_io_error_handler;
    }
    return earlier != nullptr ? earlier(display) : 0;
}

// Puts our handlers on top again: a library that set its own since (the
// window toolkit does, at its start) is then the one other connections go to.
void install_handlers(OurConnections& connections)
{
    const XErrorHandler error_before = XSetErrorHandler(on_error);
    if (error_before != on_error) {
        connections.earlier_error_handler = error_before;
    }
    const XIOErrorHandler io_before = XSetIOErrorHandler(on_lost_connection);
    if (io_before != on_lost_connection) {
        connections.earlier_io_error_handler = io_before;
    }
}

void mark_lost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true, std::memory_order_release); }

struct LostConnectionCall {
    void (*on_lost)(void*);
    void* data;
};

void call_on_lost(Display*, void* call)
{
    const auto& lost = *static_cast<LostConnectionCall*>(call);
    lost.on_lost(lost.data);
}

} // namespace

void call_when_connection_lost(Display* display, void (*on_lost)(void* data), void* data)
{
    OurConnections& connections = our_connections();
    std::lock_guard lock(connections.mutex);
    install_handlers(connections);
    connections.with_calls.push_back(display);
    // Lives as long as the connection, which is the process's.
    XSetIOErrorExitHandler(display, call_on_lost, new LostConnectionCall { on_lost, data });
}

PrivateDisplay::PrivateDisplay(const char* name) : lost_(std::make_unique<std::atomic<bool>>(false))
{
    OurConnections& connections = our_connections();
    std::lock_guard lock(connections.mutex);
    install_handlers(connections);
    display_ = XOpenDisplay(name);
    if (display_ == nullptr) {
        return;
    }
    connections.private_displays.push_back(display_);
    XSetIOErrorExitHandler(display_, mark_lost, lost_.get());
}

PrivateDisplay::~PrivateDisplay()
{
    if (display_ == nullptr) {
        return;
    }
    OurConnections& connections = our_connections();
    std::lock_guard lock(connections.mutex);
    XCloseDisplay(display_);
    // Taken off the list only once closed, under the lock, so that another
    // connection opened at the same address is not mistaken for this one.
    std::erase(connections.private_displays, display_);
}

Atom atom_of(Display* display, const char* name) { return XInternAtom(display, name, False); }

unsigned num_lock_modifier_mask(Display* display)
{
    const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) {
        return 0;
    }
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && num_lock != 0; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == num_lock) {
                mask |= 1U << modifier;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}
