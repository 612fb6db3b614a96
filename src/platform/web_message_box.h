#pragma once
// The page's modal dialog as the program's message box: caption, text lines
// and OK or Yes/No, labelled in the browser's language. The page has one
// thread, so the box cannot block it: the caller rests through `wait` until
// the page reports the answer (answer()) or the box is withdrawn.

#include "platform/message_box.h"

#include <functional>

class WebMessageBoxes final : public MessageBoxes {
public:
    // Rests the caller until `answered` holds; false when the caller cannot
    // rest (it is not the drill), and the box then stays open unanswered.
    using Wait = std::function<bool(const std::function<bool()>& answered)>;

    explicit WebMessageBoxes(Wait wait)
        : wait_(std::move(wait))
    {
    }
    MessageBoxResult show_message_box(const MessageBoxRequest& request) override;
    void withdraw_all_boxes() override;
    // The page's dialog was answered with `result` (ok, yes or no).
    void answer(MessageBoxResult result);
    [[nodiscard]] bool box_open() const { return open_; }

private:
    Wait wait_;
    bool open_ = false;
    bool withdrawn_ = false;
    MessageBoxResult answer_ = MessageBoxResult::not_shown;
};
