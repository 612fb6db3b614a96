// F1's exit question from inside a wait and between drawing steps, the end
// of the program after "S", and the drill's error handler.

#include "reading_support.h"
#include "test_needs.h"
#include "wait_until.h"

#include "display/startup.h"
#include "drill/steps.h"
#include "input/keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The leading blanks belong to the expected text, because the rows are compared with their
// indentation kept.
const std::string exit_text = "                       VOUI VERAMENTE USCIRE ? ([S/N]";
const KeyCode f1 = key_code_of_special_key(1);

// Equal head and tail mean that the keys have been taken out, not that the drill has finished
// acting on them. Tests that need the effect still have to settle or wait for it.
bool buffer_empty(Runtime& runtime)
{
    return runtime.keyboard.buffer.head.load() == runtime.keyboard.buffer.tail.load();
}

// The half-typed answer must survive two rounds of the question: 1 is typed before F1, and a 5
// counts only once both questions are answered.
TEST(ExitQuestion, NoResumesTheAnswerAndAnF1DuringTheQuestionAsksAgain)
{
    ReadingDrill drill;
    drill.start("PIA");
    drill.open_at({ 1, 2, 6 });
    drill.harness.type("1");
    Runtime& runtime = *drill.harness.runtime;
    DrillState& d = drill.state();

    drill.press(f1);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(trimmed(drill.row(row)), "");
    }
    EXPECT_EQ(trimmed(drill.row(4)), exit_text);
    EXPECT_EQ(trimmed(drill.row(22)), "");
    // One return point is held while the question is up. It is still 1 during the second question,
    // so the first was given back before the second was entered, and the last N brings it to 0.
    EXPECT_EQ(runtime.traps.return_count, 1U);
    EXPECT_TRUE(matches_golden("drill_exit_question", drill.harness.snapshot()));

    drill.press(f1); // counted while the question is up
    drill.press('5');
    drill.press(13);
    EXPECT_EQ(d.typed_text, "1") << "the question takes and ignores other keys";
    drill.press('N');
    EXPECT_EQ(trimmed(drill.row(4)), exit_text);
    // The question's text stays on the screen after an N, so row 4 alone cannot prove that it was
    // asked again. The ignored 5 does.
    drill.press('5');
    EXPECT_EQ(d.typed_text, "1") << "the second F1 asks again";
    EXPECT_EQ(runtime.traps.return_count, 1U);

    drill.press('n');
    EXPECT_EQ(runtime.traps.return_count, 0U);
    EXPECT_EQ(runtime.program_end.end_requested, 0);
    drill.press('5');
    EXPECT_EQ(d.typed_text, "15");
    // The answer reappears on its row, without the prompt, over the question left on the screen.
    EXPECT_EQ(trimmed(drill.row(22)), std::string(44, ' ') + "15");
    EXPECT_EQ(trimmed(drill.row(4)), exit_text);
    drill.press(13);
    drill.press('S');
    EXPECT_EQ(d.wrong_count, 1.0F);
}

TEST(ExitQuestion, NoLetsTheDrawingGoOnOverTheQuestion)
{
    CALIBRO_TEST_NEEDS(drill_running_beside_it);
    ReadingDrill drill;
    drill.start("PIA");
    Runtime& runtime = *drill.harness.runtime;
    {
        // The closed caliper's pause ends; the drill then stops at the screen
        // lock in the steps that clear and draw the opened caliper.
        std::unique_lock screen_lock(runtime.screen.pixel_lock);
        drill.harness.press(' ');
        // The space has to be taken before F1 is sent, so that it ends the pause instead of
        // arriving during the question.
        ASSERT_TRUE(wait_until([&] { return buffer_empty(runtime); }));
        // An empty buffer does not show how far the drill has got; the delay gives it time to
        // reach the held lock.
        std::this_thread::sleep_for(200ms);
        drill.harness.press(f1);
    }
    // Settling comes after the lock is released, since the drill needs the lock to go on.
    ASSERT_TRUE(drill.harness.settle());
    EXPECT_EQ(trimmed(drill.row(4)), exit_text);
    EXPECT_EQ(trimmed(drill.row(8)), "") << "the question came before the opened caliper";

    // The drawing resumes where F1 broke in, so row 8, blank until now, fills without another key.
    // Row 4 is searched for part of the question only, as the drawing may cover the rest.
    drill.press('N');
    // The opened caliper is drawn over the question and waits in its own pause.
    EXPECT_NE(drill.row(4).find("VERAMENTE USCIRE"), std::string::npos);
    EXPECT_NE(trimmed(drill.row(8)), "");
    EXPECT_EQ(runtime.traps.return_count, 1U) << "the opened caliper's pause holds its return point";
    drill.press(' ');
    EXPECT_EQ(trimmed(drill.row(22)), "     ***** INSERIRE RISPOSTA *****  MISURA:");
}

