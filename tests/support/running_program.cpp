/*
 * Runs the program as a process of its own on an X display and judges it from outside, by its
 * window's pixels, its output files and its exit status. Window checks capture again and again
 * until the picture is right or a limit passes, so a test need not know how long drawing takes. In
 * the fixture, start_program comes first, since it sets the process and the window that the other
 * steps use; those steps then wait for a known screen before they send the next keys. Where random
 * measures make the picture vary, the screen is recognised by its text.
 */
#include "running_program.h"

#include "reading_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The two variables are left out of the copy and added afresh, so an inherited value cannot stand
// beside the new one. An empty display leaves DISPLAY unset. The last variable makes Mesa render
// in software, whatever graphics card the machine has.
std::vector<std::string> program_environment(const std::string& display)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "LIBGL_ALWAYS_SOFTWARE=", 22) != 0) {
            variables.emplace_back(*entry);
        }
    }
    if (!display.empty()) {
        variables.push_back("DISPLAY=" + display);
    }
    variables.emplace_back("LIBGL_ALWAYS_SOFTWARE=1");
    return variables;
}

// The size check comes first because the loop indexes both images by the length of `a`. The top
// byte is ignored: 0xFF102030 equals 0x00102030.
bool same_pixels(const RgbImage& a, const RgbImage& b)
{
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        if ((a.pixels[i] & 0xFFFFFFU) != (b.pixels[i] & 0xFFFFFFU)) {
            return false;
        }
    }
    return true;
}

// A file that cannot be opened reads as an empty text.
std::string file_text(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

} // namespace

std::string program_under_test()
{
    // A variable that is set but empty counts as unset.
    const char* other = std::getenv("CALIBRO_TEST_PROGRAM");
    return other != nullptr && *other != '\0' ? other : CALIBRO_PROGRAM;
}

