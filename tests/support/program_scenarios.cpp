#include "program_scenarios.h"

#include "folder_contents.h"
#include "platform/results_csv.h"
#include "platform/results_file_name.h"
#include "reading_support.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST_P(ProgramScenarios, StartsAndShowsTheDrillPixelForPixel)
{
    ASSERT_NO_FATAL_FAILURE(host->start());
    EXPECT_TRUE(window_has_size(host->server.display(), host->window, 640, 350, host->patient(10s)));
    ASSERT_NO_FATAL_FAILURE(host->reach_title());
}

TEST_P(ProgramScenarios, TypedKeysLeadThroughTitleNameAndCount)
{
    ASSERT_NO_FATAL_FAILURE(host->start());
    ASSERT_NO_FATAL_FAILURE(host->reach_count_screen());
    host->press({ "plus" });
    EXPECT_TRUE(host->shows("e2e_count_20"));
}

TEST_P(ProgramScenarios, YesToTheExitQuestionEndsAfterOneMoreKey)
{
    ASSERT_NO_FATAL_FAILURE(host->start());
    ASSERT_NO_FATAL_FAILURE(host->ask_exit_question_at_title());
    host->answer_yes_and_end_with_one_more_key();
}

// Alt+Enter walks the four full-screen positions, each its reference
// picture, and the fifth press comes back to the window; the drill sees
// none of the presses.
TEST_P(ProgramScenarios, AltEnterWalksTheFullScreenPositionsAndComesBackAfterFivePresses)
{
    struct Position {
        const char* reference;
        int tolerance; // steps of 255 a channel may differ by (linear filtering rounds)
        bool doubled; // the aspect kept, sharp: the picture doubled between black bars
    };
    const Position positions[] = {
        { "display_mode_1280x1024_stretched", 0, false },
        { "display_mode_1280x1024_stretched_smooth", 1, false },
        { "display_mode_1280x1024_aspect", 0, true },
        { "display_mode_1280x1024_aspect_smooth", 1, false },
    };
    const std::string& display = host->server.display();
    ASSERT_NO_FATAL_FAILURE(host->start());
    ASSERT_NO_FATAL_FAILURE(host->reach_title());
    RgbImage title;
    ASSERT_TRUE(read_png(std::string(CALIBRO_GOLDEN_DIR) + "/e2e_title.png", title));
    std::optional<RgbImage> shown = settled_capture(display, host->window);
    ASSERT_TRUE(shown) << "the title does not stand still";
    for (const Position& position : positions) {
        SCOPED_TRACE(position.reference);
        host->press({ "alt+Return" });
        // Every step of the cycle changes the picture; waiting for that
        // change and then for the picture to stand still makes sure the step
        // landed, and that the window stayed in full screen.
        ASSERT_TRUE(wait_until(
            [&] {
                const auto now = capture_window(display, host->window);
                return now && (now->width != shown->width || now->pixels != shown->pixels);
            },
            host->patient(10s)))
            << "Alt+Enter changed nothing";
        ASSERT_TRUE(window_has_size(display, host->window, 1280, 1024, host->patient(5s))) << "no full screen";
        shown = settled_capture(display, host->window);
        ASSERT_TRUE(shown) << "no still full-screen picture";
        EXPECT_TRUE(matches_golden(position.reference, *shown, position.tolerance));
        if (position.doubled) {
            EXPECT_TRUE(shows_doubled_between_bars(*shown, title));
        }
    }
    host->press({ "alt+Return" });
    EXPECT_TRUE(window_has_size(display, host->window, 640, 350, host->patient(5s)));
    EXPECT_TRUE(host->shows("e2e_title"));
    // The title still waits for its key.
    host->press({ "space" });
    EXPECT_TRUE(host->shows("e2e_name"));
}

