// The program's key codes in a box it shows with its own keys (the browser
// tab's dialog) answer it as the X11 box's keys do: box_answer's rule.

#include "input/box_keys.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Answer = std::optional<MessageBoxResult>; // nothing: the box stays open
constexpr Answer stays_open = std::nullopt;
constexpr MessageBoxResult ok = MessageBoxResult::ok;
constexpr MessageBoxResult yes = MessageBoxResult::yes;
constexpr MessageBoxResult no = MessageBoxResult::no;

// Chains two steps: the key code first becomes a box event, and only an event reaches box_answer.
// A code that gives no event never gets that far and counts as the box staying open.
Answer answer_of(KeyCode code, bool alt, MessageBoxButtons buttons, MessageBoxResult focused)
{
    const std::optional<BoxEvent> event = box_event_of_key_code(code, alt);
    return event ? box_answer(*event, buttons, focused) : stays_open;
}

TEST(BoxKeys, KeyCodesAnswerAnOkBoxAndAYesNoBoxAsTheDesktopsKeys)
{
    // Each key is tried in three situations because Enter and Space depend on the focus while
    // letters do not: 13 gives Yes or No by the focused button, but 's' gives Yes even with the
    // focus on No.
    struct Case {
        const char* name;
        KeyCode code;
        bool alt;
        Answer ok_box;
        Answer yes_no_box_on_yes; // the focus on Yes
        Answer yes_no_box_on_no; // the focus on No
    };
    // Escape and Alt+F4 answer the OK box but leave a Yes/No box open. F4 without Alt answers
    // neither box, so the alt flag decides there, whereas 'n' gives No with or without it.
    const Case cases[] = {
        { "Escape", 27, false, ok, stays_open, stays_open },
        { "Enter", 13, false, ok, yes, no },
        { "Space", ' ', false, ok, yes, no },
        { "Alt+F4", key_f4, true, ok, stays_open, stays_open },
        { "F4", key_f4, false, stays_open, stays_open, stays_open },
        { "s", 's', false, stays_open, yes, yes },
        { "S", 'S', false, stays_open, yes, yes },
        { "y", 'y', false, stays_open, yes, yes },
        { "n", 'n', false, stays_open, no, no },
        { "N", 'N', false, stays_open, no, no },
        { "Alt+N", 'n', true, stays_open, no, no },
        { "a", 'a', false, stays_open, stays_open, stays_open },
        { "F1", 0x3B00, false, stays_open, stays_open, stays_open },
        { "no key of the program's", 0, false, stays_open, stays_open, stays_open },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answer_of(c.code, c.alt, MessageBoxButtons::ok, ok), c.ok_box);
        EXPECT_EQ(answer_of(c.code, c.alt, MessageBoxButtons::yes_no, yes), c.yes_no_box_on_yes);
        EXPECT_EQ(answer_of(c.code, c.alt, MessageBoxButtons::yes_no, no), c.yes_no_box_on_no);
    }
}

TEST(ModifierKeys, AreShiftCtrlAndAltOnEitherSide)
{
    const KeyCode modifiers[]
        = { key_left_shift, key_right_shift, key_left_ctrl, key_right_ctrl, key_left_alt, key_right_alt };
    for (const KeyCode code : modifiers) {
        EXPECT_TRUE(is_modifier_key(code)) << code;
    }
    // Lock keys, Break, Pause and code 0 must stay out of the modifier group, although they type
    // no character either.
    const KeyCode others[] = { 'a', 13, key_caps_lock, key_num_lock, key_scroll_lock, key_break, key_pause, 0 };
    for (const KeyCode code : others) {
        EXPECT_FALSE(is_modifier_key(code)) << code;
    }
}

} // namespace
