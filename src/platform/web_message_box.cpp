#include "platform/web_message_box.h"

#include "platform/cp437.h"

#include <emscripten.h>

#include <string>

namespace {

// clang-format off
EM_JS(void, open_page_dialog, (const char* caption, const char* text, int yes_no), {
    CalibroTab.openBox(UTF8ToString(caption), UTF8ToString(text), yes_no !== 0);
});
EM_JS(void, close_page_dialog, (), {
    CalibroTab.closeBox();
});
// clang-format on

} // namespace

MessageBoxResult WebMessageBoxes::show_message_box(const MessageBoxRequest& request)
{
    if (withdrawn_ || open_) {
        return MessageBoxResult::not_shown;
    }
    const std::string caption = utf8_of_cp437(request.caption);
    const std::string text = utf8_lines_of_cp437(request.text);
    open_ = true;
    answer_ = MessageBoxResult::not_shown;
    open_page_dialog(caption.c_str(), text.c_str(), request.buttons == MessageBoxButtons::yes_no ? 1 : 0);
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
        answer_ = MessageBoxResult::not_shown;
        open_ = false;
        close_page_dialog();
    }
}

void WebMessageBoxes::answer(MessageBoxResult result)
{
    if (!open_) {
        return;
    }
    answer_ = result;
    open_ = false;
    close_page_dialog();
}
