#pragma once
// The scenarios that the Linux program and the Windows program under Wine
// both play in their windows, each said once (program_scenarios.cpp) and
// run on a host (program_host.h) by the test program that instantiates its
// suite with that host: tests/e2e with on_linux, tests/wine with under_wine.
// A scenario holds each host to the same reference pictures and texts.
//
// program_scenarios.cpp is built into those two test programs, not into the
// support library: a library's object that no one calls into is not
// linked, and its tests would not be registered.

#include "cups_server.h"
#include "program_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// The host a case runs on.
[[nodiscard]] inline const HostMaker& host_of(const HostMaker& maker)
{
    return maker;
}

// A case of a scenario: its name and its host, and what else the scenario takes.
template <typename Case>
concept HostedCase = requires(const Case& c)
{
    {
        c.name
        } -> std::convertible_to<const char*>;
    {
        c.host
        } -> std::convertible_to<HostMaker>;
};

template <HostedCase Case> [[nodiscard]] const HostMaker& host_of(const Case& c)
{
    return c.host;
}

template <HostedCase Case> void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.host.name << " " << c.name;
}

// A fresh host of the case's kind for each test.
template <typename Case> class ScenarioOnHost : public ::testing::TestWithParam<Case> {
protected:
    ScenarioOnHost()
        : host(host_of(this->GetParam()).make())
    {
    }
    void SetUp() override { ASSERT_TRUE(host->ready()); }
    // Ends the program before anything else the test set up goes away.
    void TearDown() override { host->program.reset(); }

    std::unique_ptr<ProgramHost> host;
};

// Start-up, the screens reached by typed keys, the exit question and the
// full-screen cycle.
class ProgramScenarios : public ScenarioOnHost<HostMaker> { };

// The pause, by one of the keys that pause on the host.
struct PauseCase {
    HostMaker host;
    const char* key; // for xdotool
    const char* name;
};

class PausingTheProgram : public ScenarioOnHost<PauseCase> { };

// A stop of the program at one of the places the drill can be waiting or
// working, held to a time from the stop's delivery to the process's end
// where the host is timed.
enum class Stage {
    title,
    name_entry,
    five_second_pause,
    drawing,
    answer_entry,
    statistics,
    exit_question,
    final_wait,
};

enum class Stop { close_window, alt_f4, ctrl_pause, ctrl_scroll_lock };

// "AtTheTitle", "ClosingTheWindow"...: for the cases' names.
[[nodiscard]] std::string stage_name(Stage stage);
[[nodiscard]] std::string stop_name(Stop stop);

inline void PrintTo(Stage stage, std::ostream* out)
{
    *out << stage_name(stage);
}

inline void PrintTo(Stop stop, std::ostream* out)
{
    *out << stop_name(stop);
}

using StopCase = std::tuple<HostMaker, Stage, Stop, std::optional<std::chrono::milliseconds>>;

[[nodiscard]] inline const HostMaker& host_of(const StopCase& c)
{
    return std::get<0>(c);
}

[[nodiscard]] std::string stop_case_name(const ::testing::TestParamInfo<StopCase>& info);

class StoppingTheProgram : public ScenarioOnHost<StopCase> {
protected:
    void SetUp() override;

    [[nodiscard]] std::optional<RgbImage> capture() { return capture_window(host->server.display(), host->window); }
    // Waits until the picture has stood still for `quiet`.
    [[nodiscard]] bool settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
        std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Presses a key and waits until the picture changes for it.
    [[nodiscard]] ::testing::AssertionResult press_and_see_change(const std::string& key);
    // The same, and then waits until the drill has finished drawing.
    [[nodiscard]] ::testing::AssertionResult press_and_settle(const std::string& key);
    // Confirms the count and waits in the five-second pause after the closed
    // caliper, making sure the pause has not run out by then.
    void reach_first_pause();
    // From the pause after the closed caliper to the answer field of the
    // same reading with one digit typed.
    void reach_answer_entry();
    // From the pause after the closed caliper, a whole reading answered
    // (wrongly, most likely) and its verdict dismissed.
    void answer_reading();
    // Leads the drill to the stage, where it then waits or works.
    void reach(Stage stage);
    // Sends the stop; the window may close on it.
    [[nodiscard]] bool send(Stop stop);
};

// A start in full screen, at one of the Alt+Enter cycle's positions.
struct FullScreenStart {
    const char* name;
    HostMaker host;
    std::vector<std::string> arguments;
    int presses; // of Alt+Enter from the window to the same position
};

class ProgramStartingInFullScreen : public ScenarioOnHost<FullScreenStart> { };

// A name typed on an Italian keyboard, printed on a private print server.
class ProgramOnAnItalianKeyboard : public ScenarioOnHost<HostMaker> {
protected:
    void SetUp() override;

    CupsServer cups;
};

// A round played with a results folder, started from the folder above it
// with a folder named in the case's way.
struct ResultsFolderCase {
    const char* name;
    HostMaker host;
    const char* folder; // in the share
    bool named_from_the_start_folder; // else as the host names the whole path
};

class ResultsFolderScenarios : public ScenarioOnHost<ResultsFolderCase> {
protected:
    // The user's data folder is one of the test's own, for a host that keeps pending rounds in it.
    void SetUp() override;
    void TearDown() override;

    TemporaryDirectory share;
    TemporaryDirectory data_home;
};

// The end of the session while a report waits for its ten quiet seconds,
// in one of the ways the host's session can end.
struct SessionEndCase {
    const char* name;
    HostMaker host;
    void (*end_session)(ProgramHost& host);
    bool report_pending;
    int status;
    std::chrono::milliseconds exit_within;
    bool error_report_open = false; // the error report's box stands over the window
};

class SessionEndCases : public ScenarioOnHost<SessionEndCase> {
protected:
    void SetUp() override;

    CupsServer cups;
};

// The next student types a name while the report of the one before waits
// for a print server that freezes (SIGSTOP) just before the page's ten
// quiet seconds end, and thaws later.
struct FrozenPrintServerCase {
    const char* name;
    HostMaker host;
    std::chrono::milliseconds freeze; // from the freeze to the thaw
    std::chrono::milliseconds first_letter; // from the program's start
    const char* letters; // typed in lower case, shown in upper case
    std::chrono::milliseconds between_letters; // from one press to the next
    bool every_letter_in_the_freeze; // else the letters stop at the thaw
};

class PrintServerHanging : public ScenarioOnHost<FrozenPrintServerCase> {
protected:
    void SetUp() override;

    CupsServer cups;
};

// Starts the host's program, with a report pending on its printer page or
// not, and with the error report's box open over it or not; returns once the
// animation has ended or the box is up.
void start_for_the_session_end(ProgramHost& host, bool report_pending, bool error_report_open = false);
