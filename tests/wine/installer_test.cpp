// The Windows installer under Wine's msiexec, each test in a fresh prefix of
// its own: a silent per-machine install puts the program into Program Files
// and two Start-menu shortcuts beside it, registers the product for Add/Remove
// Programs, and an uninstall takes all of it away again. A later version
// built from the same .wxs replaces an installed one; an older one is refused.

#include "wine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string uninstall_key = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)";
const std::string installer_products_key = R"(HKLM\Software\Classes\Installer\Products)";
// Where the shortcut component keeps its key path.
const std::string shortcut_component_key = R"(HKLM\Software\Calibro developers)";
const std::string installed_program_tail = R"(\Program Files\Calibro\calibro.exe)";

std::string describe(const CommandOutput& result)
{
    return "status " + std::to_string(result.status) + (result.timed_out ? " (timed out)" : "") + "\n" + result.output
        + result.errors;
}

std::optional<std::string> file_contents(const fs::path& path)
{
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

::testing::AssertionResult same_bytes(const fs::path& actual, const fs::path& expected)
{
    const auto got = file_contents(actual);
    const auto wanted = file_contents(expected);
    if (!got) {
        return ::testing::AssertionFailure() << actual << " is missing";
    }
    if (!wanted) {
        return ::testing::AssertionFailure() << expected << " is missing";
    }
    if (*got != *wanted) {
        return ::testing::AssertionFailure() << actual << " (" << got->size() << " bytes) differs from " << expected
                                             << " (" << wanted->size() << " bytes)";
    }
    return ::testing::AssertionSuccess();
}

bool same_file(const fs::path& one, const fs::path& other)
{
    std::error_code error;
    return fs::equivalent(one, other, error);
}

// A value of a registry key as reg printed it, or a note that it is missing.
std::string value_of(const std::map<std::string, std::string>& values, const std::string& name)
{
    const auto it = values.find(name);
    return it == values.end() ? "(no " + name + ")" : it->second;
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// ---- The Shell Link (.lnk) binary format, as far as the shortcuts need it.

struct ShellLink {
    std::string id_list_path; // rebuilt from the LinkTargetIDList's items
    std::string local_base_path; // LinkInfo's local base path and common suffix
    std::string description;
    std::string working_directory;
    std::string arguments;
    std::string icon_location;
};

class LinkReader {
public:
    explicit LinkReader(const std::string& bytes)
        : bytes_(bytes)
    {
    }

    [[nodiscard]] bool has(std::size_t offset, std::size_t count) const
    {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    [[nodiscard]] std::uint32_t u8(std::size_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
    [[nodiscard]] std::uint32_t u16(std::size_t offset) const { return u8(offset) | u8(offset + 1) << 8; }
    [[nodiscard]] std::uint32_t u32(std::size_t offset) const { return u16(offset) | u16(offset + 2) << 16; }
    // A NUL-ended 8-bit string, or nullopt when it runs past `end`.
    [[nodiscard]] std::optional<std::string> ansi(std::size_t offset, std::size_t end) const
    {
        end = std::min(end, bytes_.size());
        const auto nul = bytes_.find('\0', offset);
        if (offset > end || nul == std::string::npos || nul >= end) {
            return std::nullopt;
        }
        return bytes_.substr(offset, nul - offset);
    }
    // `count` UTF-16 code units as UTF-8.
    [[nodiscard]] std::string utf16(std::size_t offset, std::size_t count) const
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t unit = u16(offset + 2 * i);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (u16(offset + 2 * (i + 1)) - 0xDC00);
                ++i;
            }
            append_utf8(text, unit);
        }
        return text;
    }

private:
    static void append_utf8(std::string& text, std::uint32_t code)
    {
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | code >> 12);
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | code >> 18);
            text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    const std::string& bytes_;
};

