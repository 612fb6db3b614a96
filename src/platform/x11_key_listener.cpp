/*
 * Watches a window over a private connection and turns its X events into calls to the functions
 * given to start(). start() selects the events and then launches the thread, which loops in
 * listen() and passes each event to handle(). The destructor signals and joins that thread before
 * the connection is closed.
 */
#include "platform/x11_key_listener.h"

#include "platform/x11_connection.h"
#include "platform/x11_keyboard_state.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <poll.h>
#include <pthread.h>

X11PauseKeyListener::X11PauseKeyListener()
    : display_(std::make_unique<PrivateDisplay>())
{
}

X11PauseKeyListener::~X11PauseKeyListener()
{
    // The signal wakes the poll in listen(); the join keeps the members alive until the thread has
    // stopped using them.
    stopping_.signal();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool X11PauseKeyListener::start(unsigned long window, Report report, DestroyReport destroyed, LockReport locks)
{
    if (!*display_ || thread_.joinable()) {
        return false;
    }
    report_ = std::move(report);
    destroyed_ = std::move(destroyed);
    locks_ = std::move(locks);
    Display* display = display_->get();
    // Selected before the thread starts, so that no key typed after start() is missed.
    XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    int opcode = 0;
    int event_base = 0;
    int error_base = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (locks_ && XkbQueryExtension(display, &opcode, &event_base, &error_base, &major, &minor)) {
        keyboard_event_base_ = event_base;
        num_lock_mask_ = num_lock_modifier_mask(display);
        // Narrowed to changes of the locked modifiers, so that merely holding Shift or Ctrl sends
        // no state event.
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierLockMask, XkbModifierLockMask);
        // The toggles as they are now: they may have changed since the program looked at start-up.
        XkbStateRec state {};
        if (XkbGetState(display, XkbUseCoreKbd, &state) == Success && !display_->lost()) {
            const unsigned locked = state.locked_mods;
            // This first report runs on the thread that called start(), before the listener's own
            // thread exists.
            locks_(LockToggles { (locked & LockMask) != 0, (locked & num_lock_mask_) != 0 });
        }
    }
    XFlush(display);
    thread_ = std::thread([this] { listen(); });
    return true;
}

void X11PauseKeyListener::listen()
{
    pthread_setname_np(pthread_self(), "key-listener");
    Display* display = display_->get();
    bool window_gone = false;
    for (;;) {
        // Without a connection or a window to watch the thread only waits for
        // its owner's end, so that nobody is left to collect it.
        const bool watching = !display_->lost() && !window_gone;
        // The queue is emptied before polling: Xlib may already have read events from the socket,
        // and poll would not wake for those.
        while (watching && XPending(display) > 0) {
            XEvent event {};
            XNextEvent(display, &event);
            handle(event, window_gone);
        }
        pollfd waits[2] = { { stopping_.descriptor(), POLLIN, 0 }, { -1, POLLIN, 0 } };
        // handle() may have set window_gone since `watching` was computed. A descriptor left at -1
        // is ignored by poll.
        if (watching && !window_gone) {
            waits[1].fd = ConnectionNumber(display);
        }
        if (poll(waits, 2, -1) < 0) {
            continue; // a signal
        }
        if ((waits[0].revents & POLLIN) != 0) {
            return;
        }
    }
}

void X11PauseKeyListener::handle(XEvent& event, bool& window_gone)
{
    if (event.type == DestroyNotify) {
        window_gone = true;
        destroyed_();
        return;
    }
    // The keyboard extension sends its events under one type number, the event base; xkb_type
    // tells them apart.
    if (keyboard_event_base_ >= 0 && event.type == keyboard_event_base_) {
        const auto& keyboard = reinterpret_cast<const XkbEvent&>(event);
        if (keyboard.any.xkb_type == XkbStateNotify && (keyboard.state.changed & XkbModifierLockMask) != 0) {
            const unsigned locked = keyboard.state.locked_mods;
            locks_(LockToggles { (locked & LockMask) != 0, (locked & num_lock_mask_) != 0 });
        }
        return;
    }
    if (event.type != KeyPress && event.type != KeyRelease) {
        return;
    }
    // Index 0 is the symbol without modifiers, so Ctrl with Pause can still come as Pause; Ctrl is
    // then read from the event's state.
    const KeySym symbol = XLookupKeysym(&event.xkey, 0);
    if (symbol != XK_Pause && symbol != XK_Break && symbol != XK_Scroll_Lock) {
        return;
    }
    report_(PauseKeyEvent { event.type == KeyPress, symbol == XK_Break || (event.xkey.state & ControlMask) != 0,
        symbol == XK_Scroll_Lock });
}
