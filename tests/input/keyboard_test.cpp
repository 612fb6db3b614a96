/*
 * Follows a key press from the toolkit's callback numbers to the two bytes stored in the buffer.
 * The key_code_of functions turn a callback's number into a key code, and key_down then decides
 * from the held keys, the pause and the traps whether the code is stored, acts on the program or
 * is dropped. Modifiers are ordinary key_down calls made before the key they apply to, and they
 * stay held until key_up. The tests read the buffer through buffered_keys, which takes nothing
 * out.
 */
#include "input/keyboard.h"

#include "key_buffer_reading.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Numbers of the special-key callback, which key_code_of_special_key turns into 0x3B00 and 0x4800.
constexpr int toolkit_f1 = 1;
constexpr int toolkit_up = 101;

// One press through the window toolkit's callbacks, with modifier keys held
// down before it (their key codes, as the special-key callback reports them).
struct Press {
    const char* name;
    // These go down in the order given, before the key itself.
    std::vector<KeyCode> held;
    std::optional<unsigned char> character; // a character callback, or else
    // Read only when character is empty. A character of 0 is a real press, so the optional and not
    // a zero value has to tell the two callbacks apart.
    int special_key = 0; // a special-key callback
};

// Builds the modifier bits the toolkit would report for the held keys. Left and right keys set the
// same bit, and bits add up: left Ctrl with right Alt, as AltGr arrives, gives both toolkit_ctrl
// and toolkit_alt.
int toolkit_modifiers_of(const std::vector<KeyCode>& held)
{
    int modifiers = 0;
    for (const KeyCode code : held) {
        if (code == key_left_shift || code == key_right_shift)
            modifiers |= toolkit_shift;
        if (code == key_left_ctrl || code == key_right_ctrl)
            modifiers |= toolkit_ctrl;
        if (code == key_left_alt || code == key_right_alt)
            modifiers |= toolkit_alt;
    }
    return modifiers;
}

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override { reset_keyboard(*runtime); }

    // Nothing is released afterwards, so the held keys still count for later presses on the same
    // runtime. The modifiers are used twice: as bits for the character conversion, and as held
    // keys inside key_down.
    void press(const Press& p)
    {
        for (const KeyCode code : p.held)
            key_down(*runtime, code);
        key_down(*runtime,
            p.character ? key_code_of_character(*p.character, toolkit_modifiers_of(p.held))
                        : key_code_of_special_key(p.special_key));
    }

    // Passes no modifier bits even when a modifier is held in the runtime, so the character goes
    // through as given.
    void press_character(unsigned char c) { key_down(*runtime, key_code_of_character(c, 0)); }

    [[nodiscard]] std::vector<BufferedKey> buffered() const { return buffered_keys(runtime->keyboard.buffer); }

    // Writes the trap's fields directly, without set_key_trap. The handler must be nonzero,
    // because a trap with handler 0 counts as unbound and its key goes to the buffer.
    void bind_f1_trap(std::uint8_t state)
    {
        KeyTrap& trap = runtime->traps.key_traps[1];
        trap.code = 0x3B00;
        trap.handler = 1;
        trap.state = state;
    }

    // Declared before runtime because members are initialised in this order and the runtime is
    // built from the platform.
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
};

