#pragma once
// The program in its window on a private X server, as one host runs it:
// this build's Linux program, or the Windows program under Wine (wine.h).
// The scenarios both hosts play (program_scenarios.h) and the steps that
// lead through the drill's screens are written against ProgramHost alone;
// what differs between the hosts (the command, how keys reach the window,
// how the program finds the printer and how a printed page is read back,
// how slow the host is to answer) is the host's.

#include "cups_server.h"
#include "running_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ProgramHost {
public:
    explicit ProgramHost(ScreenSize screen = {})
        : server(screen)
    {
    }
    // Ends the program before the server and whatever the host set up go away.
    virtual ~ProgramHost() { program.reset(); }
    ProgramHost(const ProgramHost&) = delete;
    ProgramHost& operator=(const ProgramHost&) = delete;

    // Whether the program can run on this host here; a test asserts it before anything else.
    [[nodiscard]] virtual ::testing::AssertionResult ready() const { return ::testing::AssertionSuccess(); }
    // A wait for the program's answer on this host: a host that runs
    // another system's program answers more slowly.
    [[nodiscard]] virtual std::chrono::milliseconds patient(std::chrono::milliseconds limit) const
    {
        return scaled(limit);
    }

    // The program with a report already pending on its printer page, and
    // the name it shows in its boxes' captions.
    [[nodiscard]] virtual std::vector<std::string> pending_report_command() const = 0;
    [[nodiscard]] virtual std::string pending_report_name() const = 0;

    // What the program wrote on standard error, less what the host's own
    // layers write there whatever the program does.
    [[nodiscard]] virtual std::string own_standard_error(const std::string& errors) const { return errors; }
    // A folder as the program is told it on its command line.
    [[nodiscard]] virtual std::string folder_for_program(const std::filesystem::path& folder) const
    {
        return folder.string();
    }
    // The name the program finds for its computer, where the test can know it beforehand.
    [[nodiscard]] virtual std::optional<std::string> computer_name() const { return std::nullopt; }
    // Where the program keeps a round that its results folder did not take,
    // when the user's data folder is `data_home` (XDG_DATA_HOME); nothing
    // where the host keeps it elsewhere.
    [[nodiscard]] virtual std::optional<std::filesystem::path> pending_results_folder(
        const std::filesystem::path& data_home) const
    {
        static_cast<void>(data_home);
        return std::nullopt;
    }

    // Makes `cups`, which has a default queue, the printer of the programs
    // started from now on.
    virtual void print_on(const CupsServer& cups) = 0;
    // The first `count` rows of text (trailing spaces removed) of the one
    // page `cups` received, read with the printer's 8 × 16 glyphs.
    virtual void read_printed_rows(const CupsServer& cups, int count, std::vector<std::string>& rows) = 0;

    // Starts `program_command` with the arguments and waits for its window,
    // then moves the window to the screen's corner: with no window manager
    // the toolkit's default place is (-1, -1), a pixel off the screen, and a
    // window not wholly on the screen cannot be captured.
    void start(const std::vector<std::string>& arguments = {});
    // Presses keys one after another, as a person would.
    void press(const std::vector<std::string>& keys);
    // Presses one key ("Return", "alt+F4"...); the window may close on it.
    [[nodiscard]] bool send_key(const std::string& key);
    // Waits until the window shows the reference picture `name`.
    [[nodiscard]] ::testing::AssertionResult shows(const std::string& name);
    [[nodiscard]] ::testing::AssertionResult shows(const std::string& name, std::chrono::milliseconds limit);
    [[nodiscard]] std::vector<std::string> rows() { return window_rows(server.display(), window); }
    [[nodiscard]] bool has_text(const std::string& text) { return window_has_text(server.display(), window, text); }

    // From the animation's prompt to the title.
    void reach_title();
    // From the title through the name "mario" to the count screen.
    void go_from_title_to_count_screen();
    // From the animation's prompt to the count screen.
    void reach_count_screen();
    // From the count screen, "S" and ten readings (each answered "1") to the
    // print question under the statistics.
    void answer_ten_readings();
    // From the animation's prompt through the name "mario" and ten readings,
    // each answered "1", to the print question.
    void play_ten_readings_to_the_print_question();
    // From the animation's prompt to the title, then F1: the exit question.
    void ask_exit_question_at_title();
    // "S" to the exit question: the program waits for one more key, then
    // ends with status 0.
    void answer_yes_and_end_with_one_more_key();

    XvfbServer server;
    // The program and the words before its arguments.
    std::vector<std::string> program_command;
    // Keys typed as real key events into the focused window (XTEST), which
    // is how Wine takes them, rather than sent to the window.
    bool keys_through_focus = false;
    std::unique_ptr<RunningProgram> program;
    WindowId window = 0;
};

// This build's program, on Linux.
class LinuxHost : public ProgramHost {
public:
    explicit LinuxHost(ScreenSize screen = {});

    [[nodiscard]] std::vector<std::string> pending_report_command() const override;
    [[nodiscard]] std::string pending_report_name() const override { return "calibro_pending_report"; }
    [[nodiscard]] std::optional<std::string> computer_name() const override;
    [[nodiscard]] std::optional<std::filesystem::path> pending_results_folder(
        const std::filesystem::path& data_home) const override
    {
        return data_home / "calibro" / "pending";
    }
    void print_on(const CupsServer& cups) override;
    void read_printed_rows(const CupsServer& cups, int count, std::vector<std::string>& rows) override;

private:
    TemporaryDirectory home_;
    std::unique_ptr<CupsClientEnvironment> client_;
};

// A host to make for each test of a scenario, by name.
struct HostMaker {
    const char* name;
    std::unique_ptr<ProgramHost> (*make)();
};

inline void PrintTo(const HostMaker& maker, std::ostream* out)
{
    *out << maker.name;
}

extern const HostMaker on_linux;

// A test with the program in its window on one host, by default this
// build's Linux program; the host's server, program, window and steps
// under the names the window tests use.
class ProgramWindowTest : public ::testing::Test {
protected:
    explicit ProgramWindowTest(std::unique_ptr<ProgramHost> program_host)
        : host(std::move(program_host))
    {
    }
    explicit ProgramWindowTest(ScreenSize screen = {})
        : ProgramWindowTest(std::make_unique<LinuxHost>(screen))
    {
    }

    void start_program(const std::vector<std::string>& arguments = {}) { host->start(arguments); }
    // Ends the program before anything else the test set up goes away.
    void TearDown() override { program.reset(); }

    void press(const std::vector<std::string>& keys) { host->press(keys); }
    void reach_title() { host->reach_title(); }
    void reach_count_screen() { host->reach_count_screen(); }
    void play_ten_readings_to_the_print_question() { host->play_ten_readings_to_the_print_question(); }
    void ask_exit_question_at_title() { host->ask_exit_question_at_title(); }
    void answer_ten_readings() { host->answer_ten_readings(); }
    void answer_yes_and_end_with_one_more_key() { host->answer_yes_and_end_with_one_more_key(); }

    std::unique_ptr<ProgramHost> host;
    XvfbServer& server = host->server;
    std::vector<std::string>& program_command = host->program_command;
    std::unique_ptr<RunningProgram>& program = host->program;
    WindowId& window = host->window;
};
