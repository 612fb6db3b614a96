/*
 * Runs the Windows build under Wine for tests and reads back what it prints. Paths come from one
 * build directory, and commands go through its wine-run script. A WinePrefix picks the prefix
 * through process-wide environment variables, so its construction and destruction must not overlap
 * with another's. WineHost puts the script before the program's command; for printing it takes a
 * private prefix first, then points Wine at the test's CUPS server, and later turns the captured
 * job into an image and the image into rows of text.
 */
#include "wine.h"

#include "reading_support.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr const char* prefix_variable = "CALIBRO_WINE_PREFIX";

} // namespace

std::string windows_build_directory()
{
    // A variable that is set but empty counts as unset, so the path never collapses to
    // "/calibro.exe".
    const char* other = std::getenv("CALIBRO_WINDOWS_BUILD");
    return other != nullptr && *other != '\0' ? other : CALIBRO_SOURCE_DIR "/build-windows";
}

std::string windows_program()
{
    return windows_build_directory() + "/calibro.exe";
}

std::string windows_installer()
{
    return windows_build_directory() + "/calibro-" CALIBRO_EXPECTED_VERSION "-x64.msi";
}

std::string wine_run_script()
{
    return windows_build_directory() + "/wine-run";
}

::testing::AssertionResult windows_build_present()
{
    for (const std::string& file : { windows_program(), wine_run_script() }) {
        if (!std::filesystem::exists(file)) {
            return ::testing::AssertionFailure()
                << file << " is missing: make the Windows build with scripts/build-windows";
        }
    }
    return ::testing::AssertionSuccess();
}

namespace {

// What a command said, for a failure's message.
std::string told(const CommandOutput& result)
{
    std::string text = result.timed_out ? " (timed out)" : " (status " + std::to_string(result.status) + ")";
    return text + ":\n" + result.output + result.errors;
}

} // namespace

WinePrefix::WinePrefix(Kind kind)
    : kind_(kind)
{
    // The shared prefix is never stopped or deleted here; the variable is cleared so that a value
    // left in the environment cannot redirect the commands that follow.
    if (kind_ == shared) {
        path_ = windows_build_directory() + "/wine-prefix";
        unsetenv(prefix_variable);
        return;
    }
    std::filesystem::create_directories(test_output_directory());
    std::string pattern = test_output_directory() + "/wine-prefix-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, hence the mutable buffer. On failure
    // path_ stays empty, which tells the destructor there is nothing to stop or remove.
    if (mkdtemp(pattern.data()) == nullptr) {
        ready_ = ::testing::AssertionFailure() << "cannot make a directory like " << pattern;
        return;
    }
    path_ = pattern;
    setenv(prefix_variable, path_.c_str(), 1);
    // Made now, so that no test times its first program start with it.
    const CommandOutput made = run_on_display("", { wine_run_script(), "--prepare" }, std::chrono::minutes(3));
    // path_ is already set here, so the destructor still cleans up a prefix that was only partly
    // made.
    if (made.status != 0) {
        ready_ = ::testing::AssertionFailure() << "the Wine prefix " << path_ << " was not made" << told(made);
    }
}