// A plain character keeps its byte and gains a scan code, while an extended key stores 0 and its
// own code: F1 is 0x3B00, so 0 and 59. Modifiers can change the second byte, as Shift turns F1
// into 84. When Ctrl and Alt are both held the Alt code applies, and a combination without a code
// stores nothing. Ctrl+@ does store an entry, although both its bytes are 0.
TEST_F(Keyboard, PressesBecomeTheEntriesOfTheOldKeyboardService)
{
    const std::vector<KeyCode> shift { key_left_shift };
    const std::vector<KeyCode> ctrl { key_left_ctrl };
    const std::vector<KeyCode> alt { key_left_alt };
    struct Case {
        Press press;
        std::optional<BufferedKey> entry; // nothing: the press stores nothing
    };
    const Case cases[] = {
        { { "S", shift, 'S' }, BufferedKey { 83, 31 } },
        { { "S with Caps Lock", {}, 'S' }, BufferedKey { 83, 31 } },
        { { "s", {}, 's' }, BufferedKey { 115, 31 } },
        { { "N", shift, 'N' }, BufferedKey { 78, 49 } },
        { { "n", {}, 'n' }, BufferedKey { 110, 49 } },
        { { "+", shift, '+' }, BufferedKey { 43, 13 } },
        { { "-", {}, '-' }, BufferedKey { 45, 12 } },
        { { ".", {}, '.' }, BufferedKey { 46, 52 } },
        { { "0", {}, '0' }, BufferedKey { 48, 11 } },
        { { "1", {}, '1' }, BufferedKey { 49, 2 } },
        { { "9", {}, '9' }, BufferedKey { 57, 10 } },
        { { "Enter", {}, 13 }, BufferedKey { 13, 28 } },
        { { "Backspace", {}, 8 }, BufferedKey { 8, 14 } },
        { { "F1", {}, std::nullopt, toolkit_f1 }, BufferedKey { 0, 59 } },
        { { "Delete", {}, 127 }, BufferedKey { 0, 83 } },
        // Ctrl with Backspace arrives as the Delete key, and the Delete row's Ctrl column applies.
        { { "Ctrl+Backspace", ctrl, 127 }, BufferedKey { 0, 0x93 } },
        { { "Ctrl+S", ctrl, 19 }, BufferedKey { 19, 31 } },
        { { "Ctrl+Shift+S", { key_left_ctrl, key_right_shift }, 19 }, BufferedKey { 19, 31 } },
        { { "Alt+S", alt, 's' }, BufferedKey { 0, 31 } },
        { { "Shift+F1", shift, std::nullopt, toolkit_f1 }, BufferedKey { 0, 84 } },
        { { "Ctrl+F10", ctrl, std::nullopt, 10 }, BufferedKey { 0, 0x67 } },
        { { "Shift+F11", { key_right_shift }, std::nullopt, 11 }, BufferedKey { 0, 0x85 } },
        { { "Ctrl+Up", { key_right_ctrl }, std::nullopt, toolkit_up }, BufferedKey { 0, 0x8D } },
        { { "Ctrl+Enter", ctrl, 10 }, BufferedKey { 10, 28 } },
        { { "Alt+Tab", alt, 9 }, std::nullopt },
        { { "Alt+Escape", alt, 27 }, std::nullopt },
        { { "Alt+Space", { key_right_alt }, ' ' }, std::nullopt },
        { { "Ctrl+1 has no code", ctrl, '1' }, std::nullopt },
        { { "Ctrl+2", ctrl, '2' }, BufferedKey { 0, 3 } },
        { { "Alt+1", alt, '1' }, BufferedKey { 0, 0x78 } },
        { { "Alt+=", alt, '=' }, BufferedKey { 0, 0x83 } },
        { { "AltGr @", { key_left_ctrl, key_right_alt }, '@' }, BufferedKey { 0, 0x79 } },
        { { "AltGr on a character without an Alt code", { key_left_ctrl, key_right_alt }, ' ' }, std::nullopt },
        { { "character above 127", {}, 0xE0 }, BufferedKey { 0xE0, 0 } },
        { { "Ctrl+@", ctrl, 0 }, BufferedKey { 0, 0 } },
        { { "left Shift alone", {}, std::nullopt, 112 }, std::nullopt },
    };
    // A fresh runtime for each row keeps one row's held modifiers from changing the next row's
    // result.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.name);
        TestPlatform fresh;
        runtime = make_test_runtime(fresh);
        reset_keyboard(*runtime);
        press(c.press);
        const auto keys = buffered();
        if (c.entry) {
            ASSERT_EQ(keys.size(), 1U);
            EXPECT_EQ(keys[0], *c.entry);
        } else {
            EXPECT_TRUE(keys.empty());
        }
        // No row may end or pause the program, not even those that store nothing.
        EXPECT_EQ(runtime->program_end.end_requested.load(), 0);
        EXPECT_FALSE(runtime->events.paused.load());
    }
}

