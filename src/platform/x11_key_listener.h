#pragma once
// The keys the window toolkit does not report: Pause, Ctrl with Pause
// (Break) and Scroll Lock. A thread of its own watches the program's window on a second
// display connection, selecting key presses and releases there, and reports
// each Pause, Break or Scroll Lock key event. It also reports the window's destruction by
// another client, which the toolkit does not take for a close.

#include <atomic>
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

    X11PauseKeyListener();
    ~X11PauseKeyListener();
    X11PauseKeyListener(const X11PauseKeyListener&) = delete;
    X11PauseKeyListener& operator=(const X11PauseKeyListener&) = delete;

    // Starts watching `window` on the display named by DISPLAY; false when
    // the display cannot be opened. Both reports run on the listener's thread.
    bool start(unsigned long window, Report report, DestroyReport destroyed);

private:
    void listen();

    std::unique_ptr<PrivateDisplay> display_;
    Report report_;
    DestroyReport destroyed_;
    std::atomic<bool> stopping_ { false };
    std::thread thread_;
};
