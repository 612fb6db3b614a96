#pragma once
// The built program running on a test's private X server, and the waits a
// real-window test needs: for the window, for a picture, for the exit.

#include "xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The program the real-window tests run: the build's own, unless
// CALIBRO_TEST_PROGRAM names another build of it (a previous release, to
// take reference pictures from or to see a test fail where it should).
[[nodiscard]] std::string program_under_test();

class RunningProgram {
public:
    // Starts `program` with `arguments`, DISPLAY set to `display` (unset
    // when it is empty) and software OpenGL; its standard output and error
    // go to two files in the test output directory.
    explicit RunningProgram(const std::string& display, const std::string& program = program_under_test(),
        const std::vector<std::string>& arguments = {});
    // Kills the program if it is still running.
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    [[nodiscard]] bool started() const { return process_ > 0; }
    [[nodiscard]] pid_t process() const { return process_; }
    // The exit status once the process has ended within `limit`; nothing
    // when it is still running then (or was killed by a signal).
    [[nodiscard]] std::optional<int> wait_for_exit(std::chrono::milliseconds limit);
    [[nodiscard]] bool running();
    // What the program has written so far.
    [[nodiscard]] std::string standard_output() const;
    [[nodiscard]] std::string standard_error() const;

private:
    std::string output_file_;
    std::string error_file_;
    pid_t process_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// Whether the image equals the reference image `name`, quietly.
[[nodiscard]] bool equals_reference(const RgbImage& image, const std::string& name);

// Waits until the window's capture equals the reference image `name`, then
// checks it once more with the reference comparison, which writes the
// actual and difference images when it fails.
[[nodiscard]] ::testing::AssertionResult window_shows(const std::string& display, WindowId window,
    const std::string& name, std::chrono::milliseconds limit = scaled(std::chrono::seconds(10)));
// The same for text rows first_row..last_row (of 14 pixels) of the window
// and of the reference, for a reference drawn without the screen's other
// rows (a header, a prompt). A mismatch writes those rows of the window as
// NAME-ACTUAL.png.
[[nodiscard]] ::testing::AssertionResult window_shows(const std::string& display, WindowId window,
    const std::string& name, int first_row, int last_row,
    std::chrono::milliseconds limit = scaled(std::chrono::seconds(10)));

// The window's picture once it has stood still for `quiet` (the same
// capture from first to last), waiting up to `limit`; nothing when it kept
// changing or could not be captured.
[[nodiscard]] std::optional<RgbImage> settled_capture(const std::string& display, WindowId window,
    std::chrono::milliseconds quiet = std::chrono::seconds(1),
    std::chrono::milliseconds limit = scaled(std::chrono::seconds(20)));

// Waits until the window's inside has the given size.
[[nodiscard]] bool window_has_size(
    const std::string& display, WindowId window, int width, int height, std::chrono::milliseconds limit);

// Position 3 of the Alt+Enter cycle (aspect kept) on a 1280 × 1024 screen:
// the 640 × 350 frame doubled to 1280 × 700 in rows 162 to 861, black bars
// above and below.
[[nodiscard]] ::testing::AssertionResult shows_doubled_between_bars(const RgbImage& captured, const RgbImage& frame);

// The rows of text on the window's 80 × 25 cells of 8 × 14 pixels, read
// from their glyphs (any pixel that is not black is ink); nothing when the
// window cannot be read at 640 × 350.
[[nodiscard]] std::vector<std::string> window_rows(const std::string& display, WindowId window);
// Whether some row of the window holds `text`.
[[nodiscard]] bool window_has_text(const std::string& display, WindowId window, const std::string& text);
// Rows as lines without their trailing spaces, for a failure's message.
[[nodiscard]] std::string rows_as_text(const std::vector<std::string>& rows);

// A test with the program in its window on a private X server.
class ProgramWindowTest : public ::testing::Test {
protected:
    explicit ProgramWindowTest(ScreenSize screen = {})
        : server(screen)
    {
    }

    // The program and the words before its arguments: this build's program,
    // or Wine and the Windows program in a Wine test.
    std::vector<std::string> program_command { CALIBRO_PROGRAM };
    // Keys typed as real key events into the focused window (XTEST), which
    // is how Wine takes them, rather than sent to the window.
    bool keys_through_focus = false;

    // Starts the program and waits for its window, then moves the window to
    // the screen's corner: with no window manager the toolkit's default place
    // is (-1, -1), a pixel off the screen, and a window not wholly on the
    // screen cannot be captured.
    void start_program(const std::vector<std::string>& arguments = {});
    // Ends the program before anything else the test set up goes away.
    void TearDown() override { program.reset(); }

    // Presses keys one after another, as a person would.
    void press(const std::vector<std::string>& keys);
    // From the animation's prompt to the title.
    void reach_title();
    // Types the keys that lead from the animation's prompt to the count screen.
    void reach_count_screen();
    // From the animation's prompt through the name "mario" and ten readings,
    // each answered "1", to the print question.
    void play_ten_readings_to_the_print_question();
    // From the animation's prompt to the title, then F1: the exit question.
    void ask_exit_question_at_title();
    // From the count screen, "S" and ten readings (each answered "1") to the
    // print question under the statistics.
    void answer_ten_readings();
    // "S" to the exit question: the program waits for one more key, then
    // ends with status 0.
    void answer_yes_and_end_with_one_more_key();

    XvfbServer server;
    std::unique_ptr<RunningProgram> program;
    WindowId window = 0;
};
