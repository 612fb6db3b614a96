#pragma once
// The Windows program under Wine, for tests on Linux: where the Windows
// build is, and Wine prefixes to run it in. Every Wine command goes through
// the build's wine-run script, which makes a prefix on first use and keeps
// Wine quiet and away from the user's desktop menus.

#include "program_host.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The Windows build folder: CALIBRO_WINDOWS_BUILD, else build-windows in
// the source tree (what scripts/build-windows makes).
[[nodiscard]] std::string windows_build_directory();
[[nodiscard]] std::string windows_program(); // calibro.exe there
[[nodiscard]] std::string windows_installer(); // calibro-VERSION-x64.msi there
[[nodiscard]] std::string wine_run_script(); // wine-run there

// Whether the Windows build has been made; the message says how to make it.
[[nodiscard]] ::testing::AssertionResult windows_build_present();

// A Wine prefix for one test. The shared one is the build's own
// (windows build/wine-prefix), which running the program leaves as it was;
// a private one is made fresh (about 15 s) for a test that changes the
// prefix (installing, printers) and removed, its Wine server stopped, at
// the end.
// Either way the test's wine-run commands use it while the object lives
// (it sets CALIBRO_WINE_PREFIX in the test's environment). A test asserts
// ready() before it uses a private prefix: a prefix that could not be made
// fails the test there, with what Wine said.
class WinePrefix {
public:
    enum Kind { shared, private_to_test };
    explicit WinePrefix(Kind kind = shared);
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    [[nodiscard]] const ::testing::AssertionResult& ready() const { return ready_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    // A path inside the prefix's C: drive ("Program Files/Calibro" ...).
    [[nodiscard]] std::string drive_c(const std::string& inside) const { return path_ + "/drive_c/" + inside; }

private:
    Kind kind_;
    std::string path_;
    ::testing::AssertionResult ready_ = ::testing::AssertionSuccess();
};

// {wine-run, words...}: a Windows program (or one of Wine's own, such as
// msiexec) in the current prefix.
[[nodiscard]] std::vector<std::string> wine_command(const std::vector<std::string>& words);

// Runs a Windows program in the current prefix on `display` (none when
// empty) and waits for it; standard output and error as it wrote them.
[[nodiscard]] CommandOutput run_under_wine(const std::string& display, const std::vector<std::string>& words,
    std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Wine writes Windows line ends; the Linux texts have bare line feeds.
[[nodiscard]] std::string without_carriage_returns(std::string text);

// The printer page's first `rows` rows of text (read with the printer's
// 8 × 16 glyphs, trailing spaces removed) on a sheet rendered at 300 dpi,
// the page stretched over the printable area that starts at (left, top).
[[nodiscard]] std::vector<std::string> rows_on_sheet(
    const RgbImage& sheet, int left, int top, int width, int height, int rows);

// The Windows program under Wine in the build's own prefix, or, once it
// prints, in a prefix of its own: Wine's spooler registers the print
// server's queues in the prefix it runs in.
class WineHost : public ProgramHost {
public:
    explicit WineHost(ScreenSize screen = {});
    ~WineHost() override;

    [[nodiscard]] ::testing::AssertionResult ready() const override { return windows_build_present(); }
    // Each of Wine's answers goes through its server and the emulated system's own layers.
    [[nodiscard]] std::chrono::milliseconds patient(std::chrono::milliseconds limit) const override
    {
        return 3 * scaled(limit);
    }
    [[nodiscard]] std::vector<std::string> pending_report_command() const override;
    [[nodiscard]] std::string pending_report_name() const override { return "calibro_pending_report.exe"; }
    // freeglut's start writes two lines under Wine, where its CreateDC of
    // the display fails.
    [[nodiscard]] std::string own_standard_error(const std::string& errors) const override;
    // Wine's drive Z: is the Linux file system's root.
    [[nodiscard]] std::string folder_for_program(const std::filesystem::path& folder) const override;
    void print_on(const CupsServer& cups) override;
    void read_printed_rows(const CupsServer& cups, int count, std::vector<std::string>& rows) override;

private:
    std::unique_ptr<WinePrefix> prefix_ = std::make_unique<WinePrefix>();
};

extern const HostMaker under_wine;
