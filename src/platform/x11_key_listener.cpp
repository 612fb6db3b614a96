#include "platform/x11_key_listener.h"

#include "platform/x11_connection.h"

#include <X11/keysym.h>
#include <poll.h>
#include <pthread.h>

#include <chrono>

X11PauseKeyListener::X11PauseKeyListener()
    : display_(std::make_unique<PrivateDisplay>())
{
}

X11PauseKeyListener::~X11PauseKeyListener()
{
    stopping_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool X11PauseKeyListener::start(unsigned long window, Report report, DestroyReport destroyed)
{
    if (!*display_ || thread_.joinable()) {
        return false;
    }
    report_ = std::move(report);
    destroyed_ = std::move(destroyed);
    // Selected before the thread starts, so that no key typed after start() is missed.
    XSelectInput(display_->get(), window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XFlush(display_->get());
    thread_ = std::thread([this] { listen(); });
    return true;
}

void X11PauseKeyListener::listen()
{
    pthread_setname_np(pthread_self(), "key-listener");
    Display* display = display_->get();
    bool window_gone = false;
    while (!stopping_.load(std::memory_order_relaxed)) {
        // The thread stays until its owner ends, even without a connection
        // or a window to watch, so that nobody is left to collect it.
        if (display_->lost() || window_gone) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (XPending(display) == 0) {
            // Wakes now and then to notice the end of a test's listener.
            pollfd wait { ConnectionNumber(display), POLLIN, 0 };
            poll(&wait, 1, 100);
            continue;
        }
        XEvent event {};
        XNextEvent(display, &event);
        if (event.type == DestroyNotify) {
            window_gone = true;
            destroyed_();
            continue;
        }
        if (event.type != KeyPress && event.type != KeyRelease) {
            continue;
        }
        const KeySym symbol = XLookupKeysym(&event.xkey, 0);
        if (symbol != XK_Pause && symbol != XK_Break && symbol != XK_Scroll_Lock) {
            continue;
        }
        report_(PauseKeyEvent { event.type == KeyPress, symbol == XK_Break || (event.xkey.state & ControlMask) != 0,
            symbol == XK_Scroll_Lock });
    }
}
