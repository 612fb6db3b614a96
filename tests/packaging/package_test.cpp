// The Debian package as a classroom computer gets it: built once with cpack
// from the build tree, its control data and file list read with dpkg-deb,
// then installed with dpkg into an empty root of its own, where the menu
// entry, icons and manual page are checked and the installed program is
// started on a private X server.

#include "golden.h"
#include "running_program.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Any command; the display is irrelevant to the packaging tools.
CommandOutput run(const std::vector<std::string>& command, std::chrono::milliseconds timeout = 120s)
{
    return run_on_display("", command, timeout);
}

// Puts both output streams into the failure message, so that a tool's own complaint shows up in
// the test log.
std::string describe(const CommandOutput& result)
{
    return "status " + std::to_string(result.status) + (result.timed_out ? " (timed out)" : "") + "\n" + result.output
        + result.errors;
}

std::vector<std::string> lines_of(const std::string& text)
{
    // The newlines are dropped and a final one adds no empty line: "x\ny\n" gives x and y, and an
    // empty text gives no lines.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// "a (>= 1), b | c" → {a, b, c}
std::set<std::string> packages_named_in(const std::string& depends)
{
    std::set<std::string> names;
    // A name has to follow the start, a comma or a bar, so versions in brackets are passed over:
    // "libc6 (>= 2.34), libgl1 | libglx0" gives libc6, libgl1 and libglx0. Alternatives thus count
    // as named just like firm dependencies.
    static const std::regex name(R"((?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+))");
    for (auto it = std::sregex_iterator(depends.begin(), depends.end(), name); it != std::sregex_iterator(); ++it) {
        names.insert((*it)[1].str());
    }
    return names;
}

// The sonames a program asks the dynamic linker for.
std::vector<std::string> needed_libraries(const fs::path& program)
{
    // Lists only what the program itself links, not what those libraries need in turn. If objdump
    // fails the list is empty, so a caller must check for that before looping over it.
    std::vector<std::string> needed;
    static const std::regex entry(R"(^\s*NEEDED\s+(\S+))");
    for (const std::string& line : lines_of(run({ "objdump", "-p", program.string() }).output)) {
        std::smatch match;
        if (std::regex_search(line, match, entry)) {
            needed.push_back(match[1].str());
        }
    }
    return needed;
}

// The packages of this system that ship a file named `soname`.
std::set<std::string> packages_shipping(const std::string& soname)
{
    std::set<std::string> owners;
    for (const std::string& line : lines_of(run({ "dpkg-query", "-S", "*/" + soname }).output)) {
        // A line such as "libx11-6:amd64: /usr/lib/..." is cut at its first colon, which drops the
        // architecture and leaves the bare name that Depends uses.
        const auto colon = line.find_first_of(":,");
        if (colon != std::string::npos) {
            owners.insert(line.substr(0, colon));
        }
    }
    return owners;
}

// The keys of each group of a desktop entry file, by group name.
std::map<std::string, std::map<std::string, std::string>> desktop_entry_groups(const fs::path& file)
{
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::string group;
    std::ifstream input(file);
    for (std::string line; std::getline(input, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // Calling back() needs a line that is not empty, which the check above ensures.
        if (line[0] == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        // Only the first equals sign splits, so a value may contain more of them. A language
        // suffix stays in the key, as in "Name[it]", and a repeated key keeps its last value.
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            groups[group][line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return groups;
}

// Splits at white space only and does not interpret quotes, so "calibro --fullscreen" gives two
// words.
std::vector<std::string> words_of(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) {
        words.push_back(word);
    }
    return words;
}

// Builds and installs the package once for the whole suite and shares the paths through static
// members. A failure there is kept as text and reported by SetUp in each test, so none of them
// runs against a package that is missing or half installed.
class PackageTest : public ::testing::Test {
protected:
    // Runs before the first test: cpack writes the .deb into the scratch directory, and dpkg
    // installs it below root_. The force options let an ordinary user install and let dpkg go on
    // without the dependencies.
    static void SetUpTestSuite()
    {
        scratch_ = fs::path(test_output_directory()) / "packaging";
        // Leftovers must go first: the loop below takes any .deb it finds, and an old root would
        // still hold the files of an earlier installation.
        fs::remove_all(scratch_);
        fs::create_directories(scratch_ / "cpack");
        const CommandOutput built
            = run({ "cpack", "--config", CALIBRO_CPACK_CONFIG, "-B", (scratch_ / "cpack").string() });
        for (const auto& entry : fs::directory_iterator(scratch_ / "cpack")) {
            if (entry.path().extension() == ".deb") {
                deb_ = entry.path();
            }
        }
        // The status alone is not enough, since deb_ is also empty if cpack succeeded but wrote
        // its package under another extension. Returning here keeps dpkg from being called without
        // a package.
        if (built.status != 0 || deb_.empty()) {
            setup_failure_ = "cpack made no package: " + describe(built);
            return;
        }
        root_ = scratch_ / "root";
        // dpkg expects its database to exist, so the empty root gets the directories and an empty
        // status file, which stands for a system with no packages.
        fs::create_directories(root_ / "var/lib/dpkg/info");
        fs::create_directories(root_ / "var/lib/dpkg/updates");
        std::ofstream(root_ / "var/lib/dpkg/status").flush();
        // The root is empty, so the libraries it depends on are missing there;
        // the program itself runs against this system's copies.
        const CommandOutput installed = run({ "dpkg", "--root=" + root_.string(), "--force-not-root", "--force-depends",
            "--log=/dev/null", "--install", deb_.string() });
        if (installed.status != 0) {
            setup_failure_ = "dpkg could not install the package into an empty root: " + describe(installed);
        }
    }

    // A fatal failure in SetUp makes the framework skip the test body.
    void SetUp() override
    {
        if (!setup_failure_.empty()) {
            FAIL() << setup_failure_;
        }
    }

    static std::string control_field(const std::string& field)
    {
        std::string value = run({ "dpkg-deb", "--field", deb_.string(), field }).output;
        // Only newlines at the end are removed; those inside stay, because a long description is
        // told by them.
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }

    // The path must be relative. With a leading slash the / operator would discard root_ and name
    // a file of the running system.
    static fs::path installed(const std::string& path) { return root_ / path; }

    static inline fs::path scratch_;
    static inline fs::path deb_;
    static inline fs::path root_;
    // Empty means that both cpack and dpkg succeeded.
    static inline std::string setup_failure_;
};

TEST_F(PackageTest, ControlDataNamesTheDrillForTheEducationSection)
{
    EXPECT_EQ(control_field("Package"), "calibro");
    EXPECT_EQ(control_field("Section"), "education");
    // control_field strips the final newline, so it is put back to match what dpkg prints.
    EXPECT_EQ(control_field("Architecture") + "\n", run({ "dpkg", "--print-architecture" }).output);
    EXPECT_TRUE(std::regex_match(control_field("Maintainer"), std::regex(R"(.+ <[^@ ]+@[^@ ]+>)")))
        << control_field("Maintainer");
    const std::string description = control_field("Description");
    EXPECT_NE(description.find("vernier caliper"), std::string::npos) << description;
    // The first line of the field is the summary; the long description follows on lines of its
    // own.
    EXPECT_NE(description.find('\n'), std::string::npos) << "no long description:\n" << description;
    EXPECT_EQ(deb_.filename().string().rfind("calibro_", 0), 0U) << deb_;
}

TEST_F(PackageTest, ListsTheProgramMenuEntryIconsAndManualPage)
{
    const std::string listing = run({ "dpkg-deb", "--contents", deb_.string() }).output;
    std::set<std::string> files;
    for (const std::string& line : lines_of(listing)) {
        const auto path = line.find("./");
        // The first character of the mode tells the kind of entry: a dash is a regular file, so
        // directories and links are left out.
        if (path != std::string::npos && line[0] == '-') {
            // Drops only the dot, so "./usr/bin/calibro" becomes "/usr/bin/calibro", the form of
            // the expected list.
            files.insert(line.substr(path + 1));
        }
    }
    const std::vector<std::string> expected = {
        "/usr/bin/calibro",
        "/usr/share/applications/calibro.desktop",
        "/usr/share/man/man1/calibro.1.gz",
        "/usr/share/icons/hicolor/16x16/apps/calibro.png",
        "/usr/share/icons/hicolor/32x32/apps/calibro.png",
        "/usr/share/icons/hicolor/48x48/apps/calibro.png",
        "/usr/share/icons/hicolor/64x64/apps/calibro.png",
        "/usr/share/icons/hicolor/128x128/apps/calibro.png",
        "/usr/share/icons/hicolor/256x256/apps/calibro.png",
    };
    for (const std::string& file : expected) {
        EXPECT_TRUE(files.count(file) == 1) << file << " is not in the package:\n" << listing;
    }
    // With every expected file present, equal counts mean that nothing else was packed.
    EXPECT_EQ(files.size(), expected.size()) << listing;
    EXPECT_TRUE(std::regex_search(listing, std::regex(R"(\n-rwxr-xr-x root/root +[0-9]+ [^\n]* \./usr/bin/calibro\n)")))
        << "the program is not an executable owned by root:\n"
        << listing;

    // Asks the database inside the private root, so a calibro installed on the running system has
    // no influence.
    const CommandOutput status = run({ "dpkg-query", "--admindir=" + (root_ / "var/lib/dpkg").string(), "--show",
        "--showformat=${Status}", "calibro" });
    EXPECT_EQ(status.output, "install ok installed") << describe(status);
    EXPECT_TRUE(fs::is_regular_file(installed("usr/bin/calibro")));
}

// Whatever the installed program asks the dynamic linker for must come from
// a package the .deb depends on, so that apt brings it onto a fresh system.
TEST_F(PackageTest, DependsOnThePackageOfEveryLibraryTheProgramNeeds)
{
    const std::string depends = control_field("Depends");
    const std::set<std::string> named = packages_named_in(depends);
    const std::vector<std::string> needed = needed_libraries(installed("usr/bin/calibro"));
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_FALSE(needed.empty()) << "objdump found no NEEDED entries";
    for (const std::string& soname : needed) {
        const std::set<std::string> owners = packages_shipping(soname);
        // Fatal also because the message further down reads the first owner.
        ASSERT_FALSE(owners.empty()) << "no installed package ships " << soname;
        // Several packages can ship the same soname; it is enough that Depends names one of them.
        bool declared = false;
        for (const std::string& owner : owners) {
            declared = declared || named.count(owner) == 1;
        }
        EXPECT_TRUE(declared) << soname << " comes from " << *owners.begin()
                              << ", which Depends does not name: " << depends;
    }
}

TEST_F(PackageTest, DependsOnTheWindowAndPrintingLibraries)
{
    const std::vector<std::string> needed = needed_libraries(installed("usr/bin/calibro"));
    // Compares only the beginning, so "libglut" accepts libglut.so.3 as well as any other version.
    const auto needs = [&](const std::string& prefix) {
        for (const std::string& soname : needed) {
            if (soname.rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    // Checked first, because the Depends names below say little about a program that was built
    // without these libraries.
    ASSERT_TRUE(needs("libglut") && needs("libX11") && needs("libcups"))
        << "the packaged program should link freeglut, X11 and CUPS";
    const std::set<std::string> named = packages_named_in(control_field("Depends"));
    const auto names = [&](const std::string& pattern) {
        for (const std::string& package : named) {
            // The pattern has to cover the whole package name, so "libx11-6" does not accept
            // libx11-6-dbg.
            if (std::regex_match(package, std::regex(pattern))) {
                return true;
            }
        }
        return false;
    };
    // Where a package name contains a version the pattern leaves it open. For OpenGL any one of
    // the three packages will do.
    const std::vector<std::pair<std::string, std::string>> libraries = {
        { "freeglut", "libglut[0-9.]*" },
        { "GLEW", "libglew[0-9.]*" },
        { "GLU", "libglu1(-mesa)?" },
        { "OpenGL", "libgl1|libopengl0|libglx0" },
        { "X11", "libx11-6" },
        { "CUPS", "libcups2" },
    };
    for (const auto& [library, pattern] : libraries) {
        EXPECT_TRUE(names(pattern)) << "Depends names no package for " << library << ": " << control_field("Depends");
    }
}

TEST_F(PackageTest, MenuEntryIsValidAndStartsTheInstalledProgramWithItsIcon)
{
    const fs::path entry = installed("usr/share/applications/calibro.desktop");
    const CommandOutput validated = run({ "desktop-file-validate", entry.string() });
    EXPECT_EQ(validated.status, 0) << describe(validated);
    EXPECT_EQ(validated.output.find("error"), std::string::npos) << validated.output;

    auto groups = desktop_entry_groups(entry);
    // Looking up a missing group or key creates it empty, so a missing entry shows up as a failed
    // comparison and not as a crash.
    auto& keys = groups["Desktop Entry"];
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Exec"], "calibro");
    EXPECT_TRUE(fs::is_regular_file(installed("usr/bin/" + keys["Exec"])));
    EXPECT_EQ(keys["Icon"], "calibro");
    EXPECT_TRUE(fs::is_regular_file(installed("usr/share/icons/hicolor/48x48/apps/" + keys["Icon"] + ".png")));
    EXPECT_EQ(keys["Terminal"], "false");
    // Only the start is compared: Education must come first, and further categories may follow.
    EXPECT_EQ(keys["Categories"].rfind("Education;", 0), 0U) << keys["Categories"];
    for (const char* key : { "Name", "Name[it]", "Comment", "Comment[it]" }) {
        EXPECT_FALSE(keys[key].empty()) << key;
    }
    EXPECT_NE(keys["Name"], keys["Name[it]"]);
    EXPECT_NE(keys["Comment"], keys["Comment[it]"]);

    // The second way in from the menu: full screen.
    EXPECT_EQ(keys["Actions"], "fullscreen;");
    // This lookup may add a group, but references into a std::map survive insertions, so keys
    // stays valid.
    auto& action = groups["Desktop Action fullscreen"];
    EXPECT_EQ(action["Name"], "Full screen");
    EXPECT_EQ(action["Name[it]"], "Schermo intero");
    EXPECT_EQ(action["Exec"], "calibro --fullscreen");
    // The two lookups above make sure that there are at least two groups, so this can only fail on
    // an additional one.
    EXPECT_EQ(groups.size(), 2U) << "a group that is neither the entry nor its action";
}

TEST_F(PackageTest, ManualPageRendersWithoutWarningsAndDescribesKeysAndPrinting)
{
    const CommandOutput rendered
        = run({ "man", "--warnings", "--local-file", installed("usr/share/man/man1/calibro.1.gz").string() });
    EXPECT_EQ(rendered.status, 0) << describe(rendered);
    // Formatting warnings go to the error stream and need not change the exit status, so the
    // stream has to be empty.
    EXPECT_EQ(rendered.errors, "");
    for (const char* text :
        { "calibro - classroom drill", "KEYS", "F1", "Alt+Enter", "PRINTING", "lpoptions", "LPDEST", "OPTIONS",
            "--fullscreen[=POSITION]", "stretched-smooth", "aspect-smooth", "--help", "--version", "standard error" }) {
        EXPECT_NE(rendered.output.find(text), std::string::npos) << text << " is not in\n" << rendered.output;
    }
}

// The icon shows the opened caliper of a reading (outline colour 2, object
// colour 9, ticks in the default colour 15) with its drawing coordinates
// x 18..298 and y 12..292 scaled onto the icon's square.
struct IconPoint {
    const char* what;
    // Both positions are in drawing coordinates; colour_near turns them into icon pixels.
    float x;
    float y;
    std::uint32_t colour;
};

// Looks at the 3 by 3 pixels around the point and returns the wanted colour if one of them has it.
// Otherwise it returns the first pixel inside the icon, which gives the failure message a real
// colour. A match means that the colour is close by, not that it fills the patch.
std::uint32_t colour_near(const RgbImage& icon, float world_x, float world_y, std::uint32_t wanted)
{
    // The drawing is 280 units wide (298 - 18). In the 256 pixel icon the point 120, 20 becomes
    // 102 * 0.914 = 93.3 and 8 * 0.914 = 7.3, which is pixel 93, 7.
    const float scale = static_cast<float>(icon.width) / 280.0F;
    const int cx = static_cast<int>((world_x - 18) * scale + 0.5F);
    const int cy = static_cast<int>((world_y - 12) * scale + 0.5F);
    // No pixel can have this value, because the mask below keeps only 24 bits; it therefore marks
    // that nothing has been read yet.
    std::uint32_t found = 0xFFFFFFFFU;
    // One pixel of tolerance on each side absorbs the shift that scaling and rounding give a thin
    // line.
    for (int y = cy - 1; y <= cy + 1; ++y) {
        for (int x = cx - 1; x <= cx + 1; ++x) {
            if (x >= 0 && y >= 0 && x < icon.width && y < icon.height) {
                const std::uint32_t colour = icon.pixels[static_cast<std::size_t>(y) * icon.width + x] & 0xFFFFFFU;
                if (colour == wanted || found == 0xFFFFFFFFU) {
                    found = colour;
                }
            }
        }
    }
    return found;
}

TEST_F(PackageTest, IconsAreTheCaliperDrawingInEverySize)
{
    constexpr std::uint32_t black = 0x000000, green = 0x00AA00, light_blue = 0x5555FF, white = 0xFFFFFF;
    for (int size : { 16, 32, 48, 64, 128, 256 }) {
        SCOPED_TRACE(size);
        const std::string dimension = std::to_string(size) + "x" + std::to_string(size);
        RgbImage icon;
        ASSERT_TRUE(read_png(installed("usr/share/icons/hicolor/" + dimension + "/apps/calibro.png").string(), icon));
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
        // The small sizes are checked only for the jaw. At 16 pixels one icon pixel covers 17.5
        // drawing units, while neighbouring ticks are 5 units apart.
        EXPECT_EQ(colour_near(icon, 30, 70, green), green) << "the fixed jaw's outer edge";
        EXPECT_EQ(colour_near(icon, 100, 200, green), green) << "the fixed jaw's inner edge";
    }
    RgbImage icon;
    // At 256 pixels a drawing unit is about 0.9 pixels, so single ticks can be told from the gaps
    // between them.
    ASSERT_TRUE(read_png(installed("usr/share/icons/hicolor/256x256/apps/calibro.png").string(), icon));
    const IconPoint points[] = {
        { "the beam's top edge", 120, 20, green },
        { "the sliding jaw's inner edge, 100 pixels from the fixed one", 200, 200, green },
        { "the long main-scale tick 20", 136, 85, white },
        { "the short main-scale tick 21, low end", 141, 102, white },
        { "above the short main-scale tick 21", 141, 85, black },
        { "the vernier's last long tick", 236, 120, white },
        { "between the jaws, above the object", 150, 160, black },
    };
    for (const IconPoint& point : points) {
        EXPECT_EQ(colour_near(icon, point.x, point.y, point.colour), point.colour) << point.what;
    }
    // The object: a circle of radius 50 centred between the jaws at y 250,
    // flattened by the screen's aspect; its outline crosses the middle column
    // above the centre.
    bool object_seen = false;
    // Without flattening the top of the circle would be at 250 - 50 = 200; flattening moves it
    // down towards 250. Half a unit is less than half a pixel here, so the search skips no row.
    for (float y = 200; y <= 235; y += 0.5F) {
        object_seen = object_seen || colour_near(icon, 150, y, light_blue) == light_blue;
    }
    EXPECT_TRUE(object_seen);
}

// The program as the menu starts it: from the installed root, on a display
// of its own, it must open its window; closing the window ends it.
TEST_F(PackageTest, InstalledProgramShowsItsWindow)
{
    XvfbServer server;
    ASSERT_TRUE(server.running()) << server.failure();

    // Declared after the server, so it is destroyed first and its display outlives it.
    RunningProgram program(server.display(), installed("usr/bin/calibro").string());
    ASSERT_TRUE(program.started());

    std::optional<WindowId> window;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    // Searches in slices of 250 ms rather than once for 15 s, so that a program that ends early is
    // noticed soon and the message can say so.
    while (!window && program.running() && std::chrono::steady_clock::now() < deadline) {
        window = find_window_by_title(server.display(), "Untitled", 250ms);
    }
    ASSERT_TRUE(window) << "no window titled \"Untitled\" within 15 s"
                        << (program.running() ? "" : "; the installed program ended without opening one");
    const auto geometry = window_geometry(server.display(), *window);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_GT(geometry->width, 0);
    EXPECT_GT(geometry->height, 0);

    EXPECT_TRUE(request_window_close(server.display(), *window));
    // The window has to be closed by the request alone, and the program must then end by itself
    // with status 0.
    EXPECT_EQ(program.wait_for_exit(10s), std::optional<int>(0)) << "closing the window did not end the program";
}

// The menu's full-screen action, as its Exec line starts the installed
// program: the window opens and fills the screen.
TEST_F(PackageTest, FullScreenActionStartsTheInstalledProgramInFullScreen)
{
    // The command is taken from the installed menu file, so the option tested is the one the menu
    // really passes.
    std::vector<std::string> command = words_of(
        desktop_entry_groups(installed("usr/share/applications/calibro.desktop"))["Desktop Action fullscreen"]["Exec"]);
    // The line must hold the program and at least one option; the arguments below start at the
    // second word.
    ASSERT_GE(command.size(), 2U);
    ASSERT_EQ(command[0], "calibro");
    XvfbServer server;
    ASSERT_TRUE(server.running()) << server.failure();

    // The plain name from the menu would be searched for on the running system, so the installed
    // path takes its place and only the options are passed on.
    RunningProgram program(server.display(), installed("usr/bin/calibro").string(),
        std::vector<std::string>(command.begin() + 1, command.end()));
    ASSERT_TRUE(program.started());
    const std::optional<WindowId> window = find_window_by_title(server.display(), "Untitled", 15s);
    ASSERT_TRUE(window) << "no window titled \"Untitled\" within 15 s";
    // The window can be found before it has reached its final size, so the check allows it 10 s to
    // get there.
    EXPECT_TRUE(window_has_size(server.display(), *window, 1280, 1024, 10s)) << "the window did not fill the screen";
    EXPECT_TRUE(request_window_close(server.display(), *window));
    EXPECT_EQ(program.wait_for_exit(10s), std::optional<int>(0));
}

} // namespace
