// Every way of stopping the program, at every kind of place the drill can
// be waiting or working: closing the window, Alt+F4, Ctrl+Pause (Break) and
// Ctrl+Scroll Lock each end the process with status 0 within half a second
// of being sent (the scenario of program_scenarios.h, which the Windows
// program plays at the title). An open error-report box is left to the
// main loop's unit tests, since the drill cannot be led into one by keys.

#include "program_scenarios.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>

using namespace std::chrono_literals;

namespace {

const auto every_stage = ::testing::Values(Stage::title, Stage::name_entry, Stage::five_second_pause, Stage::drawing,
    Stage::answer_entry, Stage::statistics, Stage::exit_question, Stage::final_wait);

INSTANTIATE_TEST_SUITE_P(EveryStageAndStopWithinHalfASecond, StoppingTheProgram,
    ::testing::Combine(::testing::Values(on_linux), every_stage,
        ::testing::Values(Stop::close_window, Stop::alt_f4, Stop::ctrl_pause, Stop::ctrl_scroll_lock),
        ::testing::Values(std::optional<std::chrono::milliseconds>(scaled(500ms)))),
    stop_case_name);

} // namespace