// With no row to look up, the high byte of the key code becomes the scan byte: 0x4C00 gives 0 and
// 0x4C.
TEST_F(Keyboard, ExtendedCodeWithoutARowKeepsItsScanCode)
{
    key_down(*runtime, 0x4C00); // the keypad's middle key has no row of its own
    EXPECT_EQ(buffered(), (std::vector<BufferedKey> { { 0, 0x4C } }));
}

// With Ctrl held the toolkit reports letters as 1 to 26. Adding 96 gives the lower-case letter, so
// 19 becomes 115, 's'; with Shift as well 64 is added, giving 83, 'S'. Code 10 under Ctrl is taken
// as Enter's 13 and not as 'j'. Codes 0 and 27 are no letters and pass unchanged, as do control
// codes without Ctrl. 127 is Delete with or without Ctrl.
TEST_F(Keyboard, CharacterCallbackTurnsControlCodesBackIntoLetters)
{
    struct Case {
        unsigned char c;
        int modifiers;
        KeyCode code;
    };
    const Case cases[] = {
        { 'a', 0, 'a' },
        { 10, 0, 10 },
        { 10, toolkit_ctrl, 13 },
        { 1, toolkit_ctrl, 'a' },
        { 26, toolkit_ctrl, 'z' },
        { 1, toolkit_ctrl | toolkit_shift, 'A' },
        { 19, toolkit_ctrl | toolkit_shift, 'S' },
        { 19, toolkit_shift, 19 },
        { 27, toolkit_ctrl, 27 },
        { 0, toolkit_ctrl, 0 },
        { 127, 0, 0x5300 },
        { 127, toolkit_ctrl, 0x5300 },
        { 0xE9, toolkit_alt, 0xE9 },
    };
    // The braces turn the byte into an int, so that a failure prints its number and not a control
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(key_code_of_character(c.c, c.modifiers), c.code) << int { c.c } << " with modifiers " << c.modifiers;
}

