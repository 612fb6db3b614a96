#include "platform/program_file.h"

#include "platform/win32_text.h"

#include <windows.h>

#include <algorithm>
#include <string_view>
#include <vector>

std::string running_program_file(const char* fallback)
{
    // Paths may be longer than MAX_PATH; grow until the name fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return fallback != nullptr ? fallback : "";
        }
        // A length equal to the buffer's size means the path was cut short, so 260 characters grow
        // to 520, then 1040.
        if (length < path.size()) {
            return utf8_of_wide(std::wstring_view(path.data(), length));
        }
        path.resize(path.size() * 2);
    }
}

std::string program_as_started(const char* argv0)
{
    // The C runtime's rule for argv[0]: within quotes when the command line
    // starts with one, else up to the first blank.
    const std::wstring_view line = GetCommandLineW();
    std::wstring_view started;
    if (!line.empty() && line.front() == L'"') {
        started = line.substr(1, line.find(L'"', 1) - 1);
    } else {
        started = line.substr(0, line.find_first_of(L" \t"));
    }
    if (started.empty()) {
        return argv0 != nullptr ? argv0 : "";
    }
    return utf8_of_wide(started);
}

namespace {

// One argument by the C runtime's rules from `at`: blanks separate outside
// quotes; 2n backslashes before a quote give n and the quote opens or closes,
// 2n + 1 give n and a quote; a doubled quote inside quotes is a quote.
std::wstring next_argument(std::wstring_view line, std::size_t& at)
{
    std::wstring argument;
    bool quoted = false;
    while (at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t'))) {
        std::size_t backslashes = 0;
        while (at < line.size() && line[at] == L'\\') {
            ++backslashes;
            ++at;
        }
        if (at < line.size() && line[at] == L'"') {
            argument.append(backslashes / 2, L'\\');
            if (backslashes % 2 == 1) {
                argument += L'"';
            } else if (quoted && at + 1 < line.size() && line[at + 1] == L'"') {
                argument += L'"';
                ++at;
            } else {
                quoted = !quoted;
            }
            ++at;
        } else {
            argument.append(backslashes, L'\\');
            if (at < line.size() && (quoted || (line[at] != L' ' && line[at] != L'\t'))) {
                argument += line[at++];
            }
        }
    }
    return argument;
}

} // namespace

std::vector<std::string> program_arguments(int argc, const char* const* argv)
{
    const std::wstring_view line = GetCommandLineW();
    // argv[0] by its own rule: up to the closing quote, or the first blank.
    std::size_t at = 0;
    if (!line.empty() && line.front() == L'"') {
        at = line.find(L'"', 1);
        at = at == std::wstring_view::npos ? line.size() : at + 1;
    } else {
        at = std::min(line.find_first_of(L" \t"), line.size());
    }
    std::vector<std::string> arguments;
    for (;;) {
        while (at < line.size() && (line[at] == L' ' || line[at] == L'\t')) {
            ++at;
        }
        if (at >= line.size()) {
            break;
        }
        arguments.push_back(utf8_of_wide(next_argument(line, at)));
    }
    // A command line that does not give what the C runtime gave is not trusted.
    if (static_cast<int>(arguments.size()) != std::max(argc - 1, 0)) {
        arguments.clear();
        for (int index = 1; index < argc && argv[index] != nullptr; ++index) {
            arguments.emplace_back(argv[index]);
        }
    }
    return arguments;
}

bool enter_directory(const std::string& directory)
{
    return SetCurrentDirectoryW(wide_of_utf8(directory).c_str()) != 0;
}
