#include "input/browser_keys.h"

#include "platform/break_keys.h"
#include "platform/utf8.h"

#include <cstdint>

namespace {

// The window toolkit's numbers for its special keys.
constexpr int toolkit_f1 = 1;
constexpr int toolkit_f12 = 12;

struct NamedKey {
    std::string_view name;
    int toolkit_key; // a special key of the toolkit, or 0
    unsigned char character; // the character callback's byte, when toolkit_key is 0
};

// Keys named by the event's `key`: what the layout and Num Lock made of the
// key, so that the keypad's 7 is "Home" without Num Lock and "7" with it.
constexpr NamedKey named_keys[] = {
    { "Backspace", 0, 8 },
    { "Tab", 0, 9 },
    { "Enter", 0, 13 },
    { "Escape", 0, 27 },
    { "Delete", 0, 127 },
    { "ArrowLeft", 100, 0 },
    { "ArrowUp", 101, 0 },
    { "ArrowRight", 102, 0 },
    { "ArrowDown", 103, 0 },
    { "PageUp", 104, 0 },
    { "PageDown", 105, 0 },
    { "Home", 106, 0 },
    { "End", 107, 0 },
    { "Insert", 108, 0 },
};

// Modifiers named by the event's `code`, which tells left from right.
constexpr NamedKey modifier_keys[] = {
    { "ShiftLeft", 112, 0 },
    { "ShiftRight", 113, 0 },
    { "ControlLeft", 114, 0 },
    { "ControlRight", 115, 0 },
    { "AltLeft", 116, 0 },
    { "AltRight", 117, 0 },
};

// The one Unicode character of `text` in UTF-8, or -1 when it is not one character.
std::int32_t single_character(std::string_view text)
{
    const std::u32string characters = unicode_of_utf8(text);
    return characters.size() == 1 && characters[0] != U'\uFFFD' ? static_cast<std::int32_t>(characters[0]) : -1;
}

// "F1" .. "F12" as the toolkit's 1 .. 12, or 0.
int function_key(std::string_view key)
{
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F') {
        return 0;
    }
    int number = 0;
    for (const char c : key.substr(1)) {
        if (c < '0' || c > '9') {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return number >= toolkit_f1 && number <= toolkit_f12 ? number : 0;
}

// Keys the browser keeps, whatever the program would make of them: Tab and
// Shift+Tab move the focus out of the page and back (no keyboard trap), F5
// and Ctrl+R reload, F11 is the browser's own full screen, F12 its developer
// tools, and Ctrl with +, - or 0 its zoom, which a student with low vision
// may need.
bool browser_keeps(const BrowserKeyEvent& event)
{
    if (event.key == "Tab") {
        return true;
    }
    if (const int function = function_key(event.key); function == 5 || function == 11 || function == 12) {
        return true;
    }
    if (!event.ctrl) {
        return false;
    }
    // "=" is the key of + without Shift on many layouts, which the browser zooms with too.
    constexpr std::string_view ctrl_keys[] = { "r", "R", "+", "=", "-", "0" };
    for (const std::string_view key : ctrl_keys) {
        if (event.key == key) {
            return true;
        }
    }
    return false;
}

} // namespace

KeyCode key_code_of_browser_key(const BrowserKeyEvent& event)
{
    if (browser_keeps(event)) {
        return 0;
    }
    if (event.code == "Pause" || event.code == "ScrollLock") {
        // The break keys' rule with the event's own Ctrl: the page's held
        // keys miss a Ctrl pressed while its dialog had the keyboard.
        // Browsers call Ctrl with Pause "Cancel".
        const bool pause = event.code == "Pause";
        if (is_break_press(pause ? PauseBlockKey::pause : PauseBlockKey::scroll_lock, event.ctrl)) {
            return key_break;
        }
        return pause ? key_pause : key_scroll_lock;
    }
    for (const NamedKey& modifier : modifier_keys) {
        if (event.code == modifier.name) {
            return key_code_of_special_key(modifier.toolkit_key);
        }
    }
    if (const int function = function_key(event.key); function != 0) {
        return key_code_of_special_key(function);
    }
    for (const NamedKey& named : named_keys) {
        if (event.key == named.name) {
            // The window system sends Ctrl with Backspace as Delete.
            if (named.character == 8 && event.ctrl) {
                return key_code_of_character(127, toolkit_ctrl);
            }
            return named.toolkit_key != 0 ? key_code_of_special_key(named.toolkit_key)
                                          : key_code_of_character(named.character, 0);
        }
    }
    // A character the layout made (a control character is no key's name).
    const std::int32_t character = single_character(event.key);
    if (character < 0x20 || character == 0x7F) {
        return 0;
    }
    return key_code_of_typed_character(static_cast<char32_t>(character), 0).value_or(0);
}
