// The drill's flow around its waits: F1 at the title, in the name, in the
// middle of a drawing and during the five-second pause; the pause across
// midnight; the title's half-second wait; and a waiting drill's CPU use.

#include "drawing_expected.h"
#include "drill_harness.h"
#include "test_needs.h"

#include "display/startup.h"
#include "drill/drill.h"
#include "input/traps.h"

#include <atomic>
#include <ctime>
#include <thread>

namespace {

using namespace std::chrono_literals;

const ByteString exit_question_line = "                       VOUI VERAMENTE USCIRE ? ([S/N]";

KeyCode f1() { return key_code_of_special_key(1); }

void reach_title(DrillHarness& run)
{
    run.start();
    run.finish_animation();
    run.type("x");
}

[[nodiscard]] RgbImage question_page()
{
    ExpectedPage e;
    e.text(4, 1, exit_question_line);
    return e.image();
}

[[nodiscard]] bool is_resting_keys(DrillHarness& run)
{
    const KeyBuffer& buffer = run.runtime->keyboard.buffer;
    return buffer.head.load() != buffer.tail.load();
}

TEST(ExitQuestion, F1AtTheTitleAndNGoesOnWaitingThere)
{
    DrillHarness run;
    reach_title(run);
    run.press(f1());
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(same_image(question_page(), run.snapshot()));
    run.press('n');
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(same_image(question_page(), run.snapshot())); // the title's wait goes on, over the question
    run.type("y");
    ExpectedPage form;
    form.text(5, 3, "NOME ALUNNO:");
    EXPECT_TRUE(same_image(form.image(), run.snapshot()));
}

TEST(ExitQuestion, F1InTheNameKeepsTheNameTypedSoFar)
{
    DrillHarness run;
    reach_title(run);
    run.type("yab");
    run.press(f1());
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(same_image(question_page(), run.snapshot()));
    run.type("nc");
    ExpectedPage e;
    e.text(4, 1, exit_question_line).text(5, 15, "ABC");
    EXPECT_TRUE(same_image(e.image(), run.snapshot()));
    run.inspect([](const DrillState& d) { EXPECT_EQ(d.typed_text, "ABC"); });
}

TEST(ExitQuestion, F1WhileTheQuestionWaitsBringsItBackAfterN)
{
    DrillHarness run;
    reach_title(run);
    run.type("yab");
    run.press(f1());
    ASSERT_TRUE(run.settle());
    run.press(f1()); // counted, not a question inside the question
    ASSERT_TRUE(run.settle());
    EXPECT_TRUE(same_image(question_page(), run.snapshot()));
    run.type("n");
    // The question is up again: a letter goes to it (and is ignored), not to the name.
    run.type("q");
    EXPECT_TRUE(same_image(question_page(), run.snapshot()));
    run.type("n");
    run.type("c");
    run.inspect([](const DrillState& d) { EXPECT_EQ(d.typed_text, "ABC"); });
    ExpectedPage e;
    e.text(4, 1, exit_question_line).text(5, 15, "ABC");
    EXPECT_TRUE(same_image(e.image(), run.snapshot()));
}

// A runtime prepared as the drill leaves it after its start-up, with the
// drill's routines called directly on a thread of the test.
class DrillRoutines : public ::testing::Test {
protected:
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
    ScreenImage* page = nullptr;
    std::atomic<bool> done { false };
    std::thread routine;

    void SetUp() override
    {
        prepare_runtime(*runtime);
        page = &select_drill_mode(*runtime);
        switch_key_trap(*runtime, 1, trap_action_on);
        set_key_trap(*runtime, 1, 1, 0);
        runtime->error_trap.error_handler = 1;
        DrillState& d = runtime->drill;
        d.object_colour = 9;
        d.outline_colour = 2;
        d.origin_x = 10;
        d.origin_y = 20;
    }

    void TearDown() override
    {
        if (routine.joinable()) {
            if (!done) { // a routine that does not end by itself is stopped as the program would stop it
                runtime->program_end.release_parked_threads = true;
                runtime->shutdown.stop_requested = 1;
                runtime->events.pending_event = 1;
                wake_drill(runtime->wakeup);
            }
            routine.join();
        }
    }

    template <typename Body>
    void run_on_drill_thread(Body body)
    {
        routine = std::thread([this, body] {
            try {
                body();
            } catch (const DrillThreadReleased&) {
                return;
            }
            std::lock_guard lock(runtime->wakeup.mutex);
            done = true;
            runtime->wakeup.rested.notify_all();
        });
    }

    void press(KeyCode code)
    {
        key_down(*runtime, code);
        key_up(*runtime, code);
    }

    void advance(std::uint32_t milliseconds)
    {
        platform.clock.advance(milliseconds);
        wake_drill(runtime->wakeup);
    }

    // Waits until the routine rests with nothing new to wake it: it has
    // taken every key and noted the clock, so a test's next move finds it waiting.
    [[nodiscard]] bool rests_within(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        DrillWakeup& wakeup = runtime->wakeup;
        std::unique_lock lock(wakeup.mutex);
        return wakeup.rested.wait_until(lock, deadline, [&] {
            const KeyBuffer& buffer = runtime->keyboard.buffer;
            return done || (rests_unwoken(wakeup) && buffer.head.load() == buffer.tail.load());
        });
    }

    [[nodiscard]] bool ends_within(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        return done;
    }

