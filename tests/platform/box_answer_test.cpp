/*
 * Tables of inputs pin down which answer a message box gives to a key press or window event, and
 * how keys move its focus. For the answers, each row becomes an Input that answer_of turns into a
 * result: a key goes through box_event_of_key and then box_answer, a window event straight to
 * box_answer. The focus table calls focus_step_of_key directly.
 */
#include "platform/box_answer.h"
#include "platform/x11_box_keys.h"

// GoogleTest first: X.h defines None, a name GoogleTest uses.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <optional>

namespace {

using Answer = std::optional<MessageBoxResult>; // nothing: the box stays open
constexpr Answer stays_open = std::nullopt;
constexpr MessageBoxResult ok = MessageBoxResult::ok;
constexpr MessageBoxResult yes = MessageBoxResult::yes;
constexpr MessageBoxResult no = MessageBoxResult::no;

// What the user did: a key (with its modifiers), or an event of the window
// that no key makes.
struct Input {
    const char* name;
    KeySym key; // NoSymbol: not a key, `event` instead
    unsigned state;
    BoxEvent event;
};

// The escape event is only a filler: answer_of reads `event` just when the key is NoSymbol, so a
// NoSymbol passed here would be judged as Escape.
Input key(const char* name, KeySym symbol, unsigned state = 0)
{
    return { name, symbol, state, BoxEvent::escape };
}

Input window_event(const char* name, BoxEvent event)
{
    return { name, NoSymbol, 0, event };
}

Answer answer_of(const Input& input, MessageBoxButtons buttons, MessageBoxResult focused)
{
    if (input.key == NoSymbol) {
        return box_answer(input.event, buttons, focused);
    }
    // A key that makes no box event never reaches box_answer; it counts as leaving the box open.
    const std::optional<BoxEvent> event = box_event_of_key(input.key, input.state);
    return event ? box_answer(*event, buttons, focused) : stays_open;
}

TEST(MessageBoxAnswer, OfEveryKeyAndEventForAnOkBoxAndAYesNoBox)
{
    struct Case {
        Input input;
        Answer ok_box;
        Answer yes_no_box_on_yes; // the focus on Yes
        Answer yes_no_box_on_no; // the focus on No
    };
    // Enter and Space answer with the focused button, so their last two columns differ (yes, no).
    // Letters ignore the focus: s and y give yes, n gives no. The close button leaves a Yes/No box
    // open, but its destruction answers no.
    const Case cases[] = {
        { key("Escape", XK_Escape), ok, stays_open, stays_open },
        { key("Enter", XK_Return), ok, yes, no },
        { key("keypad Enter", XK_KP_Enter), ok, yes, no },
        { key("Space", XK_space), ok, yes, no },
        { key("Alt+F4", XK_F4, Mod1Mask), ok, stays_open, stays_open },
        { key("F4", XK_F4), stays_open, stays_open, stays_open },
        { key("Ctrl+F4", XK_F4, ControlMask), stays_open, stays_open, stays_open },
        { window_event("the close button", BoxEvent::close_button), ok, stays_open, stays_open },
        { window_event("the window destroyed", BoxEvent::window_destroyed), ok, no, no },
        { key("s", XK_s), stays_open, yes, yes },
        { key("S", XK_S), stays_open, yes, yes },
        { key("y", XK_y), stays_open, yes, yes },
        { key("Y", XK_Y), stays_open, yes, yes },
        { key("n", XK_n), stays_open, no, no },
        { key("N", XK_N), stays_open, no, no },
        { key("a", XK_a), stays_open, stays_open, stays_open },
        { key("Tab", XK_Tab), stays_open, stays_open, stays_open },
    };
    for (const Case& c : cases) {
        // Three checks share each row, so the trace names the input in a failure.
        SCOPED_TRACE(c.input.name);
        EXPECT_EQ(answer_of(c.input, MessageBoxButtons::ok, ok), c.ok_box);
        EXPECT_EQ(answer_of(c.input, MessageBoxButtons::yes_no, yes), c.yes_no_box_on_yes);
        EXPECT_EQ(answer_of(c.input, MessageBoxButtons::yes_no, no), c.yes_no_box_on_no);
    }
}

TEST(MessageBoxFocusKeys, MoveToTheNextOrThePreviousButton)
{
    struct Case {
        const char* name;
        KeySym key;
        unsigned state;
        // 1 moves to the next button, -1 to the previous one, and 0 means the key leaves the focus
        // alone.
        int step;
    };
    // Shift+Tab can arrive under either keysym, so both must step back.
    const Case cases[] = {
        { "Tab", XK_Tab, 0, 1 },
        { "Shift+Tab", XK_Tab, ShiftMask, -1 },
        { "Shift+Tab as ISO_Left_Tab", XK_ISO_Left_Tab, ShiftMask, -1 },
        { "Left", XK_Left, 0, -1 },
        { "Up", XK_Up, 0, -1 },
        { "Right", XK_Right, 0, 1 },
        { "Down", XK_Down, 0, 1 },
        { "Enter", XK_Return, 0, 0 },
        { "n", XK_n, 0, 0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(focus_step_of_key(c.key, c.state), c.step) << c.name;
    }
}

} // namespace