RunningProgram::RunningProgram(
    const std::string& display, const std::string& program_path, const std::vector<std::string>& arguments)
{
    // The process number keeps test programs running side by side apart, and the counter keeps
    // apart the programs started by one of them.
    static std::atomic<int> counter { 0 };
    const std::string log
        = test_output_directory() + "/calibro-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    output_file_ = log + ".out";
    error_file_ = log + ".err";
    std::vector<std::string> environment = program_environment(display);
    // posix_spawn takes arrays of pointers ended by a null. These point into the strings of
    // `environment` and `words`, so neither vector may change or go away before the spawn.
    std::vector<char*> variables;
    for (std::string& variable : environment) {
        variables.push_back(variable.data());
    }
    variables.push_back(nullptr);
    std::vector<std::string> words = { program_path };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argument_pointers;
    for (std::string& word : words) {
        argument_pointers.push_back(word.data());
    }
    argument_pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files, unlike pipes, cannot fill up and block the program when nobody reads them, and they
    // can still be read after it has ended.
    posix_spawn_file_actions_addopen(&actions, 1, output_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn returns an error number rather than -1. The -1 stored here marks a program that
    // never started, and the `process_ > 0` checks matter: kill(-1, ...) would signal every
    // process the user may signal.
    if (posix_spawn(&process_, words[0].c_str(), &actions, nullptr, argument_pointers.data(), variables.data()) != 0) {
        process_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

RunningProgram::~RunningProgram()
{
    // Once ended_ is set the process has been reaped and its number may belong to another, so it
    // must not be signalled. The waitpid after the kill leaves no zombie.
    if (process_ > 0 && !ended_) {
        kill(process_, SIGKILL);
        waitpid(process_, nullptr, 0);
    }
}

// Polls each millisecond. The deadline is tested after waitpid, so a limit of zero still looks
// once. There is no value when the program is still running, never started or was ended by a
// signal; a status once collected is kept and returned again by later calls.
std::optional<int> RunningProgram::wait_for_exit(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (process_ > 0 && !ended_) {
        int status = 0;
        if (waitpid(process_, &status, WNOHANG) == process_) {
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (WIFSIGNALED(status)) {
                // Said here, for the failure's log: the caller sees only that
                // there is no status.
                std::fprintf(stderr, "the program (process %d) was ended by signal %d (%s)\n",
                    static_cast<int>(process_), WTERMSIG(status), strsignal(WTERMSIG(status)));
            }
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ended_ || status_ < 0) {
        return std::nullopt;
    }
    return status_;
}

bool RunningProgram::running()
{
    // The order matters: wait_for_exit collects an end that has just happened and sets ended_. The
    // last test is for a death by signal, which gives no status either.
    return process_ > 0 && !wait_for_exit(std::chrono::milliseconds(0)) && !ended_;
}

std::string RunningProgram::standard_output() const
{
    return file_text(output_file_);
}

std::string RunningProgram::standard_error() const
{
    return file_text(error_file_);
}

bool equals_reference(const RgbImage& image, const std::string& name)
{
    RgbImage expected;
    // Compares once, without waiting; a missing reference counts as a difference.
    return read_png(std::string(CALIBRO_GOLDEN_DIR) + "/" + name + ".png", expected) && same_pixels(image, expected);
}

::testing::AssertionResult window_shows(
    const std::string& display, WindowId window, const std::string& name, std::chrono::milliseconds limit)
{
    RgbImage expected;
    // Without a reference the wait runs to its limit, and matches_golden then gets the picture the
    // window shows at the end.
    const bool have_reference = read_png(std::string(CALIBRO_GOLDEN_DIR) + "/" + name + ".png", expected);
    std::optional<RgbImage> captured;
    (void)wait_until(
        [&] {
            captured = capture_window(display, window);
            return have_reference && captured && same_pixels(*captured, expected);
        },
        limit);
    if (!captured) {
        return ::testing::AssertionFailure() << "the window cannot be captured";
    }
    return matches_golden(name, *captured);
}

::testing::AssertionResult window_shows(const std::string& display, WindowId window, const std::string& name,
    int first_row, int last_row, std::chrono::milliseconds limit)
{
    RgbImage reference;
    if (!read_png(std::string(CALIBRO_GOLDEN_DIR) + "/" + name + ".png", reference) || reference.width != 640
        || reference.height != 350) {
        return ::testing::AssertionFailure() << "no 640x350 reference image " << name;
    }
    const RgbImage expected = crop_rows(reference, first_row, last_row);
    std::optional<RgbImage> shown;
    const bool same = wait_until(
        [&] {
            const std::optional<RgbImage> captured = capture_window(display, window);
            if (!captured || captured->width != 640 || captured->height != 350) {
                return false;
            }
            // Keeps the last rows captured at the right size, for the report; a later failed
            // capture does not clear them.
            shown = crop_rows(*captured, first_row, last_row);
            return same_pixels(*shown, expected);
        },
        limit);
    if (same) {
        return ::testing::AssertionSuccess();
    }
    if (!shown) {
        return ::testing::AssertionFailure() << "the window cannot be captured at 640x350";
    }
    const std::string actual_path = test_output_directory() + "/" + name + "-ACTUAL.png";
    (void)write_png(actual_path, *shown);
    // Turns the index in the cropped rows into window coordinates: with first_row 3, i = 1290 is x
    // = 10 and y = 28 + 2 = 30.
    for (std::size_t i = 0; i < shown->pixels.size(); ++i) {
        if ((shown->pixels[i] & 0xFFFFFFU) != (expected.pixels[i] & 0xFFFFFFU)) {
            return ::testing::AssertionFailure()
                << name << ", rows " << first_row << " to " << last_row << ": first difference at x=" << i % 640
                << ", y=" << (first_row - 1) * 14 + static_cast<int>(i / 640) << "; the rows shown are in "
                << actual_path;
        }
    }
    return ::testing::AssertionFailure() << name << ": the rows differ";
}

std::optional<RgbImage> settled_capture(
    const std::string& display, WindowId window, std::chrono::milliseconds quiet, std::chrono::milliseconds limit)
{
    std::optional<RgbImage> last = capture_window(display, window);
    auto still_since = std::chrono::steady_clock::now();
    const bool settled = wait_until(
        [&] {
            std::optional<RgbImage> now = capture_window(display, window);
            // A change or a failed capture starts the quiet time again. A failure also empties
            // `last`, so two failures in a row never pass for a still picture. A change undone
            // between two captures goes unseen.
            if (!now || !last || !same_pixels(*now, *last)) {
                last = std::move(now);
                still_since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - still_since >= quiet;
        },
        limit, std::chrono::milliseconds(50));
    return settled ? last : std::nullopt;
}

bool window_has_size(
    const std::string& display, WindowId window, int width, int height, std::chrono::milliseconds limit)
{
    return wait_until(
        [&] {
            const auto geometry = window_geometry(display, window);
            return geometry && geometry->width == width && geometry->height == height;
        },
        limit);
}

void ProgramWindowTest::start_program(const std::vector<std::string>& arguments)
{
    using namespace std::chrono_literals;
    ASSERT_TRUE(server.running()) << server.failure();
    // The first word of program_command is the file to run; its other words go before the test's
    // own arguments.
    std::vector<std::string> words(program_command.begin() + 1, program_command.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
    // A program still held from an earlier start is killed by this assignment, after the new one
    // has been spawned.
    program = std::make_unique<RunningProgram>(server.display(), program_command.front(), words);
    ASSERT_TRUE(program->started());
    const auto found = find_window_by_title(server.display(), "Untitled", scaled(20s));
    ASSERT_TRUE(found) << "no window titled Untitled";
    window = *found;
    const CommandOutput moved
        = run_on_display(server.display(), { "xdotool", "windowmove", std::to_string(window), "0", "0" });
    ASSERT_EQ(moved.status, 0) << moved.errors;
    // The keyboard focus at once: a program that takes real key events only
    // learns of the focus from the server some time after it moves, and a
    // key typed before that is lost. Such a program also keeps the
    // modifiers' state where its server does: under Wine, a modifier whose
    // release the last program never read (it ended on the Alt+F4's F4)
    // stays down for the next one, whose next space is then Alt+Space and
    // lost. A lone press and release of each, which the drill ignores, sets
    // them up again.
    if (keys_through_focus) {
        ASSERT_TRUE(type_into_focused_window(server.display(), window, { "alt", "ctrl", "shift" }));
    }
}

// One call per key, so that a failure names the key. A failed assertion leaves only this method;
// the caller goes on to its next statement unless it checks.
void ProgramWindowTest::press(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        ASSERT_TRUE(keys_through_focus ? type_into_focused_window(server.display(), window, { key })
                                       : press_keys(server.display(), window, { key }))
            << key;
    }
}

void ProgramWindowTest::reach_title()
{
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_animation_end"));
    press({ "space" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_title"));
}

void ProgramWindowTest::reach_count_screen()
{
    // A fatal failure returns only from the method it happens in; the macro makes this one stop
    // too, instead of typing into the wrong screen.
    ASSERT_NO_FATAL_FAILURE(reach_title());
    press({ "space" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_name"));
    press({ "m", "a", "r", "i", "o", "Return" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_name_confirm"));
    press({ "s" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_count"));
}

void ProgramWindowTest::play_ten_readings_to_the_print_question()
{
    ASSERT_NO_FATAL_FAILURE(reach_count_screen());
    ASSERT_NO_FATAL_FAILURE(answer_ten_readings());
}

::testing::AssertionResult shows_doubled_between_bars(const RgbImage& captured, const RgbImage& frame)
{
    if (captured.width != 1280 || captured.height != 1024) {
        return ::testing::AssertionFailure() << "size " << captured.width << "x" << captured.height;
    }
    for (int y = 0; y < captured.height; ++y) {
        for (int x = 0; x < captured.width; ++x) {
            // The 350 rows doubled make 700, and (1024 - 700) / 2 = 162 black rows stand above and
            // below, so the picture covers rows 162 to 861. Window pixel (5, 165) shows frame
            // pixel (2, 1). The frame must be 640 × 350.
            const bool in_picture = y >= 162 && y <= 861;
            const std::uint32_t expected = in_picture
                ? frame.pixels[static_cast<std::size_t>((y - 162) / 2) * 640 + static_cast<std::size_t>(x / 2)]
                : 0U;
            const std::uint32_t actual
                = captured.pixels[static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)];
            if ((actual & 0xFFFFFFU) != (expected & 0xFFFFFFU)) {
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << std::hex << actual;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The rows of text on the window's 80 × 25 cells of 8 × 14 pixels, read
// from their glyphs: any pixel that is not black is ink.
std::vector<std::string> window_rows(const std::string& display, WindowId window)
{
    const std::optional<RgbImage> captured = capture_window(display, window);
    // With any other size the cells would not line up with the glyphs, so no rows are returned.
    if (!captured || captured->width != 640 || captured->height != 350) {
        return {};
    }
    ScreenImage page;
    page.width = 640;
    page.height = 350;
    page.font = 14;
    for (const std::uint32_t colour : captured->pixels) {
        // row_text is called with background 0, so any value but 0 would do for ink.
        page.pixels.push_back((colour & 0xFFFFFF) == 0 ? 0 : 15);
    }
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) {
        rows.push_back(row_text(page, row, 0));
    }
    return rows;
}

// Looks within single rows: a text that runs over two is not found.
bool window_has_text(const std::string& display, WindowId window, const std::string& text)
{
    for (const std::string& row : window_rows(display, window)) {
        if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string rows_as_text(const std::vector<std::string>& rows)
{
    std::string text;
    for (const std::string& row : rows) {
        text += trimmed(row) + "\n";
    }
    return text;
}

void ProgramWindowTest::answer_ten_readings()
{
    using namespace std::chrono_literals;
    // Accepts the count as it stands on the count screen, ten, which the loop must match.
    press({ "s" });
    // A key ends each of the caliper's two pauses, the answer is "1",
    // confirmed, and a key follows the verdict.
    for (int reading = 1; reading <= 10; ++reading) {
        press({ "space", "space" });
        // Typed any earlier, the "1" could be taken as the key that ends a pause.
        ASSERT_TRUE(
            wait_until([&] { return window_has_text(server.display(), window, "INSERIRE RISPOSTA"); }, scaled(10s)))
            << "reading " << reading << ":\n"
            << rows_as_text(window_rows(server.display(), window));
        press({ "1", "Return", "s" });
        // The measure is random, so "1" may be right or wrong and either verdict will do.
        ASSERT_TRUE(wait_until(
            [&] {
                return window_has_text(server.display(), window, "RISPOSTA ESATTA")
                    || window_has_text(server.display(), window, "RISPOSTA ERRATA");
            },
            scaled(10s)))
            << "no verdict for reading " << reading;
        press({ "space" });
        // The prompt must go before the next round, whose wait for the same words would otherwise
        // be met by this reading's screen, with its keys sent too early.
        ASSERT_TRUE(
            wait_until([&] { return !window_has_text(server.display(), window, "INSERIRE RISPOSTA"); }, scaled(10s)))
            << "reading " << reading << " stays:\n"
            << rows_as_text(window_rows(server.display(), window));
    }
    ASSERT_TRUE(
        wait_until([&] { return window_has_text(server.display(), window, "STAMPARE I RISULTATI?"); }, scaled(10s)))
        << rows_as_text(window_rows(server.display(), window));
}

void ProgramWindowTest::ask_exit_question_at_title()
{
    ASSERT_NO_FATAL_FAILURE(reach_title());
    press({ "F1" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_exit_question"));
}

void ProgramWindowTest::answer_yes_and_end_with_one_more_key()
{
    using namespace std::chrono_literals;
    press({ "s" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_press_any_key"));
    // Any exit status, even 0, makes the optional true and fails here. A death by signal gives no
    // value and passes, but then fails the check for status 0 below.
    EXPECT_FALSE(program->wait_for_exit(300ms)) << "ended before the last key";
    press({ "x" });
    EXPECT_EQ(program->wait_for_exit(scaled(10s)), std::optional<int>(0));
}