// The path that the shell items name: the root item (My Computer) names
// nothing, a drive item its root ("C:\"), file and folder items their
// primary name (the long name as Wine writes it; Windows puts the 8.3 name
// there, which is why LinkInfo's path is checked too).
std::optional<std::string> id_list_path(const LinkReader& link, std::size_t offset, std::size_t end)
{
    std::string path;
    while (link.has(offset, 2)) {
        const std::size_t size = link.u16(offset);
        if (size == 0) {
            return path;
        }
        if (size < 3 || offset + size > end) {
            return std::nullopt;
        }
        const std::uint32_t type = link.u8(offset + 2) & 0x70;
        if (type == 0x20) {
            const auto drive = link.ansi(offset + 3, offset + size);
            if (!drive) {
                return std::nullopt;
            }
            path = *drive;
        } else if (type == 0x30) {
            const auto name = link.ansi(offset + 14, offset + size);
            if (!name) {
                return std::nullopt;
            }
            if (!path.empty() && path.back() != '\\') {
                path += '\\';
            }
            path += *name;
        }
        offset += size;
    }
    return std::nullopt;
}

// Reads the header, LinkTargetIDList, LinkInfo and the string data of a
// shell link; the error says where it went wrong.
std::optional<ShellLink> read_shell_link(const fs::path& file, std::string& error)
{
    const auto bytes = file_contents(file);
    if (!bytes) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    const LinkReader link(*bytes);
    // The header: its size and the shell link CLSID {00021401-0000-0000-C000-000000000046}.
    static const std::string link_clsid("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
    if (!link.has(0, 0x4C) || link.u32(0) != 0x4C || bytes->compare(4, 16, link_clsid) != 0) {
        error = "no shell link header";
        return std::nullopt;
    }
    enum : std::uint32_t {
        has_id_list = 0x01,
        has_link_info = 0x02,
        has_name = 0x04,
        has_relative_path = 0x08,
        has_working_dir = 0x10,
        has_arguments = 0x20,
        has_icon_location = 0x40,
        is_unicode = 0x80,
    };
    const std::uint32_t flags = link.u32(0x14);
    ShellLink result;
    std::size_t offset = 0x4C;

    if ((flags & has_id_list) != 0) {
        if (!link.has(offset, 2)) {
            error = "the ID list is cut short";
            return std::nullopt;
        }
        const std::size_t size = link.u16(offset);
        const auto path = id_list_path(link, offset + 2, offset + 2 + size);
        if (!path || !link.has(offset + 2, size)) {
            error = "the ID list's items do not add up";
            return std::nullopt;
        }
        result.id_list_path = *path;
        offset += 2 + size;
    }

    if ((flags & has_link_info) != 0) {
        if (!link.has(offset, 0x1C)) {
            error = "LinkInfo is cut short";
            return std::nullopt;
        }
        const std::size_t size = link.u32(offset);
        const std::size_t header_size = link.u32(offset + 4);
        const std::uint32_t info_flags = link.u32(offset + 8);
        if (!link.has(offset, size) || header_size > size) {
            error = "LinkInfo runs past the file";
            return std::nullopt;
        }
        if ((info_flags & 1) != 0) { // VolumeIDAndLocalBasePath
            const std::size_t end = offset + size;
            std::optional<std::string> base;
            std::optional<std::string> suffix;
            if (header_size >= 0x24) { // the Unicode offsets are there too
                // Unicode strings: read up to their NUL.
                const auto unicode = [&](std::size_t at) -> std::optional<std::string> {
                    std::size_t units = 0;
                    while (link.has(at + 2 * units, 2) && at + 2 * units + 2 <= end && link.u16(at + 2 * units) != 0) {
                        ++units;
                    }
                    if (!link.has(at + 2 * units, 2) || at + 2 * units + 2 > end) {
                        return std::nullopt;
                    }
                    return link.utf16(at, units);
                };
                base = unicode(offset + link.u32(offset + 0x1C));
                suffix = unicode(offset + link.u32(offset + 0x20));
            } else {
                base = link.ansi(offset + link.u32(offset + 0x10), end);
                suffix = link.ansi(offset + link.u32(offset + 0x18), end);
            }
            if (!base || !suffix) {
                error = "LinkInfo's local path runs past its end";
                return std::nullopt;
            }
            result.local_base_path = *base + *suffix;
        }
        offset += size;
    }

    // The strings come in this order, each only when its flag is set.
    const std::pair<std::uint32_t, std::string*> strings[] = {
        { has_name, &result.description },
        { has_relative_path, nullptr },
        { has_working_dir, &result.working_directory },
        { has_arguments, &result.arguments },
        { has_icon_location, &result.icon_location },
    };
    const std::size_t unit = (flags & is_unicode) != 0 ? 2 : 1;
    for (const auto& [flag, field] : strings) {
        if ((flags & flag) == 0) {
            continue;
        }
        if (!link.has(offset, 2) || !link.has(offset + 2, unit * link.u16(offset))) {
            error = "the string data is cut short";
            return std::nullopt;
        }
        const std::size_t count = link.u16(offset);
        if (field != nullptr) {
            *field = unit == 2 ? link.utf16(offset + 2, count) : bytes->substr(offset + 2, count);
            // Wine counts the string's terminating NUL too; Windows does not write one.
            if (!field->empty() && field->back() == '\0') {
                field->pop_back();
            }
        }
        offset += 2 + unit * count;
    }
    return result;
}

// ---- Windows paths and the registry of the prefix.

// "C:\windows\x" → PREFIX/drive_c/windows/x; other drives are not the prefix's.
std::optional<fs::path> in_prefix(const WinePrefix& prefix, const std::string& windows_path)
{
    if (windows_path.size() < 3
        || (windows_path.compare(0, 3, "C:\\") != 0 && windows_path.compare(0, 3, "c:\\") != 0)) {
        return std::nullopt;
    }
    std::string inside = windows_path.substr(3);
    std::replace(inside.begin(), inside.end(), '\\', '/');
    return fs::path(prefix.drive_c(inside));
}

using RegistryValues = std::map<std::string, std::string>;

struct RegistryQuery {
    CommandOutput result;
    std::map<std::string, RegistryValues> keys; // full key name → its values
};

// `reg query KEY /s`: every key below KEY and its values (as reg prints them).
RegistryQuery query_registry(const std::string& key)
{
    RegistryQuery query;
    query.result = run_under_wine("", { "reg", "query", key, "/s" });
    static const std::regex value(R"(^    (.+?)    (REG_[A-Z_]+)(?:    (.*))?$)");
    std::istringstream lines(without_carriage_returns(query.result.output));
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (line.rfind("HKEY_", 0) == 0) {
            current = line;
            query.keys[current];
        } else if (!current.empty() && std::regex_match(line, match, value)) {
            query.keys[current][match[1].str()] = match[3].str();
        }
    }
    return query;
}

