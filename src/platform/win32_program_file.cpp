#include "platform/program_file.h"

#include "platform/win32_text.h"

#include <windows.h>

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

bool enter_directory(const std::string& directory)
{
    return SetCurrentDirectoryW(wide_of_utf8(directory).c_str()) != 0;
}