// Saying yes does not end the program by itself: the message must be on the screen first, and then
// a key that arrives after it.
TEST(ExitQuestion, YesEndsAfterAFreshKeyBelowPressAnyKey)
{
    CALIBRO_TEST_NEEDS(drill_running_beside_it);
    ReadingDrill drill;
    drill.start("PIA");
    drill.open_at({ 3, 3, 3 });
    Runtime& runtime = *drill.harness.runtime;
    drill.press(f1);
    ASSERT_EQ(trimmed(drill.row(4)), exit_text);
    {
        // Keys typed before the message is shown are drained, not taken as the answer.
        std::unique_lock screen_lock(runtime.screen.pixel_lock);
        // The s answers the question. The other two keys arrive while the held lock keeps the
        // message from being drawn, so they must not dismiss it.
        drill.harness.press('s');
        drill.harness.press('x');
        drill.harness.press(13);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(wait_until([&] { return trimmed(drill.row(25)) == "Press any key to continue"; }));
    EXPECT_TRUE(wait_until([&] { return buffer_empty(runtime); }));
    // The drill rests with nothing left to do, and has not ended.
    ASSERT_TRUE(drill.harness.settle());
    // Had a drained key been taken as the answer, the end would already be requested here.
    EXPECT_EQ(runtime.program_end.end_requested, 0);
    EXPECT_EQ(trimmed(drill.row(4)), exit_text) << "the rest of the picture stays";
    EXPECT_EQ(trimmed(drill.row(24)), "");
    EXPECT_TRUE(matches_golden("drill_program_end_row", crop_rows(drill.harness.snapshot(), 24, 25)));

    drill.harness.press(f1);
    ASSERT_TRUE(drill.harness.settle());
    EXPECT_EQ(runtime.program_end.end_requested, 0) << "F1 is taken by its trap";

    drill.harness.press('k');
    EXPECT_TRUE(wait_until([&] { return runtime.program_end.end_requested != 0; }));
    // The parked threads are a set of bits, so only the drill's own bit is tested. It gets a wait
    // of its own because it need not be set at the moment the end is requested.
    EXPECT_TRUE(wait_until([&] { return (runtime.program_end.parked_threads & parked_drill) != 0; }));
    EXPECT_EQ(drill.harness.process_ended, -1);
}

struct HandlerCase {
    ErrorCode number;
    bool printer_message;
};

// Both paths end alike, with the failing step run a second time and the error cleared; they differ
// in whether a message and a key come in between.
TEST(DrillErrorHandler, PrinterErrorsWaitForAKeyOthersResumeAtOnce)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    const HandlerCase cases[] = { { 24, true }, { 27, true }, { 5, false }, { 9, false } };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE("error " + std::to_string(c.number));
        TestPlatform platform;
        auto runtime = make_test_runtime(platform);
        prepare_runtime(*runtime);
        set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
        runtime->error_trap.error_handler = 1;

        // Both are written by the drill's thread and read by the test's, hence atomic.
        std::atomic<int> runs { 0 };
        std::atomic<bool> finished { false };
        std::thread drill_thread([&] {
            step(*runtime, 1024, [&] {
                // Only the first run fails. The handler resumes by repeating the step, so an error
                // raised on each run would never let it finish.
                if (++runs == 1) {
                    raise_error(*runtime, c.number);
                }
            });
            finished = true;
        });
        // The drill's thread may be drawing meanwhile, so the row is read under the pixel lock.
        const auto screen_row = [&](int row) {
            std::lock_guard lock(runtime->screen.pixel_lock);
            return trimmed(row_text(*visible_image(*runtime), row, 0));
        };
        if (c.printer_message) {
            // The handler's message is up once the drill rests in its key wait.
            ASSERT_TRUE(wait_until([&] { return runtime->wakeup.resting.load(); }));
            // A handler that wrongly resumed without a key would have time to finish here, which
            // gives the check below its meaning.
            std::this_thread::sleep_for(100ms);
            EXPECT_FALSE(finished) << "the handler waits for a key";
            EXPECT_EQ(runs, 1);
            EXPECT_EQ(screen_row(1), "       STAMPANTE NON COLLEGATA O CARTA ESURITA:");
            EXPECT_EQ(screen_row(2), "");
            EXPECT_EQ(screen_row(3), "");
            EXPECT_EQ(screen_row(4), "       PROVVEDERE E PREMERE UN TASTO PER CONTINUARE");
            key_down(*runtime, 'q');
            key_up(*runtime, 'q');
        }
        ASSERT_TRUE(wait_until([&] { return finished.load(); }));
        drill_thread.join();
        EXPECT_EQ(runs, 2) << "the failing step runs again";
        EXPECT_EQ(runtime->errors.pending_error, 0);
        EXPECT_FALSE(runtime->error_trap.in_error_handler);
        EXPECT_TRUE(platform.message_boxes.shown().empty());
        if (!c.printer_message) {
            // A blank first row shows that the other errors resumed without putting up the printer
            // message.
            EXPECT_EQ(screen_row(1), "");
        }
    }
}

} // namespace