// Pressed as soon as the window is there, the pause most likely stops the
// opening animation halfway; the picture must stand still, and the next key
// only resumes.
TEST_P(PausingTheProgram, FreezesThePictureAndTheNextKeyOnlyResumes)
{
    const std::string& display = host->server.display();
    ASSERT_NO_FATAL_FAILURE(host->start());
    host->press({ GetParam().key });
    // Time for the program to see the key and for the step under way to end.
    std::this_thread::sleep_for(300ms);
    const auto paused_at = capture_window(display, host->window);
    std::this_thread::sleep_for(1500ms);
    const auto later = capture_window(display, host->window);
    ASSERT_TRUE(paused_at && later);
    if (equals_reference(*paused_at, "e2e_animation_end")) {
        GTEST_SKIP() << "the animation was over before the pause took effect: a still picture proves nothing";
    }
    if (paused_at->pixels != later->pixels) {
        const std::string base = test_output_directory() + "/pause-" + host_of(GetParam()).name + "-" + GetParam().name;
        ADD_FAILURE() << "the picture changed while paused; see " << base << "-before.png and -after.png";
        (void)write_png(base + "-before.png", *paused_at);
        (void)write_png(base + "-after.png", *later);
    }

    host->press({ "space" });
    EXPECT_TRUE(host->shows("e2e_animation_end"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(host->shows("e2e_animation_end", 0ms)) << "the resuming key went on to the animation's prompt";
    host->press({ "space" });
    EXPECT_TRUE(host->shows("e2e_title"));
}

namespace {

// The least number of readings the count screen offers.
constexpr int fewest_readings = 10;

bool same_pixels(const RgbImage& a, const RgbImage& b)
{
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// A capture that has stood still for three looks in a row, 300 ms apart.
std::optional<RgbImage> still_capture(const std::string& display, WindowId window)
{
    std::optional<RgbImage> last;
    int same = 0;
    const bool settled = wait_until(
        [&] {
            std::this_thread::sleep_for(300ms);
            std::optional<RgbImage> now = capture_window(display, window);
            same
                = now && last && now->width == last->width && now->height == last->height && now->pixels == last->pixels
                ? same + 1
                : 0;
            last = std::move(now);
            return same >= 2;
        },
        15s);
    return settled ? last : std::nullopt;
}

} // namespace

std::string stage_name(Stage stage)
{
    switch (stage) {
    case Stage::title:
        return "AtTheTitle";
    case Stage::name_entry:
        return "InTheNameField";
    case Stage::five_second_pause:
        return "InTheFiveSecondPause";
    case Stage::drawing:
        return "WhileDrawing";
    case Stage::answer_entry:
        return "InTheAnswerField";
    case Stage::statistics:
        return "AtTheStatistics";
    case Stage::exit_question:
        return "AtTheExitQuestion";
    case Stage::final_wait:
        return "AtPressAnyKey";
    }
    return "Unknown";
}

std::string stop_name(Stop stop)
{
    switch (stop) {
    case Stop::close_window:
        return "ClosingTheWindow";
    case Stop::alt_f4:
        return "AltF4";
    case Stop::ctrl_pause:
        return "CtrlPause";
    case Stop::ctrl_scroll_lock:
        return "CtrlScrollLock";
    }
    return "Unknown";
}

std::string stop_case_name(const ::testing::TestParamInfo<StopCase>& info)
{
    return stop_name(std::get<2>(info.param)) + stage_name(std::get<1>(info.param));
}

void StoppingTheProgram::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(ScenarioOnHost::SetUp());
    ASSERT_NO_FATAL_FAILURE(host->start());
}

bool StoppingTheProgram::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    std::optional<RgbImage> last = capture();
    auto still_since = std::chrono::steady_clock::now();
    return wait_until(
        [&] {
            std::optional<RgbImage> now = capture();
            if (!now || !last || !same_pixels(*now, *last)) {
                last = std::move(now);
                still_since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - still_since >= quiet;
        },
        limit);
}

::testing::AssertionResult StoppingTheProgram::press_and_see_change(const std::string& key)
{
    const std::optional<RgbImage> before = capture();
    if (!before) {
        return ::testing::AssertionFailure() << "no capture before " << key;
    }
    if (!host->send_key(key)) {
        return ::testing::AssertionFailure() << "cannot press " << key;
    }
    if (!wait_until(
            [&] {
                const std::optional<RgbImage> now = capture();
                return now && !same_pixels(*now, *before);
            },
            host->patient(10s))) {
        return ::testing::AssertionFailure() << "nothing changed after " << key;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StoppingTheProgram::press_and_settle(const std::string& key)
{
    ::testing::AssertionResult changed = press_and_see_change(key);
    if (!changed) {
        return changed;
    }
    if (!settle()) {
        return ::testing::AssertionFailure() << "the picture never stood still after " << key;
    }
    return ::testing::AssertionSuccess();
}

void StoppingTheProgram::reach_first_pause()
{
    ASSERT_NO_FATAL_FAILURE(host->reach_count_screen());
    const auto confirmed = std::chrono::steady_clock::now();
    ASSERT_TRUE(press_and_settle("s"));
    ASSERT_LT(std::chrono::steady_clock::now() - confirmed, 4500ms) << "the pause may be over already";
}

void StoppingTheProgram::reach_answer_entry()
{
    ASSERT_TRUE(press_and_settle("space"));
    ASSERT_TRUE(press_and_settle("space"));
    ASSERT_TRUE(press_and_settle("1"));
}

void StoppingTheProgram::answer_reading()
{
    reach_answer_entry();
    for (const char* key : { "Return", "s", "space" }) {
        ASSERT_TRUE(press_and_settle(key)) << key;
    }
}

void StoppingTheProgram::reach(Stage stage)
{
    switch (stage) {
    case Stage::title:
        ASSERT_NO_FATAL_FAILURE(host->reach_title());
        break;
    case Stage::name_entry:
        ASSERT_NO_FATAL_FAILURE(host->reach_title());
        ASSERT_TRUE(press_and_see_change("space"));
        ASSERT_TRUE(press_and_settle("m"));
        ASSERT_TRUE(press_and_settle("a"));
        break;
    case Stage::five_second_pause:
        reach_first_pause();
        break;
    case Stage::drawing:
        ASSERT_NO_FATAL_FAILURE(host->reach_count_screen());
        // Stopped the moment the count screen gives way to the caliper.
        ASSERT_TRUE(press_and_see_change("s"));
        break;
    case Stage::answer_entry:
        reach_first_pause();
        reach_answer_entry();
        break;
    case Stage::statistics:
        reach_first_pause();
        for (int reading = 1; reading <= fewest_readings; ++reading) {
            SCOPED_TRACE("reading " + std::to_string(reading));
            answer_reading();
            if (HasFatalFailure()) {
                return;
            }
        }
        ASSERT_TRUE(wait_until([&] { return host->has_text("STAMPARE I RISULTATI?"); }, std::chrono::seconds(10)));
        break;
    case Stage::exit_question:
        ASSERT_NO_FATAL_FAILURE(host->ask_exit_question_at_title());
        break;
    case Stage::final_wait:
        ASSERT_NO_FATAL_FAILURE(host->ask_exit_question_at_title());
        ASSERT_TRUE(host->send_key("s"));
        ASSERT_TRUE(host->shows("e2e_press_any_key"));
        break;
    }
}

bool StoppingTheProgram::send(Stop stop)
{
    switch (stop) {
    case Stop::close_window:
        return request_window_close(host->server.display(), host->window);
    case Stop::alt_f4:
        return host->send_key("alt+F4");
    case Stop::ctrl_pause:
        return host->send_key("ctrl+Pause");
    case Stop::ctrl_scroll_lock:
        return host->send_key("ctrl+Scroll_Lock");
    }
    return false;
}

// The process ends with status 0, and where the case is timed, within its
// time of the stop's delivery.
TEST_P(StoppingTheProgram, EndsWithStatusZero)
{
    const auto [maker, stage, stop, within] = GetParam();
    reach(stage);
    if (HasFatalFailure()) {
        return;
    }
    ASSERT_TRUE(host->program->running()) << "the program ended before the stop";

    // Timed from the moment the stop has been delivered: xdotool's own start
    // (a new process, slow on a loaded machine) is not the program's doing.
    ASSERT_TRUE(send(stop));
    const auto sent = std::chrono::steady_clock::now();
    const std::optional<int> status = host->program->wait_for_exit(host->patient(5s));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    ASSERT_TRUE(status) << "the process did not end in time (or died of a signal)";
    std::cout << "stop to exit: " << took.count() << " ms\n";
    EXPECT_EQ(*status, 0);
    if (within) {
        EXPECT_LT(took, *within);
    }
}

// The start's picture is the one the window reaches with as many Alt+Enter
// presses, and Alt+Enter goes on through the cycle from there to the window.
TEST_P(ProgramStartingInFullScreen, ShowsWhatAsManyAltEnterPressesShowAndCyclesOnToTheWindow)
{
    const FullScreenStart& start = GetParam();
    const std::string& display = host->server.display();
    ASSERT_NO_FATAL_FAILURE(host->start(start.arguments));
    ASSERT_TRUE(window_has_size(display, host->window, 1280, 1024, host->patient(10s))) << "not in full screen";
    const std::optional<RgbImage> started = still_capture(display, host->window);
    ASSERT_TRUE(started) << "the full-screen picture never stood still";
    if (start.presses == 3) {
        // The aspect kept: the picture doubled between black bars.
        RgbImage animation_end;
        ASSERT_TRUE(read_png(std::string(CALIBRO_GOLDEN_DIR) + "/e2e_animation_end.png", animation_end));
        EXPECT_TRUE(shows_doubled_between_bars(*started, animation_end));
    }
    for (int position = start.presses + 1; position < 5; ++position) {
        host->press({ "alt+Return" });
        std::this_thread::sleep_for(300ms); // time for the key to act before looking
        EXPECT_TRUE(window_has_size(display, host->window, 1280, 1024, 0ms)) << "left full screen at " << position;
    }
    host->press({ "alt+Return" });
    EXPECT_TRUE(window_has_size(display, host->window, 640, 350, host->patient(5s)));
    EXPECT_TRUE(host->shows("e2e_animation_end"));
    ASSERT_TRUE(request_window_close(display, host->window));
    EXPECT_EQ(host->program->wait_for_exit(host->patient(5s)), std::optional<int>(0));
    EXPECT_EQ(host->program->standard_output(), "");
    EXPECT_EQ(host->own_standard_error(host->program->standard_error()), "") << host->program->standard_error();

    ASSERT_NO_FATAL_FAILURE(host->start());
    ASSERT_TRUE(host->shows("e2e_animation_end"));
    for (int pressed_so_far = 0; pressed_so_far < start.presses; ++pressed_so_far) {
        host->press({ "alt+Return" });
    }
    // Compared once it stands still, so that a picture on the way (the first
    // press's, say) cannot pass for the last one's.
    ASSERT_TRUE(window_has_size(display, host->window, 1280, 1024, host->patient(10s))) << "not in full screen";
    const std::optional<RgbImage> pressed = still_capture(display, host->window);
    ASSERT_TRUE(pressed) << "the picture after the presses never stood still";
    const bool same
        = pressed->width == started->width && pressed->height == started->height && pressed->pixels == started->pixels;
    if (!same) {
        const std::string base = test_output_directory() + "/fullscreen-" + host_of(start).name + "-" + start.name;
        ADD_FAILURE() << "the start differs from " << start.presses << " presses; see " << base << "-*.png";
        (void)write_png(base + "-started.png", *started);
        (void)write_png(base + "-pressed.png", *pressed);
    }
}

void ProgramOnAnItalianKeyboard::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(ScenarioOnHost::SetUp());
    ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
    ASSERT_NO_FATAL_FAILURE(host->print_on(cups));
    // The program reads the layout from the X server as it starts.
    const CommandOutput layout = run_on_display(host->server.display(), { "setxkbmap", "-layout", "it" });
    ASSERT_EQ(layout.status, 0) << layout.errors;
}

// The keyboard's ò and è keys (é is Shift with è), and ë, an emoji and a
// kanji, which the layout lacks and xdotool types on a spare key. The drill
// makes the ASCII letters upper case and leaves the others alone; each
// accented letter shows on the name form and the statistics and prints with
// its own code page 437 glyph, and what that code page lacks is not typed.
TEST_P(ProgramOnAnItalianKeyboard, AccentedLettersShowAndPrintAsTyped)
{
    // Niccolò Zoë José, as the code page's bytes: ò 0x95, ë 0x89, é 0x82.
    const std::string name = "NICCOL\x95 ZO\x89 JOS\x82";
    ASSERT_NO_FATAL_FAILURE(host->start());
    ASSERT_NO_FATAL_FAILURE(host->reach_title());
    host->press({ "space" });
    ASSERT_TRUE(host->shows("e2e_name"));
    host->press({ "N", "i", "c", "c", "o", "l", "ograve", "U1F600", "space", "Z", "o", "ediaeresis", "U6F22", "space",
        "J", "o", "s", "eacute", "Return" });
    // The name field starts in column 15 of row 5, the question below it.
    std::vector<std::string> rows;
    EXPECT_TRUE(wait_until([&] {
        rows = host->rows();
        return rows.size() == 25 && rows[5].starts_with(" CONFERMI ? [S/N]");
    })) << rows_as_text(rows);
    ASSERT_EQ(rows.size(), 25U);
    EXPECT_EQ(trimmed(rows[4]), "  NOME ALUNNO:" + name);
    host->press({ "s" });
    ASSERT_TRUE(host->shows("e2e_count"));
    ASSERT_NO_FATAL_FAILURE(host->answer_ten_readings());
    EXPECT_TRUE(host->has_text("NOME:" + name)) << rows_as_text(host->rows());

    // "S" to the print question: the drill has written the report on the
    // printer page once the question is gone, and closing the window prints it.
    host->press({ "s" });
    ASSERT_TRUE(wait_until([&] { return !host->has_text("STAMPARE I RISULTATI?"); }, host->patient(10s)));
    ASSERT_TRUE(request_window_close(host->server.display(), host->window));
    EXPECT_EQ(host->program->wait_for_exit(host->patient(10s)), std::optional<int>(0));
    std::vector<std::string> printed;
    ASSERT_NO_FATAL_FAILURE(host->read_printed_rows(cups, 4, printed));
    ASSERT_EQ(printed.size(), 4U);
    EXPECT_EQ(printed[3], std::string(26, ' ') + "NOME:" + name);
}

void ResultsFolderScenarios::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(ScenarioOnHost::SetUp());
    ASSERT_EQ(setenv("XDG_DATA_HOME", data_home.path().c_str(), 1), 0);
}

void ResultsFolderScenarios::TearDown()
{
    ScenarioOnHost::TearDown();
    unsetenv("XDG_DATA_HOME");
}

TEST_P(ResultsFolderScenarios, ARoundLeavesItsFileInTheFolder)
{
    namespace fs = std::filesystem;
    const ResultsFolderCase& c = GetParam();
    const fs::path folder = share.path() / c.folder;
    fs::create_directory(folder);
    // Started from the share: the program moves into its own folder as it
    // starts, and a folder named from the share must still be found.
    const fs::path here = fs::current_path();
    fs::current_path(share.path());
    host->start(
        { "--results=" + (c.named_from_the_start_folder ? std::string(c.folder) : host->folder_for_program(folder)) });
    fs::current_path(here);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(host->play_ten_readings_to_the_print_question());
    ASSERT_TRUE(wait_until([&] { return names_in(folder).size() == 1; }, host->patient(10s)))
        << host->program->standard_error();
    const std::string name = names_in(folder)[0];
    EXPECT_TRUE(is_results_file_name(name)) << name;

    const std::string text = text_of(folder / name);
    const std::optional<std::vector<std::vector<std::string>>> rows = read_csv(text);
    ASSERT_TRUE(rows) << text;
    ASSERT_EQ(rows->size(), 11U);
    const std::vector<std::string>& round = (*rows)[0];
    ASSERT_EQ(round.size(), 8U);
    EXPECT_EQ(round_row_of_file(text), std::optional<std::vector<std::string>>(round)) << text;
    EXPECT_EQ(name.substr(8, 10), round[0]) << "the date of the name and of the row";
    EXPECT_FALSE(round[2].empty()) << "the computer's name";
    EXPECT_TRUE(name.find("-" + computer_name_part(round[2]) + "-") != std::string::npos) << name;
    EXPECT_TRUE(name.ends_with("-" + computer_name_part(host->computer_name().value_or(round[2])) + "-mario.csv"))
        << name;
    EXPECT_EQ(round[3], "MARIO");
    EXPECT_EQ(round[4], "NONIO 1/20");
    EXPECT_EQ(round[5], "10");
    int errors = 0;
    for (int i = 1; i <= 10; ++i) {
        const std::vector<std::string>& reading = (*rows)[static_cast<std::size_t>(i)];
        ASSERT_EQ(reading.size(), 4U);
        EXPECT_EQ(reading[0], std::to_string(i));
        EXPECT_EQ(reading[2], "1");
        EXPECT_EQ(reading[3], reading[1] == "1" ? "ESATTA" : "ERRATA") << "measure " << reading[1];
        errors += reading[3] == "ERRATA" ? 1 : 0;
        EXPECT_EQ(reading[1].find('.'), std::string::npos) << "the decimal comma: " << reading[1];
    }
    EXPECT_EQ(round[6], std::to_string(errors));
    EXPECT_EQ(round[7], share_right(10, errors));

    // "N" to the print question writes nothing more.
    host->press({ "n" });
    ASSERT_TRUE(request_window_close(host->server.display(), host->window));
    EXPECT_EQ(host->program->wait_for_exit(host->patient(10s)), std::optional<int>(0));
    EXPECT_EQ(names_in(folder).size(), 1U);
    if (const std::optional<fs::path> pending = host->pending_results_folder(data_home.path())) {
        EXPECT_TRUE(names_in(*pending).empty());
    }
    EXPECT_EQ(host->program->standard_error().find("calibro: results"), std::string::npos)
        << host->program->standard_error();
}

void start_for_the_session_end(ProgramHost& host, bool report_pending, bool error_report_open)
{
    if (report_pending) {
        host.program_command = host.pending_report_command();
    }
    if (error_report_open) {
        setenv("CALIBRO_TEST_UNHANDLED_ERROR", "5", 1);
    }
    host.start();
    unsetenv("CALIBRO_TEST_UNHANDLED_ERROR");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    if (error_report_open) {
        ASSERT_TRUE(find_window_by_title(
            host.server.display(), "Unhandled Error #5 - " + host.pending_report_name(), host.patient(10s)));
        return;
    }
    ASSERT_TRUE(host.shows("e2e_animation_end", host.patient(10s)));
}

void SessionEndCases::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(ScenarioOnHost::SetUp());
    ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
    ASSERT_NO_FATAL_FAILURE(host->print_on(cups));
}

TEST_P(SessionEndCases, EndsThroughTheShutdownThatPrintsAPendingPage)
{
    const SessionEndCase& c = GetParam();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(start_for_the_session_end(*host, c.report_pending, c.error_report_open));
    if (c.report_pending && !c.error_report_open) {
        // Before the page's ten quiet seconds, so that only the end can print it.
        ASSERT_LT(std::chrono::steady_clock::now() - started, 8s) << "the program took too long to start to tell";
    }
    const auto ending = std::chrono::steady_clock::now();
    c.end_session(*host);
    const std::optional<int> status = host->program->wait_for_exit(c.exit_within);
    const auto took = std::chrono::steady_clock::now() - ending;
    std::cout << "from the end of the session to the program's end: " << std::chrono::duration<double>(took).count()
              << " s\n";
    EXPECT_EQ(status, std::optional<int>(c.status));
    EXPECT_LT(took, c.exit_within);
    if (!c.report_pending) {
        EXPECT_TRUE(cups.wait_for_captures(1, 1s).empty()) << "a page was printed with no report";
        return;
    }
    std::vector<std::string> rows;
    ASSERT_NO_FATAL_FAILURE(host->read_printed_rows(cups, 5, rows));
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[0], "       *******************   STATISTICHE  *********************");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "NUMERO LETTURE: 10     NUMERO ERRORI: 3");
    EXPECT_EQ(rows[3], "                          NOME:MARIO");
    EXPECT_EQ(rows[4], "") << "the page holds the report alone";
}

