#include "drill_stand_in.h"

namespace {

class ErrorTrapping : public DrillStandIn {
protected:
    // A step of the drill followed by its event check, repeated while the
    // check asks for it, as the drill runs every step. Gives the runs.
    int run_step(std::int32_t line, const std::function<void(int run)>& step)
    {
        int runs = 0;
        do {
            // The step gets its run number, starting at 1, so a test can fail the first run and
            // let the repeat succeed.
            step(++runs);
            if (runtime->events.pending_event.load() != 0) {
                dispatch_events(*runtime, line);
            }
        } while (runtime->events.repeat_step != 0 && runs < 10);
        // The limit of 10 turns a repeat request that is never withdrawn into a wrong count
        // instead of an endless loop.
        return runs;
    }
};

TEST_F(ErrorTrapping, BoundHandlerTakesTheErrorAndTheFailingStepRunsAgain)
{
    runtime->error_trap.error_handler = 1;
    // Run 1 fails and is resumed, run 2 raises nothing and ends the loop, hence the count of 2.
    const int runs = run_step(40, [&](int run) {
        if (run == 1) {
            raise_error(*runtime, 5);
        }
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ran, std::vector<std::string>{"error handler 5"});
    EXPECT_EQ(runtime->errors.pending_error, 0);
    // After the resume all the handler's state must be back at rest; a leftover in_error_handler
    // would make the next error go to the report instead of the handler.
    EXPECT_FALSE(runtime->error_trap.in_error_handler);
    EXPECT_FALSE(runtime->error_trap.error_entry);
    EXPECT_FALSE(runtime->error_trap.resume_requested);
    EXPECT_EQ(runtime->error_trap.error_number, 0);
    EXPECT_TRUE(platform.message_boxes.shown().empty());
}

TEST_F(ErrorTrapping, ErrorInsideTheHandlerIsReportedNotHandedBack)
{
    runtime->error_trap.error_handler = 1;
    error_handler_steps = [&] {
        raise_error(*runtime, 9);
        dispatch_events(*runtime, 12345);
        EXPECT_EQ(runtime->errors.pending_error, 0) << "Yes continues inside the handler";
    };
    raise_error(*runtime, 5);
    dispatch_events(*runtime, 40);
    EXPECT_EQ(ran, std::vector<std::string>{"error handler 5"});
    const auto boxes = platform.message_boxes.shown();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "Line: 12345 (in main module)\nSubscript out of range\nContinue?");
    EXPECT_EQ(runtime->events.repeat_step, 1) << "the resume still repeats the first failing step";
}

TEST_F(ErrorTrapping, PressWhileTheHandlerRunsShowsTheQuestionAfterTheResume)
{
    runtime->error_trap.error_handler = 1;
    bind_exit_question();
    error_handler_steps = [&] {
        // The press is only counted here. The nested dispatch has to leave it pending, and it must
        // not be lost when the handler resumes.
        press_trapped_key(1);
        dispatch_events(*runtime, 12345);
        EXPECT_EQ(ran.size(), 1U) << "no trap runs while the error handler runs";
    };
    const int runs = run_step(40, [&](int run) {
        if (run == 1) {
            raise_error(*runtime, 5);
        }
    });
    // The question adds no third run: only the resume asks for the step again.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"error handler 5", "exit question"}));
}

TEST_F(ErrorTrapping, UntrappedErrorShowsTheReportAndYesDropsTheStep)
{
    runtime->program_name = "/usr/games/calibro";
    const int runs = run_step(137, [&](int run) {
        if (run == 1) {
            raise_error(*runtime, 5);
        }
    });
    // Unlike a resume, continuing from the report does not repeat the step, so the failed run is
    // the only one.
    EXPECT_EQ(runs, 1);
    const auto boxes = platform.message_boxes.shown();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "Line: 137 (in main module)\nIllegal function call\nContinue?");
    EXPECT_EQ(boxes[0].caption, "Unhandled Error #5 - calibro");
    EXPECT_EQ(boxes[0].buttons, MessageBoxButtons::yes_no);
    EXPECT_EQ(boxes[0].modality, MessageBoxModality::system_modal);
    EXPECT_TRUE(boxes[0].owned);
    EXPECT_EQ(runtime->errors.pending_error, 0);
    EXPECT_EQ(runtime->program_end.end_requested.load(), 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(ErrorTrapping, CaptionNamesTheProgramFileWhateverFolderItIsIn)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/My Progs/calibro", "Unhandled Error #5 - calibro"},
        {"/home/u/Programmi/il mio calibro", "Unhandled Error #5 - il mio calibro"},
    };
    for (const auto& [program_file, caption] : cases) {
        runtime->program_name = program_file;
        raise_error(*runtime, 5);
        // Each dispatch clears the pending error, so every case gives exactly one box and the
        // boxes come in the order of the cases.
        dispatch_events(*runtime, 8);
    }
    const auto boxes = platform.message_boxes.shown();
    // Must stop the test on a mismatch, because the loop below uses the box index to look up the
    // case.
    ASSERT_EQ(boxes.size(), std::size(cases));
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        EXPECT_EQ(boxes[index].caption, cases[index].second) << cases[index].first;
    }
}

