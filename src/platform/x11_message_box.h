#pragma once
// The message boxes as small Xlib dialogs of our own: the caption as the
// window's title, the text in lines, OK or Yes and No, answered with the
// keyboard or the mouse. Every box opens its own display connection, so any
// number of threads may show boxes at once without sharing Xlib state with
// the program's window or with each other.

#include "platform/box_words.h"
#include "platform/message_box.h"

#include <atomic>
#include <cstdlib>
#include <functional>

class X11MessageBoxes final : public MessageBoxes {
public:
    // Shows the box on the display named by DISPLAY and waits for the answer.
    // Returns not_shown at once when no display can be opened, and when the
    // display goes away before an answer.
    MessageBoxResult show_message_box(const MessageBoxRequest& request) override;

    // The program's window, which owned boxes stay in front of and are
    // centred over; 0 for none. Set by the window code from its own thread.
    void set_owner_window(unsigned long xid) { owner_window_.store(xid, std::memory_order_relaxed); }

    // Open boxes notice within one look at their events (at most 50 ms).
    void withdraw_all_boxes() override { withdrawn_.store(true, std::memory_order_release); }

    // The program's break keys (Break, Ctrl+Pause, Ctrl+Scroll Lock) pressed
    // in a box end the program as they do in its window: the box calls this,
    // on its own thread, and stays open until it is answered or withdrawn.
    // Set once, before the first box. As in Windows' own box, Escape, Alt+F4
    // and the close button close an OK box (answering OK) and leave a Yes/No
    // box open: only its buttons answer it.
    void set_break_handler(std::function<void()> handler) { break_handler_ = std::move(handler); }

private:
    std::function<void()> break_handler_;
    // The desktop's language, as the process started.
    const BoxWords words_ = box_words(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    std::atomic<unsigned long> owner_window_ { 0 };
    std::atomic<bool> withdrawn_ { false };
};
