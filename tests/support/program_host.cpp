#include "program_host.h"

#include "pwg_sheet.h"
#include "reading_support.h"

#include <unistd.h>

using namespace std::chrono_literals;

void ProgramHost::start(const std::vector<std::string>& arguments)
{
    ASSERT_TRUE(server.running()) << server.failure();
    std::vector<std::string> words(program_command.begin() + 1, program_command.end());
    words.insert(words.end(), arguments.begin(), arguments.end());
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

void ProgramHost::press(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        ASSERT_TRUE(send_key(key)) << key;
    }
}

bool ProgramHost::send_key(const std::string& key)
{
    return keys_through_focus ? type_into_focused_window(server.display(), window, { key })
                              : press_keys(server.display(), window, { key });
}

::testing::AssertionResult ProgramHost::shows(const std::string& name)
{
    return window_shows(server.display(), window, name);
}

::testing::AssertionResult ProgramHost::shows(const std::string& name, std::chrono::milliseconds limit)
{
    return window_shows(server.display(), window, name, limit);
}

void ProgramHost::reach_title()
{
    ASSERT_TRUE(shows("e2e_animation_end"));
    press({ "space" });
    ASSERT_TRUE(shows("e2e_title"));
}

void ProgramHost::go_from_title_to_count_screen()
{
    press({ "space" });
    ASSERT_TRUE(shows("e2e_name"));
    press({ "m", "a", "r", "i", "o", "Return" });
    ASSERT_TRUE(shows("e2e_name_confirm"));
    press({ "s" });
    ASSERT_TRUE(shows("e2e_count"));
}

void ProgramHost::reach_count_screen()
{
    ASSERT_NO_FATAL_FAILURE(reach_title());
    ASSERT_NO_FATAL_FAILURE(go_from_title_to_count_screen());
}

void ProgramHost::answer_ten_readings()
{
    press({ "s" });
    // A key ends each of the caliper's two pauses, the answer is "1",
    // confirmed, and a key follows the verdict.
    for (int reading = 1; reading <= 10; ++reading) {
        press({ "space", "space" });
        ASSERT_TRUE(wait_until([&] { return has_text("INSERIRE RISPOSTA"); }, scaled(10s)))
            << "reading " << reading << ":\n"
            << rows_as_text(rows());
        press({ "1", "Return", "s" });
        ASSERT_TRUE(wait_until([&] { return has_text("RISPOSTA ESATTA") || has_text("RISPOSTA ERRATA"); }, scaled(10s)))
            << "no verdict for reading " << reading;
        press({ "space" });
        ASSERT_TRUE(wait_until([&] { return !has_text("INSERIRE RISPOSTA"); }, scaled(10s)))
            << "reading " << reading << " stays:\n"
            << rows_as_text(rows());
    }
    ASSERT_TRUE(wait_until([&] { return has_text("STAMPARE I RISULTATI?"); }, scaled(10s))) << rows_as_text(rows());
}

void ProgramHost::play_ten_readings_to_the_print_question()
{
    ASSERT_NO_FATAL_FAILURE(reach_count_screen());
    ASSERT_NO_FATAL_FAILURE(answer_ten_readings());
}

void ProgramHost::ask_exit_question_at_title()
{
    ASSERT_NO_FATAL_FAILURE(reach_title());
    press({ "F1" });
    ASSERT_TRUE(shows("e2e_exit_question"));
}

void ProgramHost::answer_yes_and_end_with_one_more_key()
{
    press({ "s" });
    ASSERT_TRUE(shows("e2e_press_any_key"));
    EXPECT_FALSE(program->wait_for_exit(300ms)) << "ended before the last key";
    press({ "x" });
    EXPECT_EQ(program->wait_for_exit(scaled(10s)), std::optional<int>(0));
}

LinuxHost::LinuxHost(ScreenSize screen)
    : ProgramHost(screen)
{
    program_command = { CALIBRO_PROGRAM };
}

std::vector<std::string> LinuxHost::pending_report_command() const
{
    return { CALIBRO_PENDING_REPORT_PROGRAM };
}

std::optional<std::string> LinuxHost::computer_name() const
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) {
        return std::nullopt;
    }
    const std::string name = host;
    return name.substr(0, name.find('.'));
}

void LinuxHost::print_on(const CupsServer& cups)
{
    // The program inherits the environment that points libcups at the private server.
    client_ = std::make_unique<CupsClientEnvironment>(cups.socket_path(), home_.path());
}

void LinuxHost::read_printed_rows(const CupsServer& cups, int count, std::vector<std::string>& rows)
{
    const std::optional<PwgSheet> sheet = the_one_printed_sheet(cups);
    ASSERT_TRUE(sheet);
    // A4 at 300 dpi inside a 50-pixel border, as a raw queue gets it.
    ASSERT_EQ(sheet->header.cupsWidth, 2480U);
    ASSERT_EQ(sheet->header.cupsHeight, 3507U);
    const RgbImage paper = page_from_sheet(*sheet, { 50, 50, 2380, 3407 }, 640, 960);
    ScreenImage page;
    page.width = 640;
    page.height = 960;
    page.font = 16;
    for (const std::uint32_t colour : paper.pixels) {
        page.pixels.push_back((colour & 0xFFFFFF) == 0xFFFFFF ? 15 : 0);
    }
    rows.clear();
    for (int row = 1; row <= count; ++row) {
        rows.push_back(trimmed(row_text(page, row, 15)));
    }
}

const HostMaker on_linux { "Linux", [] { return std::unique_ptr<ProgramHost>(std::make_unique<LinuxHost>()); } };