WinePrefix::~WinePrefix()
{
    if (kind_ == shared || path_.empty()) {
        return;
    }
    // The prefix's server and the programs it still runs end with it, and
    // the server has gone before the directory does: Wine finds a prefix's
    // server by the directory's device and inode, which the next test's new
    // prefix may be given, and a server still ending there would serve the
    // new prefix with the old one's deleted files.
    setenv("WINEPREFIX", path_.c_str(), 1);
    static_cast<void>(run_on_display("", { "wineserver", "-k" }, std::chrono::seconds(20)));
    // The result of "-k" is dropped because this wait decides: status 0 means the server has ended
    // and the directory may go.
    const CommandOutput ended = run_on_display("", { "wineserver", "-w" }, std::chrono::seconds(30));
    unsetenv("WINEPREFIX");
    unsetenv(prefix_variable);
    if (ended.status != 0) {
        // Left in place for a look, so that no later prefix can meet its server.
        ADD_FAILURE() << "the Wine server of " << path_ << " did not end" << told(ended);
        return;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> wine_command(const std::vector<std::string>& words)
{
    std::vector<std::string> command = { wine_run_script() };
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

CommandOutput run_under_wine(
    const std::string& display, const std::vector<std::string>& words, std::chrono::milliseconds timeout)
{
    return run_on_display(display, wine_command(words), timeout);
}

std::string without_carriage_returns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

std::vector<std::string> rows_on_sheet(const RgbImage& sheet, int left, int top, int width, int height, int rows)
{
    ScreenImage page;
    page.width = 640;
    page.height = 960;
    page.font = 16;
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            // Samples the middle of each page pixel's share of the sheet. With left 75 and width
            // 2329, x = 0 gives 75 + 2329 / 1280 = 76 and x = 639 gives 75 + 2327 = 2402, still
            // inside the area.
            const int sheet_x = left + (2 * x + 1) * width / (2 * page.width);
            const int sheet_y = top + (2 * y + 1) * height / (2 * page.height);
            const std::uint32_t colour = sheet.pixels[static_cast<std::size_t>(sheet_y) * sheet.width + sheet_x];
            // Anything short of pure white becomes ink, so grey edges of rendered glyphs count
            // too; 15 is the background value handed to row_text below.
            page.pixels.push_back((colour & 0xFFFFFF) == 0xFFFFFF ? 15 : 0);
        }
    }
    std::vector<std::string> texts;
    for (int row = 1; row <= rows; ++row) {
        texts.push_back(trimmed(row_text(page, row, 15)));
    }
    return texts;
}

WineHost::WineHost(ScreenSize screen)
    : ProgramHost(screen)
{
    program_command = { wine_run_script(), windows_program() };
    keys_through_focus = true;
}

WineHost::~WineHost()
{
    // The program ends before its prefix's server is stopped.
    program.reset();
    unsetenv("CUPS_SERVER");
}

std::vector<std::string> WineHost::pending_report_command() const
{
    return { wine_run_script(), windows_build_directory() + "/tests/calibro_pending_report.exe" };
}

std::string WineHost::own_standard_error(const std::string& errors) const
{
    std::string own;
    std::size_t start = 0;
    while (start < errors.size()) {
        // Without a final newline find gives npos, and the minimum turns that into the text's end:
        // "ab\ncd" is cut at 3, then at 5. The loop's condition keeps size() - 1 from wrapping on
        // empty text.
        const std::size_t end = std::min(errors.find('\n', start), errors.size() - 1) + 1;
        const std::string line = errors.substr(start, end - start);
        const bool toolkit_start = (line.starts_with("freeglut (") && line.find("CreateDC failed") != std::string::npos)
            || line.starts_with("This is quite likely caused by a bad '-display' parameter");
        if (!toolkit_start) {
            own += line;
        }
        start = end;
    }
    return own;
}

std::string WineHost::folder_for_program(const std::filesystem::path& folder) const
{
    // Wine's Z: drive is the Unix root, so "/tmp/a" becomes "Z:\tmp\a".
    std::string windows_folder = "Z:" + folder.string();
    std::replace(windows_folder.begin(), windows_folder.end(), '/', '\\');
    return windows_folder;
}

void WineHost::print_on(const CupsServer& cups)
{
    // The old prefix must go first: its destructor unsets the variable that the new one's
    // constructor sets, and plain assignment would run them the other way round.
    prefix_.reset();
    prefix_ = std::make_unique<WinePrefix>(WinePrefix::private_to_test);
    ASSERT_TRUE(prefix_->ready());
    // Wine's spooler finds the queues of the server CUPS_SERVER names.
    setenv("CUPS_SERVER", cups.socket_path().c_str(), 1);
}

// Returns through `rows` because ASSERT_ macros need a void function; after a fatal failure `rows`
// is left as it was.
void WineHost::read_printed_rows(const CupsServer& cups, int count, std::vector<std::string>& rows)
{
    using namespace std::chrono_literals;
    const std::vector<CapturedJob> jobs = cups.wait_for_captures(1, scaled(10s));
    ASSERT_EQ(jobs.size(), 1U);
    EXPECT_EQ(jobs[0].title, "Document");
    EXPECT_TRUE(cups.wait_for_captures(2, 1s).size() == 1U) << "more than one job";
    static std::atomic<int> sheets { 0 };
    // The process id and the counter keep sheets apart between test processes and within one.
    const std::string rendered
        = test_output_directory() + "/wine-sheet-" + std::to_string(getpid()) + "-" + std::to_string(sheets++) + ".png";
    const CommandOutput gs = run_on_display("",
        { "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r300", "-o", rendered,
            jobs[0].document.string() },
        60s);
    ASSERT_EQ(gs.status, 0) << gs.errors;
    RgbImage sheet;
    ASSERT_TRUE(read_png(rendered, sheet));
    // Wine's generic printer: A4 at 300 dpi, the printable area 2329 × 3358
    // device pixels from (75, 75).
    ASSERT_GE(sheet.width, 75 + 2329);
    ASSERT_GE(sheet.height, 75 + 3358);
    rows = rows_on_sheet(sheet, 75, 75, 2329, 3358, count);
}

const HostMaker under_wine { "Wine", [] { return std::unique_ptr<ProgramHost>(std::make_unique<WineHost>()); } };
