/*
 * Shows one dialog at a time and turns its asynchronous answer into the return value of a waiting
 * call. show_message_box opens the dialog and rests in wait_ until open_ turns false; press, take
 * and withdraw_all_boxes are what turn it false, after storing the result in answer_. Once
 * withdrawn, no further box is opened.
 */
#include "platform/web_message_box.h"

#include "platform/cp437.h"

#include <emscripten.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

// clang-format off
EM_JS(void, open_tab_dialog, (const char* caption, const char* text, const char* first, const char* second), {
    CalibroTab.openBox(UTF8ToString(caption), UTF8ToString(text),
                       second ? [UTF8ToString(first), UTF8ToString(second)] : [UTF8ToString(first)]);
});
EM_JS(void, close_tab_dialog, (), {
    CalibroTab.closeBox();
});
// clang-format on

// The answer of the dialog's button `index`, in the order the box shows them.
MessageBoxResult answer_of_button(MessageBoxButtons buttons, std::size_t index)
{
    if (buttons == MessageBoxButtons::ok) {
        return MessageBoxResult::ok;
    }
    // With yes and no, every index other than 0 counts as no.
    return index == 0 ? MessageBoxResult::yes : MessageBoxResult::no;
}

// Bytes from 0x80 up become two: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
std::string utf8_of_latin1(std::string_view text)
{
    std::string utf8;
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x80) {
            utf8 += byte;
        } else {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

} // namespace

TabBoxWords tab_box_words(const BoxWords& words)
{
    return { utf8_of_latin1(words.yes), utf8_of_latin1(words.no), utf8_of_latin1(words.ok) };
}

MessageBoxResult WebMessageBoxes::show_message_box(const MessageBoxRequest& request)
{
    // A second request while a box is open is refused, since open_, buttons_ and answer_ describe
    // a single box.
    if (withdrawn_ || open_) {
        return MessageBoxResult::not_shown;
    }
    const std::string caption(request.caption);
    const std::string text = utf8_lines_of_cp437(request.text);
    // The state is set before the dialog opens, so an answer finds the box open and its buttons
    // known.
    open_ = true;
    buttons_ = request.buttons;
    answer_ = MessageBoxResult::not_shown;
    if (request.buttons == MessageBoxButtons::yes_no) {
        open_tab_dialog(caption.c_str(), text.c_str(), words_.yes.c_str(), words_.no.c_str());
    } else {
        open_tab_dialog(caption.c_str(), text.c_str(), words_.ok.c_str(), nullptr);
    }
    // On false, open_ stays true: later requests get not_shown until this dialog is answered, and
    // that late answer reaches no caller.
    if (!wait_([this] { return !open_; })) {
        // Shown, but nobody can wait for it here: it is answered by itself.
        return request.buttons == MessageBoxButtons::yes_no ? MessageBoxResult::yes : MessageBoxResult::ok;
    }
    return answer_;
}

void WebMessageBoxes::withdraw_all_boxes()
{
    withdrawn_ = true;
    if (open_) {
        // Overwrites the answer before open_ falls, so the resting caller wakes to not_shown.
        answer_ = MessageBoxResult::not_shown;
        open_ = false;
        close_tab_dialog();
    }
}

void WebMessageBoxes::answer(MessageBoxResult result)
{
    // An answer that comes after the box was closed or withdrawn is dropped and cannot change the
    // stored result.
    if (!open_) {
        return;
    }
    answer_ = result;
    open_ = false;
    close_tab_dialog();
}

bool WebMessageBoxes::take(BoxEvent event, std::size_t focused)
{
    if (!open_) {
        return false;
    }
    // The focused button is translated first, so box_answer receives the result that button stands
    // for; without a result the box stays open.
    const std::optional<MessageBoxResult> result = box_answer(event, buttons_, answer_of_button(buttons_, focused));
    if (!result) {
        return false;
    }
    answer(*result);
    return true;
}

void WebMessageBoxes::press(std::size_t index)
{
    if (open_) {
        answer(answer_of_button(buttons_, index));
    }
}
