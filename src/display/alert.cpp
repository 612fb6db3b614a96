/*
 * Passes the text to the platform's message-box service, or silently drops it when the runtime has
 * none.
 */
#include "display/alert.h"

#include "runtime.h"

void show_alert(Runtime& runtime, std::string_view text)
{
    if (runtime.platform.message_boxes == nullptr) {
        return;
    }
    const MessageBoxRequest request { text, "Alert", MessageBoxButtons::ok, MessageBoxModality::modal, false };
    static_cast<void>(runtime.platform.message_boxes->show_message_box(request));
}