// The keys below `key` whose values have `name` = `wanted`.
std::map<std::string, RegistryValues> keys_with_value(
    const RegistryQuery& query, const std::string& name, const std::string& wanted)
{
    std::map<std::string, RegistryValues> found;
    for (const auto& [key, values] : query.keys) {
        const auto it = values.find(name);
        if (it != values.end() && it->second == wanted) {
            found.emplace(key, values);
        }
    }
    return found;
}

std::map<std::string, RegistryValues> uninstall_entries()
{
    return keys_with_value(query_registry(uninstall_key), "DisplayName", "Calibro");
}

// Where an install may have put the shortcuts' folder. Windows uses the
// all-users Start menu (ProgramData) for a per-machine package; Wine 8 puts
// them into the installing user's own Start menu (users/NAME/AppData/...).
std::vector<fs::path> start_menu_folders(const WinePrefix& prefix)
{
    std::vector<fs::path> folders = { prefix.drive_c("ProgramData/Microsoft/Windows/Start Menu/Programs/Calibro") };
    std::error_code ignored;
    for (const auto& user : fs::directory_iterator(prefix.drive_c("users"), ignored)) {
        folders.push_back(user.path() / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Calibro");
    }
    return folders;
}

std::vector<fs::path> existing(const std::vector<fs::path>& paths)
{
    std::vector<fs::path> found;
    std::copy_if(
        paths.begin(), paths.end(), std::back_inserter(found), [](const fs::path& path) { return fs::exists(path); });
    return found;
}

// A version above the project's: one more in the minor number.
std::string later_version()
{
    const std::string version = CALIBRO_EXPECTED_VERSION;
    const auto dot = version.find('.');
    return version.substr(0, dot) + "." + std::to_string(std::stoi(version.substr(dot + 1)) + 1);
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windows_build_present());
        ASSERT_TRUE(fs::exists(windows_installer()))
            << windows_installer() << " is missing: make it with scripts/build-windows";
        ASSERT_TRUE(prefix_.ready());
    }

    // msiexec ACTION MSI /qn: silent, no window needed.
    static CommandOutput msiexec(const std::string& action, const std::string& msi)
    {
        return run_under_wine("", { "msiexec", action, msi, "/qn" }, scaled(180s));
    }

    void install(const std::string& msi = windows_installer())
    {
        const CommandOutput installed = msiexec("/i", msi);
        ASSERT_EQ(installed.status, 0) << "msiexec /i " << msi << ": " << describe(installed);
    }

    // msiexec /i MSI PROPERTY=VALUE ... /qn, as a teacher sets the drill's options.
    static CommandOutput install_with(const std::vector<std::string>& properties)
    {
        std::vector<std::string> command { "msiexec", "/i", windows_installer() };
        command.insert(command.end(), properties.begin(), properties.end());
        command.push_back("/qn");
        return run_under_wine("", command, scaled(180s));
    }

    [[nodiscard]] fs::path installed_program() const { return prefix_.drive_c("Program Files/Calibro/calibro.exe"); }

    WinePrefix prefix_ { WinePrefix::private_to_test };
};

