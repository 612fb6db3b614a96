// The drill run on a fiber of the test's thread (as the fuzz target runs it)
// against the same drill on a thread of its own: the same keys must give the
// same screens and the same state at every rest.

#include "drawing_expected.h"
#include "drill_harness.h"

#ifdef CALIBRO_HAS_FIBER

#include <functional>
#include <string>
#include <vector>

namespace {

struct Step {
    std::string what;
    std::function<void(DrillHarness&)> act;
};

void press(DrillHarness& run, KeyCode code)
{
    run.press(code);
    (void)run.settle();
}

const std::vector<Step>& steps()
{
    static const std::vector<Step> all {
        { "the opening animation", [](DrillHarness& run) { run.finish_animation(); } },
        { "a key after it", [](DrillHarness& run) { press(run, ' '); } },
        { "a key at the title", [](DrillHarness& run) { press(run, ' '); } },
        { "a name", [](DrillHarness& run) { run.type("ANNA"); } },
        { "F1 in the name", [](DrillHarness& run) { press(run, key_code_of_special_key(1)); } },
        { "N to the question", [](DrillHarness& run) { press(run, 'n'); } },
        { "Enter and S", [](DrillHarness& run) { run.type("\rS"); } },
        { "twenty readings", [](DrillHarness& run) { run.type("+S"); } },
        { "the closed caliper's five seconds", [](DrillHarness& run) { run.advance_clock(6000); } },
        { "a key past the opened caliper", [](DrillHarness& run) { press(run, ' '); } },
        { "an answer", [](DrillHarness& run) { run.type("12.35S"); } },
        { "the next reading", [](DrillHarness& run) { press(run, ' '); } },
        { "keys typed into the closed caliper's wait", [](DrillHarness& run) { run.type("  7.1\rS"); } },
        { "Break", [](DrillHarness& run) { key_down(*run.runtime, key_break); } },
    };
    return all;
}

TEST(DrillOnAFiber, ShowsWhatTheDrillOnItsOwnThreadShowsAtEveryRest)
{
    DrillHarness on_thread;
    DrillHarness on_fiber;
    on_thread.start();
    on_fiber.start_here();
    for (const Step& step : steps()) {
        step.act(on_thread);
        step.act(on_fiber);
        ASSERT_TRUE(on_thread.settle()) << step.what;
        ASSERT_TRUE(on_fiber.settle()) << step.what;
        ASSERT_TRUE(same_image(on_thread.snapshot(), on_fiber.snapshot())) << step.what;
        on_thread.inspect([&](const DrillState& a) {
            on_fiber.inspect([&](const DrillState& b) {
                EXPECT_EQ(a.reading, b.reading) << step.what;
                EXPECT_EQ(a.right_count, b.right_count) << step.what;
                EXPECT_EQ(a.wrong_count, b.wrong_count) << step.what;
                EXPECT_EQ(a.typed_text, b.typed_text) << step.what;
                EXPECT_EQ(a.right_text, b.right_text) << step.what;
            });
        });
        EXPECT_EQ(on_thread.platform.clock.milliseconds.load(), on_fiber.platform.clock.milliseconds.load())
            << step.what;
    }
    // The script went where it meant to: the second reading answered, two verdicts given.
    on_fiber.inspect([](const DrillState& d) {
        EXPECT_EQ(d.reading, 2);
        EXPECT_EQ(d.right_count + d.wrong_count, 2);
    });
    EXPECT_EQ(on_fiber.runtime->program_end.end_requested.load(), 1);
    // Both harnesses end their drills here, the fiber's by resuming it until the stop has unwound it.
}

} // namespace

#endif
