// A name typed on an Italian keyboard into the Windows program under Wine:
// the keyboard's ò and è keys (é is Shift with è), and ë, an emoji and a
// kanji, which the layout lacks and xdotool types on a spare key. Each
// accented letter shows on the name form and the statistics and prints with
// its own code page 437 glyph, as on Linux; what that code page lacks is
// not typed.

#include "cups_server.h"
#include "reading_support.h"
#include "running_program.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

class WineTypedLetters : public ProgramWindowTest {
protected:
    WineTypedLetters()
    {
        program_command = { wine_run_script(), windows_program() };
        keys_through_focus = true;
    }

    void SetUp() override
    {
        ASSERT_TRUE(windows_build_present());
        ASSERT_TRUE(prefix.ready());
        ASSERT_TRUE(cups.add_default_queue("capture")) << cups.failure();
        // Wine's spooler finds the queues of the server CUPS_SERVER names.
        setenv("CUPS_SERVER", cups.socket_path().c_str(), 1);
        // Wine reads the layout from the X server as it starts.
        const CommandOutput layout = run_on_display(server.display(), { "setxkbmap", "-layout", "it" });
        ASSERT_EQ(layout.status, 0) << layout.errors;
    }
    void TearDown() override
    {
        ProgramWindowTest::TearDown();
        unsetenv("CUPS_SERVER");
    }

    CupsServer cups;
    WinePrefix prefix { WinePrefix::private_to_test };
};

TEST_F(WineTypedLetters, AccentedLettersShowAndPrintAsTyped)
{
    // Niccolò Zoë José, as the code page's bytes: ò 0x95, ë 0x89, é 0x82.
    const std::string name = "NICCOL\x95 ZO\x89 JOS\x82";
    ASSERT_NO_FATAL_FAILURE(start_program());
    ASSERT_NO_FATAL_FAILURE(reach_title());
    press({ "space" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_name"));
    press({ "N", "i", "c", "c", "o", "l", "ograve", "U1F600", "space", "Z", "o", "ediaeresis", "U6F22", "space", "J",
        "o", "s", "eacute", "Return" });
    std::vector<std::string> rows;
    EXPECT_TRUE(wait_until([&] {
        rows = window_rows(server.display(), window);
        return rows.size() == 25 && rows[5].starts_with(" CONFERMI ? [S/N]");
    })) << rows_as_text(rows);
    ASSERT_EQ(rows.size(), 25U);
    EXPECT_EQ(trimmed(rows[4]), "  NOME ALUNNO:" + name);
    press({ "s" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_count"));
    ASSERT_NO_FATAL_FAILURE(answer_ten_readings());
    EXPECT_TRUE(window_has_text(server.display(), window, "NOME:" + name))
        << rows_as_text(window_rows(server.display(), window));

    press({ "s" });
    ASSERT_TRUE(request_window_close(server.display(), window));
    EXPECT_EQ(program->wait_for_exit(scaled(20s)), std::optional<int>(0));
    const std::vector<CapturedJob> jobs = cups.wait_for_captures(1, scaled(10s));
    ASSERT_EQ(jobs.size(), 1U);
    const std::string rendered = test_output_directory() + "/typed-letters-sheet.png";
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
    const std::vector<std::string> printed = rows_on_sheet(sheet, 75, 75, 2329, 3358, 4);
    EXPECT_EQ(printed[3], std::string(26, ' ') + "NOME:" + name);
}

} // namespace
