#pragma once
// The keys the window toolkit does not report: Pause, Ctrl with Pause
// (Break) and Scroll Lock, and the toggles of Caps Lock and Num Lock. A
// thread of its own watches the program's window on a second display
// connection, selecting key presses and releases there and the keyboard's
// lock state, and reports each Pause, Break or Scroll Lock key event and each
// change of the toggles. It also reports the window's destruction by another
// client, which the toolkit does not take for a close. The thread blocks
// until the server sends something or its owner ends.

#include "platform/posix_event_signal.h"
#include "platform/keyboard_state.h"

#include <functional>
#include <memory>
#include <thread>

class PrivateDisplay;

struct PauseKeyEvent {
    bool pressed = false;
    bool with_ctrl = false; // Ctrl was held, or the key came as Break
    bool scroll_lock = false; // the Scroll Lock key rather than Pause
};

class X11PauseKeyListener {
public:
    using Report = std::function<void(PauseKeyEvent)>;
    using DestroyReport = std::function<void()>;
    using LockReport = std::function<void(LockToggles)>;

    X11PauseKeyListener();
    ~X11PauseKeyListener();
    X11PauseKeyListener(const X11PauseKeyListener&) = delete;
    X11PauseKeyListener& operator=(const X11PauseKeyListener&) = delete;

    // Starts watching `window` on the display named by DISPLAY; false when
    // the display cannot be opened. The toggles are reported once at the
    // start and then at each change. All reports run on the listener's thread.
    bool start(unsigned long window, Report report, DestroyReport destroyed, LockReport locks = {});

private:
    void listen();
    void handle(union _XEvent& event, bool& window_gone);

    std::unique_ptr<PrivateDisplay> display_;
    Report report_;
    DestroyReport destroyed_;
    LockReport locks_;
    int keyboard_event_base_ = -1; // -1 without the keyboard extension
    unsigned num_lock_mask_ = 0;
    EventSignal stopping_;
    std::thread thread_;
};