TEST_F(InstallerTest, CopiesTheProgramIntoProgramFiles)
{
    ASSERT_NO_FATAL_FAILURE(install());
    EXPECT_TRUE(same_bytes(installed_program(), windows_program()));
    // Nothing else goes there.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(installed_program().parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string> { "calibro.exe" });
}

TEST_F(InstallerTest, StartMenuShortcutsStartTheInstalledProgramInItsFolder)
{
    ASSERT_NO_FATAL_FAILURE(install());
    const std::vector<fs::path> folders = existing(start_menu_folders(prefix_));
    ASSERT_EQ(folders.size(), 1U) << "the Calibro Start-menu folder should be in one place";
    const fs::path icon = windows_build_directory() + "/tools/icons/calibro.ico";

    struct Expected {
        std::string file;
        std::string arguments;
    };
    const Expected shortcuts[] = {
        { "Calibro.lnk", "" },
        { "Calibro (schermo intero).lnk", "--fullscreen" },
    };
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folders.front())) {
        found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string> { "Calibro (schermo intero).lnk", "Calibro.lnk" }));

    for (const Expected& expected : shortcuts) {
        SCOPED_TRACE(expected.file);
        std::string error;
        const auto link = read_shell_link(folders.front() / expected.file, error);
        ASSERT_TRUE(link.has_value()) << error;
        EXPECT_TRUE(ends_with(link->id_list_path, installed_program_tail)) << link->id_list_path;
        EXPECT_TRUE(ends_with(link->local_base_path, installed_program_tail)) << link->local_base_path;
        const auto target = in_prefix(prefix_, link->local_base_path);
        ASSERT_TRUE(target.has_value()) << link->local_base_path;
        EXPECT_TRUE(same_file(*target, installed_program())) << *target;
        EXPECT_EQ(link->arguments, expected.arguments);

        std::string working_directory = link->working_directory;
        if (ends_with(working_directory, "\\")) {
            working_directory.pop_back();
        }
        const auto folder = in_prefix(prefix_, working_directory);
        ASSERT_TRUE(folder.has_value()) << link->working_directory;
        EXPECT_TRUE(same_file(*folder, installed_program().parent_path())) << link->working_directory;

        // The icon is the program's, in a copy the installer keeps.
        const auto icon_copy = in_prefix(prefix_, link->icon_location);
        ASSERT_TRUE(icon_copy.has_value()) << link->icon_location;
        EXPECT_TRUE(same_bytes(*icon_copy, icon));
    }
}

