// The start-up steps of the program itself: the program's directory and the
// keys found held down when it starts.

#include "display/startup.h"

#include "display_fixture.h"
#include "input/keyboard.h"
#include "input/traps.h"
#include "platform/keyboard_state.h"

namespace {

TEST(ProgramDirectory, CutsAtTheLastSeparator)
{
    const struct {
        const char* file;
        const char* directory;
    } cases[] = {
        { "/usr/local/bin/calibro", "/usr/local/bin" },
        { "/calibro", "" },
        { "C:\\DRILL\\CALIBRO.EXE", "C:\\DRILL" },
        { "C:CALIBRO.EXE", "C:" }, // a drive's root keeps its colon
        { "C:\\CALIBRO.EXE", "C:" },
        { "./build/src/calibro", "./build/src" },
        { "calibro", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(program_directory(c.file), c.directory) << c.file;
    }
}

TEST_F(DisplayTest, HeldKeysAtStartUpArePressedInOrder)
{
    reset_traps(*runtime);
    KeyboardSnapshot keyboard;
    keyboard.scroll_lock_down = true;
    keyboard.right_shift_down = true;
    keyboard.left_ctrl_down = true;
    keyboard.right_alt_down = true;
    keyboard.toggles = { true, true };
    seed_held_keys(*runtime, keyboard);
    EXPECT_EQ(runtime->keyboard.held_keys,
        (std::vector<std::uint32_t> {
            key_caps_lock, key_num_lock, key_scroll_lock, key_right_shift, key_left_ctrl, key_right_alt }));
    // Ctrl comes after Scroll Lock and Num Lock, so neither is a stop key or the pause here.
    EXPECT_EQ(runtime->program_end.end_requested.load(), 0);
    EXPECT_FALSE(runtime->events.paused.load());
    EXPECT_EQ(runtime->keyboard.buffer.head.load(), runtime->keyboard.buffer.tail.load()) << "nothing is buffered";
}

TEST_F(DisplayTest, NoKeysHeldAtStartUpPressNothing)
{
    reset_traps(*runtime);
    seed_held_keys(*runtime, KeyboardSnapshot {});
    EXPECT_TRUE(runtime->keyboard.held_keys.empty());
    EXPECT_FALSE(runtime->events.paused.load());
}

} // namespace
