// A browser's key events become the key codes the window toolkit's
// callbacks give for the same keys, whatever the keyboard's layout.

#include "input/browser_keys.h"

#include <gtest/gtest.h>

namespace {

// An event carries the physical key's name, the text the layout gives it and a Ctrl flag that is
// left out where false. For keys that type a character the text decides: KeyQ with "a" gives 'a',
// and Numpad7 gives '7' or 0x4700 depending on whether its text is "7" or "Home".
TEST(BrowserKeys, EventsBecomeTheToolkitsKeyCodes)
{
    struct Case {
        const char* what;
        BrowserKeyEvent event;
        // A typed character is its code-page byte. A function or arrow key has its scan code in
        // the high byte and 0 in the low one: F1 is 0x3B00 and F10, nine keys on, is 0x4400, since
        // 0x3B + 9 = 0x44. A plain 0 means no key for the program.
        KeyCode expected;
    };
    // Text outside ASCII comes as UTF-8 and has to be mapped: the bytes C3 A8 become the single
    // byte 0x8A, while C3 88 has no counterpart and gives 0. Ctrl changes a few keys only:
    // Backspace becomes 0x5300, and Pause and Scroll Lock both become key_break.
    const Case cases[] = {
        { "a letter", { "KeyA", "a" }, 'a' },
        { "with Shift", { "KeyA", "A" }, 'A' },
        { "with Ctrl: the letter, for the table's Ctrl column", { "KeyA", "a", true }, 'a' },
        { "a layout's own letter (AZERTY)", { "KeyQ", "a" }, 'a' },
        { "the digit row unshifted on AZERTY", { "Digit1", "&" }, '&' },
        { "and shifted", { "Digit1", "1" }, '1' },
        { "a letter of the screen's code page (the Italian è)", { "BracketLeft", "\xC3\xA8" }, 0x8A },
        { "the Italian ò", { "Semicolon", "\xC3\xB2" }, 0x95 },
        { "a phone keyboard's é, which has no key", { "", "\xC3\xA9" }, 0x82 },
        { "ë", { "", "\xC3\xAB" }, 0x89 },
        { "a Latin-1 letter that the code page lacks (È)", { "BracketLeft", "\xC3\x88" }, 0 },
        { "beyond the code page (the euro)", { "KeyE", "\xE2\x82\xAC" }, 0 },
        { "an emoji", { "", "\xF0\x9F\x98\x80" }, 0 },
        { "a kanji", { "", "\xE6\xBC\xA2" }, 0 },
        { "the glyph of a control code", { "", "\xE2\x98\xBA" }, 0 },
        { "a dead key", { "BracketLeft", "Dead" }, 0 },
        { "space", { "Space", " " }, ' ' },
        { "keypad 7 with Num Lock", { "Numpad7", "7" }, '7' },
        { "keypad 7 without", { "Numpad7", "Home" }, 0x4700 },
        { "keypad point with Num Lock", { "NumpadDecimal", "." }, '.' },
        { "keypad point without", { "NumpadDecimal", "Delete" }, 0x5300 },
        { "keypad plus", { "NumpadAdd", "+" }, '+' },
        { "minus", { "Minus", "-" }, '-' },
        { "keypad Enter", { "NumpadEnter", "Enter" }, 13 },
        { "Enter", { "Enter", "Enter" }, 13 },
        { "Backspace", { "Backspace", "Backspace" }, 8 },
        { "Ctrl with Backspace is Delete", { "Backspace", "Backspace", true }, 0x5300 },
        { "R without Ctrl", { "KeyR", "r" }, 'r' },
        { "the digit 0 without Ctrl", { "Digit0", "0" }, '0' },
        { "Ctrl with a letter other than R", { "KeyS", "s", true }, 's' },
        { "Escape", { "Escape", "Escape" }, 27 },
        { "F1", { "F1", "F1" }, 0x3B00 },
        { "F10", { "F10", "F10" }, 0x4400 },
        { "F9", { "F9", "F9" }, 0x4300 },
        { "F13 is not the toolkit's", { "F13", "F13" }, 0 },
        { "an arrow", { "ArrowUp", "ArrowUp" }, 0x4800 },
        { "Pause", { "Pause", "Pause" }, key_pause },
        { "Ctrl with Pause, which browsers call Cancel", { "Pause", "Cancel", true }, key_break },
        { "Scroll Lock", { "ScrollLock", "ScrollLock" }, key_scroll_lock },
        { "Ctrl with Scroll Lock", { "ScrollLock", "ScrollLock", true }, key_break },
        { "left Shift", { "ShiftLeft", "Shift" }, key_left_shift },
        { "right Ctrl", { "ControlRight", "Control" }, key_right_ctrl },
        { "AltGr", { "AltRight", "AltGraph" }, key_right_alt },
        { "the lock keys are followed by their toggles", { "CapsLock", "CapsLock" }, 0 },
        { "nor is Num Lock a key here", { "NumLock", "NumLock" }, 0 },
        { "Meta", { "MetaLeft", "Meta" }, 0 },
    };
    for (const Case& c : cases) {
        // A mismatch does not stop the loop, so the row's text is needed to tell which event
        // failed.
        EXPECT_EQ(key_code_of_browser_key(c.event), c.expected) << c.what;
    }
}

// The page leaves these to the browser (code 0): focus, reload, the
// browser's full screen and developer tools, zoom.
TEST(BrowserKeys, KeysTheBrowserKeepsAreNotTheProgramsKeys)
{
    struct Case {
        const char* what;
        BrowserKeyEvent event;
    };
    // Some rows are the Ctrl twins of keys that do give a code in the first table: KeyR with "r"
    // is 'r' there and 0 here. Zoom is matched on several physical keys, as + may come from
    // BracketRight or the keypad, and Ctrl+R is refused with Shift as well.
    const Case cases[] = {
        { "Tab", { "Tab", "Tab" } },
        { "Ctrl+Tab", { "Tab", "Tab", true } },
        { "F5", { "F5", "F5" } },
        { "Ctrl+F5", { "F5", "F5", true } },
        { "F11", { "F11", "F11" } },
        { "F12", { "F12", "F12" } },
        { "Ctrl+R", { "KeyR", "r", true } },
        { "Ctrl+Shift+R", { "KeyR", "R", true } },
        { "Ctrl with + (Italian layout)", { "BracketRight", "+", true } },
        { "Ctrl with = (the US key of +)", { "Equal", "=", true } },
        { "Ctrl with the keypad's +", { "NumpadAdd", "+", true } },
        { "Ctrl with -", { "Minus", "-", true } },
        { "Ctrl with the keypad's -", { "NumpadSubtract", "-", true } },
        { "Ctrl with 0", { "Digit0", "0", true } },
        { "Ctrl with the keypad's 0", { "Numpad0", "0", true } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_code_of_browser_key(c.event), 0) << c.what;
    }
}

} // namespace