TEST_F(InstallerTest, TheDrillsOptionsGivenToMsiexecGoIntoBothShortcuts)
{
    struct Case {
        std::vector<std::string> properties;
        std::string plain;
        std::string full_screen;
    };
    const Case cases[] = {
        { { "VERNIER=50", "EXPLAIN=1" }, "--vernier=50 --explain", "--fullscreen --vernier=50 --explain" },
        { { "ZEROERROR=1" }, "--zero-error", "--fullscreen --zero-error" },
        { { "EXPLAIN=1", "ZEROERROR=1", "VERNIER=10" }, "--vernier=10 --zero-error --explain",
            "--fullscreen --vernier=10 --zero-error --explain" },
        { { "EXPLAIN=1" }, "--explain", "--fullscreen --explain" },
        // A switch set to 0 is off.
        { { "VERNIER=20", "ZEROERROR=0", "EXPLAIN=0" }, "--vernier=20", "--fullscreen --vernier=20" },
        // Beside the results folder, the options first.
        { { "RESULTS=C:\\risultati 3B", "VERNIER=50" }, "--vernier=50 \"--results=C:\\risultati 3B\"",
            "--fullscreen --vernier=50 \"--results=C:\\risultati 3B\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const CommandOutput installed = install_with(c.properties);
        ASSERT_EQ(installed.status, 0) << describe(installed);
        const std::vector<fs::path> folders = existing(start_menu_folders(prefix_));
        ASSERT_EQ(folders.size(), 1U);
        for (const auto& [file, arguments] :
            { std::pair { "Calibro.lnk", c.plain }, std::pair { "Calibro (schermo intero).lnk", c.full_screen } }) {
            std::string error;
            const auto link = read_shell_link(folders.front() / file, error);
            ASSERT_TRUE(link.has_value()) << error;
            EXPECT_EQ(link->arguments, arguments) << file;
        }
        const CommandOutput removed = msiexec("/x", windows_installer());
        ASSERT_EQ(removed.status, 0) << describe(removed);
    }
    // A vernier the drill has not: refused before anything is installed.
    const CommandOutput refused = install_with({ "VERNIER=15" });
    EXPECT_NE(refused.status, 0) << describe(refused);
    EXPECT_FALSE(fs::exists(installed_program()));
    EXPECT_TRUE(existing(start_menu_folders(prefix_)).empty());
}

// A whole room's install names the lab's results folder once: both
// shortcuts hand it to the program, quoted, so a folder with blanks stays one
// argument.
TEST_F(InstallerTest, TheResultsPropertyGoesIntoBothShortcuts)
{
    const std::string folder = R"(\\server\classe 3B\calibro)";
    const CommandOutput installed
        = run_under_wine("", { "msiexec", "/i", windows_installer(), "RESULTS=" + folder, "/qn" }, scaled(180s));
    ASSERT_EQ(installed.status, 0) << describe(installed);
    const std::vector<fs::path> folders = existing(start_menu_folders(prefix_));
    ASSERT_EQ(folders.size(), 1U);
    const struct {
        const char* file;
        std::string arguments;
    } shortcuts[] = {
        { "Calibro.lnk", "\"--results=" + folder + "\"" },
        { "Calibro (schermo intero).lnk", "--fullscreen \"--results=" + folder + "\"" },
    };
    for (const auto& expected : shortcuts) {
        SCOPED_TRACE(expected.file);
        std::string error;
        const auto link = read_shell_link(folders.front() / expected.file, error);
        ASSERT_TRUE(link.has_value()) << error;
        EXPECT_EQ(link->arguments, expected.arguments);
        EXPECT_TRUE(ends_with(link->local_base_path, installed_program_tail)) << link->local_base_path;
    }
}

TEST_F(InstallerTest, RegistersTheProductForAddRemovePrograms)
{
    ASSERT_NO_FATAL_FAILURE(install());
    const auto entries = uninstall_entries();
    ASSERT_EQ(entries.size(), 1U) << "entries named Calibro under " << uninstall_key;
    const RegistryValues& entry = entries.begin()->second;
    EXPECT_EQ(value_of(entry, "Publisher"), "Calibro developers");
    EXPECT_EQ(value_of(entry, "DisplayVersion"), CALIBRO_EXPECTED_VERSION);
    // The key is the product code, which the uninstall command names.
    const std::string product_code = entries.begin()->first.substr(entries.begin()->first.rfind('\\') + 1);
    EXPECT_TRUE(std::regex_match(product_code, std::regex(R"(\{[0-9A-F-]{36}\})"))) << product_code;
    EXPECT_NE(value_of(entry, "UninstallString").find(product_code), std::string::npos)
        << value_of(entry, "UninstallString");

    // Add/Remove Programs shows the program's icon (ARPPRODUCTICON).
    const auto products = keys_with_value(query_registry(installer_products_key), "ProductName", "Calibro");
    ASSERT_EQ(products.size(), 1U);
    const auto icon_copy = in_prefix(prefix_, value_of(products.begin()->second, "ProductIcon"));
    ASSERT_TRUE(icon_copy.has_value()) << value_of(products.begin()->second, "ProductIcon");
    EXPECT_TRUE(same_bytes(*icon_copy, windows_build_directory() + "/tools/icons/calibro.ico"));
}

TEST_F(InstallerTest, InstalledProgramPrintsItsVersion)
{
    ASSERT_NO_FATAL_FAILURE(install());
    const CommandOutput result = run_under_wine("", { R"(C:\Program Files\Calibro\calibro.exe)", "--version" });
    EXPECT_EQ(result.status, 0) << describe(result);
    EXPECT_EQ(without_carriage_returns(result.output), "calibro " CALIBRO_EXPECTED_VERSION "\n");
}

TEST_F(InstallerTest, UninstallLeavesNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(install());
    const std::vector<fs::path> shortcut_folders = start_menu_folders(prefix_);
    // Each of these is there after the install, so its absence later means something.
    ASSERT_TRUE(fs::exists(installed_program()));
    ASSERT_EQ(existing(shortcut_folders).size(), 1U);
    ASSERT_EQ(uninstall_entries().size(), 1U);
    ASSERT_EQ(keys_with_value(query_registry(installer_products_key), "ProductName", "Calibro").size(), 1U);
    ASSERT_EQ(query_registry(shortcut_component_key).result.status, 0);

    const CommandOutput removed = msiexec("/x", windows_installer());
    ASSERT_EQ(removed.status, 0) << describe(removed);

    EXPECT_FALSE(fs::exists(installed_program().parent_path()));
    for (const fs::path& folder : existing(shortcut_folders)) {
        ADD_FAILURE() << folder << " is still there";
    }
    EXPECT_EQ(uninstall_entries().size(), 0U);
    EXPECT_EQ(keys_with_value(query_registry(installer_products_key), "ProductName", "Calibro").size(), 0U);
    const RegistryQuery component_key = query_registry(shortcut_component_key);
    EXPECT_NE(component_key.result.status, 0) << shortcut_component_key << " is still there:\n"
                                              << component_key.result.output;
    EXPECT_TRUE(component_key.keys.empty());
}

// A later version from the same .wxs (same UpgradeCode, new product code):
// it takes the installed one's place, and the older one cannot come back
// over it.
TEST_F(InstallerTest, LaterVersionReplacesTheInstalledOneAndAnOlderOneIsRefused)
{
    const std::string wxs = windows_build_directory() + "/calibro.wxs";
    ASSERT_TRUE(fs::exists(wxs)) << wxs << " is missing: the Windows build configures it";
    // Beside the prefix's own files, so that it goes with them.
    const std::string later_msi = prefix_.path() + "/calibro-" + later_version() + "-x64.msi";
    const CommandOutput built = run_on_display(
        "", { "wixl", "-a", "x64", "-D", "Version=" + later_version(), "-o", later_msi, wxs }, scaled(120s));
    ASSERT_EQ(built.status, 0) << "wixl: " << describe(built);

    ASSERT_NO_FATAL_FAILURE(install());
    const auto first = uninstall_entries();
    ASSERT_EQ(first.size(), 1U);

    ASSERT_NO_FATAL_FAILURE(install(later_msi));
    const auto upgraded = uninstall_entries();
    ASSERT_EQ(upgraded.size(), 1U) << "the older version should have gone";
    EXPECT_NE(upgraded.begin()->first, first.begin()->first);
    EXPECT_EQ(value_of(upgraded.begin()->second, "DisplayVersion"), later_version());
    EXPECT_TRUE(same_bytes(installed_program(), windows_program()));
    EXPECT_EQ(existing(start_menu_folders(prefix_)).size(), 1U);

    // ERROR_INSTALL_FAILURE (1603) from the downgrade condition, cut to the
    // 8 bits of a Unix exit status by Wine.
    const CommandOutput downgrade = msiexec("/i", windows_installer());
    EXPECT_EQ(downgrade.status, 1603 & 0xFF) << describe(downgrade);
    const auto after_downgrade = uninstall_entries();
    ASSERT_EQ(after_downgrade.size(), 1U);
    EXPECT_EQ(value_of(after_downgrade.begin()->second, "DisplayVersion"), later_version());
    EXPECT_TRUE(fs::exists(installed_program()));
}

} // namespace
