#pragma once
// The modal message box of the window system: the error report, critical
// errors and alerts. Callable from any of the program's threads; the caller
// waits until a button is pressed. The text is code page 437 bytes, as the
// drill's screen shows them, and a byte 10 splits it into lines; the caption
// is UTF-8, for it names the program's file, whose name may be any.

#include <string_view>

enum class MessageBoxButtons { ok, yes_no };
enum class MessageBoxModality { modal, system_modal };
enum class MessageBoxResult { ok, yes, no, not_shown };

struct MessageBoxRequest {
    std::string_view text;
    std::string_view caption;
    MessageBoxButtons buttons = MessageBoxButtons::ok;
    MessageBoxModality modality = MessageBoxModality::modal;
    bool owned_by_program_window = false;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Returns not_shown when no box could be shown (no display); the caller
    // then goes on as after its first button.
    [[nodiscard]] virtual MessageBoxResult show_message_box(const MessageBoxRequest& request) = 0;
    // The program is ending: every box still open closes unanswered, and
    // later boxes are not shown. Callable from any thread.
    virtual void withdraw_all_boxes() = 0;
};
