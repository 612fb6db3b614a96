// The name field's room as the tab asks for it: the letters the drill's
// name still takes while the drill waits for one, none anywhere else.

#include "display/name_field.h"

#include "drill_harness.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Takes a real drill from its opening to the count and checks how many letters the name field says
// it can still take. Readings go through room_of, which lets the drill settle before it locks the
// wakeup mutex, so the number belongs to a drill at rest.
int room_of(DrillHarness& run, const NameFieldWatch& watch)
{
    EXPECT_TRUE(run.settle());
    std::lock_guard lock(run.runtime->wakeup.mutex);
    return name_field_room(*run.runtime, watch);
}

TEST(NameField, RoomIsWhatTheNameStillTakesAndNoneOutsideIt)
{
    DrillHarness run;
    NameFieldWatch watch;
    int observed_steps = 0;
    // Set before watch_name_field, so that the last check shows the watch still calls an observer
    // it found in place.
    run.runtime->step_observer = [&](DrillRuntime&, std::int32_t) { ++observed_steps; };
    watch_name_field(*run.runtime, watch);
    run.start();
    run.finish_animation();
    EXPECT_EQ(room_of(run, watch), 0) << "the opening's prompt";
    run.type("x");
    EXPECT_EQ(room_of(run, watch), 0) << "the title";
    run.type("y");
    EXPECT_EQ(room_of(run, watch), 21) << "the empty name field";
    run.type("mario");
    EXPECT_EQ(room_of(run, watch), 16);
    run.press(8);
    EXPECT_EQ(room_of(run, watch), 17) << "after a Backspace";
    run.type("\r");
    EXPECT_EQ(room_of(run, watch), 0) << "the name's confirmation";
    run.type("n");
    EXPECT_EQ(room_of(run, watch), 21) << "the name again";
    // Twenty of the 21 letters are used, which leaves room for one.
    run.type("abcdefghijklmnopqrst");
    EXPECT_EQ(room_of(run, watch), 1);
    run.type("u");
    EXPECT_EQ(room_of(run, watch), 0) << "the 21st letter asks for the confirmation";
    run.type("s");
    EXPECT_EQ(room_of(run, watch), 0) << "the count";
    EXPECT_GT(observed_steps, 0) << "the step observer set before still runs";
}

} // namespace
