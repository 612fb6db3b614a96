#pragma once
// The message boxes as Windows' own MessageBoxW: the caption and text in
// UTF-16 from code page 437, OK or Yes and No (in the user's language),
// owned by the program's window when the request says so, kept above every
// window when system-modal. Any thread may show one; it runs its own modal
// loop on that thread.

#include "platform/message_box.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class Win32MessageBoxes final : public MessageBoxes {
public:
    MessageBoxResult show_message_box(const MessageBoxRequest& request) override;

    // Every open box, on whatever thread, closes unanswered (its call
    // returns not_shown); later boxes are not shown.
    void withdraw_all_boxes() override;

    // The program's window (an HWND), which owned boxes belong to; null for none.
    void set_owner_window(void* window) { owner_window_.store(window, std::memory_order_relaxed); }

    // The program's break keys (Ctrl+Pause, Ctrl+Scroll Lock) pressed in a
    // box end the program as they do in its window: the box calls this, on
    // its own thread, and stays open until it is answered or withdrawn.
    // Set once, before the first box.
    void set_break_handler(std::function<void()> handler) { break_handler_ = std::move(handler); }

    // Called by a box's own thread (from its hooks). Not for other callers.
    void box_opened(void* box);
    void box_closed(void* box);
    void break_key_pressed() const;

private:
    std::function<void()> break_handler_;
    std::atomic<void*> owner_window_ { nullptr };
    std::mutex mutex_;
    std::vector<void*> open_boxes_;
    bool withdrawn_ = false;
};