TEST_F(ErrorTrapping, ReportThatCannotBeShownContinuesLikeYes)
{
    platform.message_boxes.script(MessageBoxResult::not_shown);
    raise_error(*runtime, 3);
    dispatch_events(*runtime, 8);
    EXPECT_EQ(runtime->errors.pending_error, 0);
    EXPECT_EQ(runtime->events.repeat_step, 0);
    EXPECT_EQ(runtime->program_end.end_requested.load(), 0);
}

TEST_F(ErrorTrapping, NoInTheReportRequestsTheEndAndParks)
{
    platform.message_boxes.script(MessageBoxResult::no);
    // With this set, the parked drill thread leaves by throwing DrillThreadReleased, which lets
    // the test go on and look at the state left behind.
    runtime->program_end.release_parked_threads = true;
    raise_error(*runtime, 52);
    EXPECT_THROW(dispatch_events(*runtime, 8), DrillThreadReleased);
    EXPECT_EQ(runtime->program_end.end_requested.load(), 1);
    EXPECT_EQ(runtime->program_end.parked_threads.load(), parked_drill);
    ASSERT_EQ(platform.message_boxes.shown().size(), 1U);
    EXPECT_EQ(platform.message_boxes.shown()[0].text, "Line: 8 (in main module)\nBad file name or number\nContinue?");
}

TEST_F(ErrorTrapping, ErrorsThreeHundredToThreeFifteenEndTheProgramAfterAnOkBox)
{
    struct Case {
        ErrorCode number;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {300, "Line: 7 (in main module)\nMemory region out of range", "Critical Error #300 - calibro"},
        {304, "Line: 7 (in main module)\nSource and destination memory regions out of range",
         "Critical Error #304 - calibro"},
        {315, "Line: 7 (in main module)\n_ASSERT failed (check console for description)",
         "Critical Error #315 - calibro"},
    };
    for (const Case& c : cases) {
        // Every case ends its program, so each gets a platform and runtime of its own; the box
        // count of 1 then holds per case.
        TestPlatform fresh;
        auto isolated = make_test_runtime(fresh);
        isolated->error_trap.error_handler = 1; // the drill's handler does not get these
        bool handler_entered = false;
        isolated->drill_main = [&](InputRuntime&) { handler_entered = true; };
        raise_error(*isolated, c.number);
        try {
            dispatch_events(*isolated, 7);
            // Reached only if the dispatch returns. The expected way out is ProcessEnded, which
            // carries the exit status.
            ADD_FAILURE() << c.number << " did not end the process";
        } catch (const ProcessEnded& ended) {
            EXPECT_EQ(ended.status, 0);
        }
        EXPECT_FALSE(handler_entered) << c.number;
        const auto boxes = fresh.message_boxes.shown();
        ASSERT_EQ(boxes.size(), 1U) << c.number;
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].buttons, MessageBoxButtons::ok);
        EXPECT_EQ(boxes[0].modality, MessageBoxModality::modal);
        EXPECT_TRUE(boxes[0].owned);
    }
}

TEST_F(ErrorTrapping, ResumeOutsideTheHandlerRaisesTwentyWhichTheHandlerThenGets)
{
    // No handler is running, so the resume itself becomes error 20 and no repeat is requested.
    resume_after_error(*runtime);
    EXPECT_EQ(runtime->errors.pending_error, 20);
    EXPECT_FALSE(runtime->error_trap.resume_requested);

    // The handler is bound after the error was raised and still gets it: the binding is looked up
    // at the dispatch, not when the error occurs.
    runtime->error_trap.error_handler = 1;
    dispatch_events(*runtime, 3);
    EXPECT_EQ(ran, std::vector<std::string>{"error handler 20"});
    EXPECT_EQ(runtime->events.repeat_step, 1);
}

TEST(ErrorMessage, GivesTheTextOfEveryNumberAndUnprintableOtherwise)
{
    // The numbers lie on both sides of the gaps in the table: 10 and 12 have texts but 11 does
    // not, 76 has one and 77 does not. The -5 shows that a negative number also gets the fallback
    // text.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "No error"},
        {3, "RETURN without GOSUB"},
        {10, "Duplicate definition"},
        {11, "Unprintable error"},
        {12, "Illegal in direct mode"},
        {15, "Unprintable error"},
        {24, "Device timeout"},
        {27, "Out of paper"},
        {37, "Argument-count mismatch"},
        {60, "Unprintable error"},
        {76, "Path not found"},
        {77, "Unprintable error"},
        {256, "Unprintable error"},
        {258, "Invalid handle"},
        {299, "Unprintable error"},
        {314, "_ASSERT failed"},
        {316, "Unprintable error"},
        {-5, "Unprintable error"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_STREQ(error_message(number), text) << number;
    }
}

TEST(ProgramName, IsTheProgramFileAfterItsLastSeparator)
{
    const std::pair<const char*, const char*> cases[] = {
        {"calibro", "calibro"},
        {"/usr/local/bin/calibro", "calibro"},
        {"./calibro", "calibro"},
        // a blank in a folder's name, or in the file's own, is part of the path
        {"/home/u/My Progs/calibro", "calibro"},
        {"/opt/my calibro", "my calibro"},
        {"C:\\GIOCHI\\CALIBRO.EXE", "CALIBRO.EXE"},
        {"tools\\bin/calibro", "calibro"},
        {"/opt/calibro/", ""},
        {"", ""},
    };
    for (const auto& [program_file, name] : cases) {
        EXPECT_EQ(program_file_name(program_file), name) << program_file;
    }
}

} // namespace