// The empty optional means that the character has no key code. Zero could not stand for that,
// since Ctrl+@ has code 0. Characters whose glyphs sit at bytes 1 and 127 are refused, because
// those bytes would be read as a control code and as Delete.
TEST_F(Keyboard, TypedCharactersBecomeTheCodePageBytesThatDrawThem)
{
    struct Case {
        char32_t character;
        int modifiers;
        std::optional<KeyCode> code;
    };
    const Case cases[] = {
        { U's', 0, 's' },
        { 19, toolkit_ctrl, 's' },
        { 127, 0, 0x5300 },
        { 0, toolkit_ctrl, 0 },
        { U'\u00F2', 0, 0x95 }, // ò
        { U'\u00F9', 0, 0x97 }, // ù
        { U'\u00EC', 0, 0x8D }, // ì
        { U'\u00E8', 0, 0x8A }, // è
        { U'\u00E9', toolkit_shift, 0x82 }, // é
        { U'\u00EB', 0, 0x89 }, // ë
        { U'\u00C9', toolkit_shift, 0x90 }, // É
        { U'\u00A0', 0, 0xFF }, // the no-break space
        { U'\u00C8', toolkit_shift, std::nullopt }, // È: no glyph
        { U'\u0085', 0, std::nullopt }, // a control code beyond ASCII
        { U'\u263A', 0, std::nullopt }, // byte 1's glyph, not Ctrl+A
        { U'\u2302', 0, std::nullopt }, // byte 127's glyph, not Delete
        { U'\U0001F600', 0, std::nullopt },
        { U'\u6F22', 0, std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(key_code_of_typed_character(c.character, c.modifiers), c.code)
            << "U+" << std::hex << static_cast<std::uint32_t>(c.character);
    }
}

// The first ten function keys are evenly spaced: key 10 is 0x3B00 plus 9 times 0x100, which is
// 0x4400. Keys 11 and 12 break the series with 0x8500 and 0x8600. Numbers without a key give 0,
// which from the character callback would be a real code.
TEST_F(Keyboard, SpecialKeyCallbackNumbersMapToKeyCodes)
{
    const std::pair<int, KeyCode> cases[] = {
        { 1, 0x3B00 },
        { 2, 0x3C00 },
        { 10, 0x4400 },
        { 11, 0x8500 },
        { 12, 0x8600 },
        { 100, 0x4B00 },
        { 101, 0x4800 },
        { 102, 0x4D00 },
        { 103, 0x5000 },
        { 104, 0x4900 },
        { 105, 0x5100 },
        { 106, 0x4700 },
        { 107, 0x4F00 },
        { 108, 0x5200 },
        { 112, key_left_shift },
        { 113, key_right_shift },
        { 114, key_left_ctrl },
        { 115, key_right_ctrl },
        { 116, key_left_alt },
        { 117, key_right_alt },
        { 0, 0 },
        { 13, 0 },
        { 109, 0 },
        { 111, 0 },
        { 118, 0 },
    };
    for (const auto& [key, code] : cases)
        EXPECT_EQ(key_code_of_special_key(key), code) << "toolkit key " << key;
}

// Equal head and tail mean an empty buffer, so one of the sixteen slots has to stay unused or a
// full buffer would look empty. Fifteen entries of two bytes take the tail from 30 to 60. The
// sixteenth press would wrap it to 30, where the head is, and is dropped.
TEST_F(Keyboard, HoldsAtMostFifteenEntries)
{
    for (int i = 0; i < 16; ++i)
        press_character('s');
    const auto keys = buffered();
    EXPECT_EQ(keys.size(), 15U);
    EXPECT_EQ(keys.back(), (BufferedKey { 115, 31 }));
    EXPECT_EQ(runtime->keyboard.buffer.tail.load(), 60); // the sixteenth slot stays free

    // Taking one entry moves the head to 32, which makes room for exactly one more press.
    ASSERT_EQ(take_buffered_key(runtime->keyboard.buffer), (BufferedKey { 115, 31 }));
    press_character('n');
    EXPECT_EQ(runtime->keyboard.buffer.tail.load(), 30); // wrapped past the last slot
    const auto after = buffered();
    ASSERT_EQ(after.size(), 15U);
    EXPECT_EQ(after.back(), (BufferedKey { 110, 49 }));
    // The entry at the last slot, offset 60, is the one just stored.
    EXPECT_EQ(runtime->keyboard.buffer.slots[30].load(), 110);
    EXPECT_EQ(runtime->keyboard.buffer.slots[31].load(), 49);

    // Storing this one would move the tail from 30 to 32, onto the head, so it is dropped.
    press_character('n');
    EXPECT_EQ(buffered().size(), 15U);
}

// Both offsets return to the first slot. Making them merely equal would also empty the buffer, but
// tests that expect fixed offsets count from 30.
TEST_F(Keyboard, ResetEmptiesTheBuffer)
{
    press_character('s');
    press_character('n');
    reset_keyboard(*runtime);
    EXPECT_EQ(runtime->keyboard.buffer.head.load(), 30);
    EXPECT_EQ(runtime->keyboard.buffer.tail.load(), 30);
    EXPECT_TRUE(buffered().empty());
}

// The drill rests on this generation, so a key stored without raising it could lie unread until
// the rest's time limit.
TEST_F(Keyboard, StoringAnEntryWakesTheDrill)
{
    const auto before = runtime->wakeup.generation;
    press_character('s');
    EXPECT_GT(runtime->wakeup.generation, before);
}

TEST_F(Keyboard, AltEnterAdvancesTheFullScreenCycleAndStoresNothing)
{
    int cycles = 0;
    runtime->fullscreen_key = [&](InputRuntime&) { ++cycles; };
    press({ "Alt+Enter", { key_right_alt }, 13 });
    EXPECT_EQ(cycles, 1);
    EXPECT_TRUE(buffered().empty());

    runtime->fullscreen_key = nullptr; // no window yet: the press is still taken
    // Right Alt is still held from the press above, so this is Alt+Enter again.
    key_down(*runtime, 13);
    EXPECT_TRUE(buffered().empty());
}

// Pausing also raises pending_event, which brings the drill to a dispatch, where it waits. The
// press that ends the pause is used up by doing so, and the next one is stored as usual.
TEST_F(Keyboard, PauseHoldsUntilTheNextPressWhichIsLost)
{
    key_down(*runtime, key_pause);
    EXPECT_TRUE(runtime->events.paused.load());
    EXPECT_EQ(runtime->events.pending_event.load(), 1);

    key_down(*runtime, key_pause);
    EXPECT_TRUE(runtime->events.paused.load()) << "a second Pause keeps the program paused";

    press_character('s');
    EXPECT_FALSE(runtime->events.paused.load());
    EXPECT_TRUE(buffered().empty());

    press_character('s');
    EXPECT_EQ(buffered(), (std::vector<BufferedKey> { { 115, 31 } }));
}

// Num Lock pauses only with Ctrl held. Shift then resumes although it never stores an entry, so
// any check for the resuming press has to come before modifiers are set aside.
TEST_F(Keyboard, CtrlWithNumLockPausesAndAShiftPressResumes)
{
    key_down(*runtime, key_right_ctrl);
    key_down(*runtime, key_num_lock);
    EXPECT_TRUE(runtime->events.paused.load());
    key_down(*runtime, key_left_shift);
    EXPECT_FALSE(runtime->events.paused.load());
    EXPECT_EQ(runtime->program_end.end_requested.load(), 0);
}

TEST_F(Keyboard, StopKeysEndTheProgramEvenWhilePaused)
{
    struct Case {
        const char* name;
        // Pressed after the pause had started, the modifier itself would be the press that
        // resumes.
        KeyCode modifier; // held before the pause starts
        KeyCode key;
    };
    const Case cases[] = {
        { "Ctrl+Pause", key_left_ctrl, key_break },
        { "Ctrl+Scroll Lock", key_right_ctrl, key_scroll_lock },
        { "Alt+F4", key_left_alt, 0x3E00 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform fresh;
        runtime = make_test_runtime(fresh);
        key_down(*runtime, c.modifier);
        key_down(*runtime, key_pause);
        key_down(*runtime, c.key);
        EXPECT_EQ(runtime->program_end.end_requested.load(), 1);
        EXPECT_TRUE(runtime->events.paused.load()) << "the stop key is not the press that resumes";
        EXPECT_TRUE(buffered().empty());
    }
}

// The trap takes F1 whatever modifier is held, where an untrapped Shift+F1 would be stored with
// its own scan code. A trap that is on counts both presses; a stopped one remembers only that
// there was one. Both kinds raise pending_event and wake the drill.
TEST_F(Keyboard, F1TakenByItsTrapNeverReachesTheBuffer)
{
    struct Case {
        const char* name;
        std::uint8_t state;
        std::vector<KeyCode> held;
        int pending; // after two presses
    };
    const Case cases[] = {
        { "on", trap_on, {}, 2 },
        { "on, with Shift", trap_on, { key_left_shift }, 2 },
        { "on, with Ctrl", trap_on, { key_left_ctrl }, 2 },
        { "on, with Alt", trap_on, { key_right_alt }, 2 },
        { "stopped remembers one", trap_stopped, {}, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform fresh;
        runtime = make_test_runtime(fresh);
        bind_f1_trap(c.state);
        const auto generation = runtime->wakeup.generation;
        press({ "F1", c.held, std::nullopt, toolkit_f1 });
        // The modifier from the first press is still held here, since press releases nothing.
        press({ "F1", {}, std::nullopt, toolkit_f1 });
        EXPECT_EQ(runtime->traps.key_traps[1].pending, c.pending);
        EXPECT_EQ(runtime->events.pending_event.load(), 1);
        EXPECT_GT(runtime->wakeup.generation, generation);
        EXPECT_TRUE(buffered().empty());
    }
}

// A trap takes its key only when it has a handler and is not off. Here each condition fails in
// turn, and both presses go to the buffer without being counted or raising an event.
TEST_F(Keyboard, F1WithItsTrapOffOrUnboundIsStored)
{
    bind_f1_trap(trap_off);
    press({ "F1", {}, std::nullopt, toolkit_f1 });
    runtime->traps.key_traps[1].state = trap_on;
    runtime->traps.key_traps[1].handler = 0;
    press({ "F1", {}, std::nullopt, toolkit_f1 });
    EXPECT_EQ(buffered(), (std::vector<BufferedKey> { { 0, 59 }, { 0, 59 } }));
    EXPECT_EQ(runtime->traps.key_traps[1].pending, 0);
    EXPECT_EQ(runtime->events.pending_event.load(), 0);
}

// A release must not resume a pause, count for a trap or store a key. The F1 trap is on so that a
// wrongly counted release would show up in pending.
TEST_F(Keyboard, ReleasesOnlyForgetHeldKeys)
{
    bind_f1_trap(trap_on);
    key_down(*runtime, key_left_ctrl);
    key_down(*runtime, key_pause);
    key_up(*runtime, key_left_ctrl);
    key_up(*runtime, 0x3B00);
    key_up(*runtime, 's');
    EXPECT_TRUE(runtime->events.paused.load());
    EXPECT_EQ(runtime->traps.key_traps[1].pending, 0);
    EXPECT_TRUE(buffered().empty());

    press_character('s'); // resumes, and is lost
    press_character('s');
    EXPECT_EQ(buffered(), (std::vector<BufferedKey> { { 115, 31 } })) << "Ctrl was released";

    // Code 0 is kept in the held list as key_character_zero, and key_up has to make the same
    // change to find it again.
    key_down(*runtime, 0);
    {
        // The inner block gives up the lock before key_up changes the same list.
        const std::lock_guard lock(runtime->keyboard.held_keys_lock);
        EXPECT_EQ(runtime->keyboard.held_keys.back(), key_character_zero);
    }
    key_up(*runtime, 0);
    const std::lock_guard lock(runtime->keyboard.held_keys_lock);
    // Pause was never released, and 's' went down twice but is listed once.
    EXPECT_EQ(runtime->keyboard.held_keys, (std::vector<std::uint32_t> { key_pause, 's' }));
}

// Without Ctrl, Scroll Lock does not end the program and Num Lock does not pause it. The second
// Scroll Lock press adds no second entry, and the list keeps the order of the first presses.
TEST_F(Keyboard, LockKeysAreHeldButNeverStored)
{
    for (const KeyCode code : { key_scroll_lock, key_num_lock, key_caps_lock, key_scroll_lock, key_right_alt })
        key_down(*runtime, code);
    EXPECT_TRUE(buffered().empty());
    EXPECT_EQ(runtime->program_end.end_requested.load(), 0);
    EXPECT_FALSE(runtime->events.paused.load());
    const std::lock_guard lock(runtime->keyboard.held_keys_lock);
    EXPECT_EQ(runtime->keyboard.held_keys,
        (std::vector<std::uint32_t> { key_scroll_lock, key_num_lock, key_caps_lock, key_right_alt }));
}

} // namespace