    [[nodiscard]] RgbImage active_page()
    {
        std::lock_guard lock(runtime->screen.pixel_lock);
        return image_of_page(*destination_image(runtime->screen));
    }
};

TEST_F(DrillRoutines, F1InTheMiddleOfTheDrawingAsksAndTheDrawingGoesOnOverTheQuestion)
{
    draw_overview_frame(*runtime, 26);
    press(f1());
    press('n'); // waiting in the buffer for the question
    draw_overview_jaw(*runtime, false);

    // The frame drawn before F1 went with the question. Clearing for the question put the graphics
    // cursor in the middle of the screen, (320, 175), so the jaw's lines, each relative to where the
    // last one ended, go on from there over the question.
    ExpectedPage e;
    e.text(4, 1, exit_question_line);
    e.line(320, 35, 320, 195, 2).line(320, 195, 345, 195, 2).line(345, 195, 380, 75, 2);
    e.line(380, 75, 510, 75, 2).line(510, 75, 510, 35, 2);
    for (int tick = 2; tick <= 22; ++tick) {
        const auto x = static_cast<float>(510 - 7 * tick);
        e.line(x, 35, x, tick % 2 == 0 ? 50 : 45, 15);
    }
    EXPECT_TRUE(same_image(e.image(), image_of_page(*page)));
    EXPECT_EQ(runtime->traps.return_count, 0U);
    EXPECT_FLOAT_EQ(runtime->drill.lens_x, 380);
    EXPECT_FLOAT_EQ(runtime->drill.vernier_y, 35);
}

TEST_F(DrillRoutines, PauseSpanningMidnightEndsByTime)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    advance(86398000 - 36000000); // the clock starts at 10:00:00; now 23:59:58
    run_on_drill_thread([this] { timed_pause(*runtime, 1); });
    ASSERT_TRUE(rests_within(10s));
    advance(4000); // 00:00:02, four seconds on
    ASSERT_TRUE(rests_within(10s));
    EXPECT_FALSE(done);
    advance(1200);
    EXPECT_TRUE(ends_within(10s));
}

TEST_F(DrillRoutines, F1InThePauseAndNLetsAnOverduePauseEndAtItsNextPoll)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    run_on_drill_thread([this] { timed_pause(*runtime, 2); });
    ASSERT_TRUE(rests_within(10s));
    advance(2000);
    press(f1());
    ASSERT_TRUE(rests_within(10s));
    EXPECT_TRUE(same_image(question_page(), active_page()));
    advance(4000); // the five seconds run out while the question waits
    ASSERT_TRUE(rests_within(10s));
    EXPECT_FALSE(done);
    press('n');
    EXPECT_TRUE(ends_within(10s));
    EXPECT_EQ(runtime->drill.last_key, " ");
    EXPECT_EQ(runtime->traps.return_count, 0U);
}

TEST_F(DrillRoutines, AKeyEndsThePauseAndIsConsumed)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    run_on_drill_thread([this] { timed_pause(*runtime, 1); });
    ASSERT_TRUE(rests_within(10s));
    advance(1000);
    ASSERT_TRUE(rests_within(10s));
    EXPECT_FALSE(done);
    press('7');
    EXPECT_TRUE(ends_within(10s));
    EXPECT_EQ(runtime->drill.last_key, " ");
    EXPECT_EQ(runtime->keyboard.buffer.head.load(), runtime->keyboard.buffer.tail.load());
}

TEST(TitleWait, HalfASecondFromTheLastAnimationFrameBeforeAKeyIsRead)
{
    CALIBRO_TEST_NEEDS(drill_running_beside_it);
    DrillHarness run;
    run.move_clock_for_waiting_keys = false;
    reach_title(run); // about 55 ms after the last frame's wait began
    ExpectedPage title;
    title.text(4, 1, "         PROGRAMMA ESERITAZIONI LETTURE CALIBRO VENTESIMALE");
    title.text(7, 1, "                         by Tarvenolistra");
    title.text(10, 1, "                        VERSIONE 06/01/96");
    title.text(13, 1, "                   PER  TERMINARE PREMERE  F1");
    run.press('y');
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(is_resting_keys(run));
    run.platform.clock.advance(300); // about 0.36 s
    wake_drill(run.runtime->wakeup);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(is_resting_keys(run));
    EXPECT_TRUE(same_image(title.image(), run.snapshot()));
    run.platform.clock.advance(200); // about 0.56 s
    wake_drill(run.runtime->wakeup);
    ASSERT_TRUE(run.settle());
    EXPECT_FALSE(is_resting_keys(run));
    ExpectedPage form;
    form.text(5, 3, "NOME ALUNNO:");
    EXPECT_TRUE(same_image(form.image(), run.snapshot()));
}

TEST(WaitingDrill, UsesUnderTwoPercentOfACoreOnTheTitle)
{
    CALIBRO_TEST_NEEDS(drill_thread_cpu_clock);
    DrillHarness run;
    reach_title(run);
    run.advance_clock(1000); // past the half second: the title polls for a key
    const auto cpu_before = run.drill_cpu_time();
    ASSERT_TRUE(cpu_before.has_value());
    const auto real_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const auto cpu_after = run.drill_cpu_time();
    ASSERT_TRUE(cpu_after.has_value());
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - real_before;
    const double cpu = (*cpu_after - *cpu_before).count();
    EXPECT_LT(cpu / real.count(), 0.02) << cpu << " s of CPU in " << real.count() << " s";
    // Still on the title, and a key still goes through at once.
    run.type("y");
    ExpectedPage form;
    form.text(5, 3, "NOME ALUNNO:");
    EXPECT_TRUE(same_image(form.image(), run.snapshot()));
}

} // namespace
