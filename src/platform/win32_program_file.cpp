#include "platform/program_file.h"

#include "platform/win32_text.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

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
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string started = words != nullptr && count > 0 ? utf8_of_wide(words[0]) : (argv0 != nullptr ? argv0 : "");
    LocalFree(words);
    return started;
}

bool enter_directory(const std::string& directory)
{
    return SetCurrentDirectoryW(wide_of_utf8(directory).c_str()) != 0;
}
