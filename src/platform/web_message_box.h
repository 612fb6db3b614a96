#pragma once
// The tab's modal dialog as the program's message box: caption, text lines
// and OK or Yes/No, labelled in the tab's language. The tab has one thread,
// so the box cannot block it: the caller rests through `wait` until the tab
// reports the answer (answer()) or the box is withdrawn.

#include "platform/box_answer.h"
#include "platform/box_words.h"
#include "platform/message_box.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The buttons' words as the tab shows them, in UTF-8.
struct TabBoxWords {
    std::string yes;
    std::string no;
    std::string ok;
};
[[nodiscard]] TabBoxWords tab_box_words(const BoxWords& words);

class WebMessageBoxes final : public MessageBoxes {
public:
    // Rests the caller until `answered` holds; false when the caller cannot
    // rest (it is not the drill), and the box then stays open unanswered.
    using Wait = std::function<bool(const std::function<bool()>& answered)>;

    // `language` is the tab's, as a language tag ("it", "en").
    WebMessageBoxes(std::string_view language, Wait wait)
        : words_(tab_box_words(box_words_of_language(language)))
        , wait_(std::move(wait))
    {
    }
    MessageBoxResult show_message_box(const MessageBoxRequest& request) override;
    void withdraw_all_boxes() override;
    // The tab's dialog was answered with `result` (ok, yes or no).
    void answer(MessageBoxResult result);
    // What the user did in the tab's dialog, with its button number
    // `focused` (0 the first) focused: true when box_answer's rule made
    // that the box's answer.
    bool take(BoxEvent event, std::size_t focused);
    // The tab's dialog's button `index` (0 the first) was pressed.
    void press(std::size_t index);
    [[nodiscard]] bool box_open() const { return open_; }
    [[nodiscard]] const TabBoxWords& words() const { return words_; }

private:
    TabBoxWords words_;
    Wait wait_;
    bool open_ = false;
    bool withdrawn_ = false;
    MessageBoxButtons buttons_ = MessageBoxButtons::ok;
    MessageBoxResult answer_ = MessageBoxResult::not_shown;
};