void PrintServerHanging::SetUp()
{
    ASSERT_NO_FATAL_FAILURE(ScenarioOnHost::SetUp());
    ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
    ASSERT_NO_FATAL_FAILURE(host->print_on(cups));
    host->program_command = host->pending_report_command();
}

// Each letter shows at once, and the page is printed once after the thaw,
// with no line about it.
TEST_P(PrintServerHanging, LettersShowAtOnceAndThePageIsPrintedOnceAfterTheThaw)
{
    using SteadyClock = std::chrono::steady_clock;
    const FrozenPrintServerCase& c = GetParam();
    // The page has been waiting since before the window opened.
    const auto started = SteadyClock::now();
    ASSERT_NO_FATAL_FAILURE(host->start());
    ASSERT_TRUE(host->shows("e2e_animation_end", host->patient(10s)));
    host->press({ "space" });
    ASSERT_TRUE(host->shows("e2e_title"));
    host->press({ "space" });
    ASSERT_TRUE(host->shows("e2e_name"));
    ASSERT_LT(SteadyClock::now() - started, 9s) << "the program took too long to start to tell";
    std::this_thread::sleep_until(started + 9s);
    ASSERT_TRUE(cups.wait_for_captures(1, 0ms).empty()) << "printed before the server froze";
    cups.pause();
    const auto frozen = SteadyClock::now();

    std::this_thread::sleep_until(started + c.first_letter);
    std::string typed;
    std::vector<double> latencies;
    for (const char letter : std::string(c.letters)) {
        if (!c.every_letter_in_the_freeze && SteadyClock::now() >= frozen + c.freeze) {
            break;
        }
        const auto pressed = SteadyClock::now();
        host->press({ std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter)))) });
        typed += letter;
        const bool shown = wait_until([&] { return host->has_text(typed); }, host->patient(5s), 5ms);
        latencies.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - pressed).count());
        EXPECT_TRUE(shown) << typed;
        EXPECT_LT(latencies.back(), 1000.0 * time_limit_factor)
            << "letter " << typed.size() << " waited for the printer";
        std::this_thread::sleep_until(pressed + c.between_letters);
    }
    const auto typing_ended = SteadyClock::now();
    std::this_thread::sleep_until(frozen + c.freeze);
    cups.resume();
    std::cout << "key to text seen (ms, polled):";
    for (const double latency : latencies) {
        std::cout << " " << latency;
    }
    std::cout << "; " << typed.size() << " letters typed, the last "
              << std::chrono::duration<double>(typing_ended - frozen).count() << " s into the freeze\n";
    if (c.every_letter_in_the_freeze) {
        EXPECT_LT(typing_ended, frozen + c.freeze) << "the letters were not all typed while the server was frozen";
    }

    const std::vector<CapturedJob> captured = cups.wait_for_captures(1, host->patient(20s));
    ASSERT_EQ(captured.size(), 1U) << "the page was not printed after the thaw";
    EXPECT_EQ(cups.wait_for_captures(2, 3s).size(), 1U) << "the page was printed twice";
    ASSERT_TRUE(request_window_close(host->server.display(), host->window));
    EXPECT_EQ(host->program->wait_for_exit(host->patient(10s)), std::optional<int>(0));
    EXPECT_EQ(host->program->standard_error().find("not printed"), std::string::npos)
        << host->program->standard_error();
}
