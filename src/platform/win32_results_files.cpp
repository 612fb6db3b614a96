// The results' file calls on Windows, through the wide functions so that a
// folder in any script and a UNC path (\\server\share\…) work as given: a
// temporary file made with CREATE_NEW, written, flushed to the disk, then
// renamed with MoveFileExW without MOVEFILE_REPLACE_EXISTING, which fails
// on a taken name instead of replacing it.

#include "platform/results_file_name.h"
#include "platform/results_files.h"
#include "platform/win32_text.h"

#include <windows.h>

#include <atomic>
#include <random>

namespace {

// Asks Windows for its own wording of an error and trims the line break and full stop that such
// messages end with, so "Access is denied." and its CR LF become "Access is denied". A code
// without a message comes back as its number, such as "error 12345".
std::string cause_of(DWORD error)
{
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function allocates the text and stores its address
    // through this argument, hence the cast. LocalFree must release it, and accepts the null that
    // a failure leaves. No insert arguments are passed, so inserts have to be ignored.
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string cause = length > 0 ? utf8_of_wide(std::wstring_view(text, length)) : "";
    LocalFree(text);
    while (!cause.empty()
        && (cause.back() == '\n' || cause.back() == '\r' || cause.back() == ' ' || cause.back() == '.')) {
        cause.pop_back();
    }
    return cause.empty() ? "error " + std::to_string(error) : cause;
}

// CreateFileW with CREATE_NEW reports a taken name as ERROR_FILE_EXISTS, a rename as
// ERROR_ALREADY_EXISTS; both callers share this test.
bool is_name_taken(DWORD error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
}

// Process id, a random part fixed for the process, and a count, as in "4120-53817-1". The atomic
// count keeps tokens of one process apart even between threads; the random part helps where two
// computers with equal process ids write to one shared folder.
std::string unique_token()
{
    static std::atomic<unsigned> counter { 0 };
    static const unsigned salt = std::random_device {}();
    return std::to_string(GetCurrentProcessId()) + "-" + std::to_string(salt % 100000) + "-"
        + std::to_string(++counter);
}

// WriteFile may take less than it was given, so the loop drops what was written and goes on with
// the rest. Empty text succeeds without a call.
bool write_all(HANDLE file, std::string_view text)
{
    while (!text.empty()) {
        DWORD written = 0;
        // At most 1 MiB a call, which also keeps the size within a DWORD: 2.5 MiB goes out as 1, 1
        // and 0.5 MiB.
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1U << 20));
        // A call that succeeds but writes nothing counts as a failure, else the loop could run for
        // ever.
        if (!WriteFile(file, text.data(), part, &written, nullptr) || written == 0) {
            return false;
        }
        text.remove_prefix(written);
    }
    return true;
}

bool is_separator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

class Win32ResultsFiles final : public ResultsFiles {
public:
    // The final name appears only after the whole text has been written, flushed and closed under
    // a temporary name. Each failure after the temporary file was made tries to delete it again. A
    // taken final name is reported apart from other failures, so the caller can choose another
    // name.
    FileWriteResult write_new_file(const std::string& folder, const std::string& name, std::string_view text) override
    {
        std::wstring temporary;
        HANDLE file = INVALID_HANDLE_VALUE;
        // Only a taken temporary name leads to another attempt, with a fresh token; another error,
        // such as a missing folder, would be the same for each token and ends the call at once.
        for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
            temporary = wide_of_utf8(path_in(folder, temporary_file_name(name, unique_token())));
            file
                = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE && !is_name_taken(GetLastError())) {
                return { FileWrite::failed, cause_of(GetLastError()) };
            }
        }
        if (file == INVALID_HANDLE_VALUE) {
            return { FileWrite::failed, "no free temporary name" };
        }
        // Flushed before the rename, so that the final name does not come to stand for data still
        // held in the system's cache.
        const bool written = write_all(file, text) && FlushFileBuffers(file);
        // Saved here because CloseHandle may overwrite the thread's last error. If writing went
        // well and closing failed, the error read after CloseHandle is the right one.
        const DWORD write_error = GetLastError();
        if (!CloseHandle(file) || !written) {
            const DWORD error = written ? GetLastError() : write_error;
            DeleteFileW(temporary.c_str());
            return { FileWrite::failed, cause_of(error) };
        }
        const std::wstring final_name = wide_of_utf8(path_in(folder, name));
        if (!MoveFileExW(temporary.c_str(), final_name.c_str(), MOVEFILE_WRITE_THROUGH)) {
            // Read before DeleteFileW, which can change it; the choice between a taken name and a
            // failure depends on it.
            const DWORD error = GetLastError();
            DeleteFileW(temporary.c_str());
            return is_name_taken(error) ? FileWriteResult { FileWrite::name_taken, {} }
                                        : FileWriteResult { FileWrite::failed, cause_of(error) };
        }
        return {};
    }

    // Names come as Windows gives them, unsorted and with subfolders among them. A search that
    // matches nothing is an empty listing without a cause; another failure to start the search
    // fills the cause.
    FolderListing list_folder(const std::string& folder) override
    {
        FolderListing listing;
        WIN32_FIND_DATAW found {};
        const HANDLE search = FindFirstFileW(wide_of_utf8(path_in(folder, "*")).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND) {
                listing.cause = cause_of(error);
            }
            return listing;
        }
        do {
            const std::string name = utf8_of_wide(found.cFileName);
            if (name != "." && name != "..") {
                listing.names.push_back(name);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return listing;
    }

    std::optional<std::string> read_file(const std::string& folder, const std::string& name) override
    {
        // FILE_SHARE_DELETE lets others rename or delete the file during the read. Without
        // FILE_SHARE_WRITE the open fails while someone has the file open for writing, so
        // half-written text is not picked up.
        const HANDLE file = CreateFileW(wide_of_utf8(path_in(folder, name)).c_str(), GENERIC_READ,
            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        std::string text;
        char buffer[65536];
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
                CloseHandle(file);
                return std::nullopt;
            }
            // A successful read of zero bytes is the end of the file. An empty file therefore
            // gives an empty string, not nullopt.
            if (got == 0) {
                CloseHandle(file);
                return text;
            }
            text.append(buffer, got);
        }
    }

    bool remove_file(const std::string& folder, const std::string& name) override
    {
        return DeleteFileW(wide_of_utf8(path_in(folder, name)).c_str()) != 0;
    }

    // Creates each missing level from the top down, since CreateDirectoryW makes only the last
    // part of a path. For "C:\a\b" the search starts behind "C:\" and makes "C:\a", then "C:\a\b".
    bool make_folders(const std::string& folder, std::string& cause) override
    {
        const std::wstring path = wide_of_utf8(folder);
        // The root is not made: "C:\", or "\\server\share\" of a UNC path.
        std::size_t at = 0;
        if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
            // The first search finds the end of the server's name, the second the end of the
            // share's name.
            at = path.find_first_of(L"\\/", 2);
            at = at == std::wstring::npos ? path.size() : path.find_first_of(L"\\/", at + 1);
        } else if (path.size() >= 2 && path[1] == L':') {
            at = 2;
        }
        for (at = at == std::wstring::npos ? path.size() : at + 1; at <= path.size(); ++at) {
            if (at == path.size() || is_separator(path[at])) {
                const std::wstring part = path.substr(0, at);
                // A level that already exists is no error, which makes repeated calls harmless.
                if (!part.empty() && !CreateDirectoryW(part.c_str(), nullptr)
                    && GetLastError() != ERROR_ALREADY_EXISTS) {
                    cause = cause_of(GetLastError());
                    return false;
                }
            }
        }
        // ERROR_ALREADY_EXISTS is also given when a plain file has the name, so the attributes
        // decide whether the path really is a folder.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            cause = "not a folder";
            return false;
        }
        return true;
    }

    std::string pending_folder() override
    {
        wchar_t buffer[32768];
        // On success the length excludes the final null; a buffer too small gives the size needed
        // instead. An unset variable gives 0, and both cases return an empty path.
        const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, 32768);
        if (length == 0 || length >= 32768) {
            return {};
        }
        return utf8_of_wide(std::wstring_view(buffer, length)) + "\\Calibro\\pending";
    }

    // Local date and time from seconds since 1970. If a conversion fails, the date fields keep
    // their defaults; the computer's name is filled in independently.
    RoundStamp stamp_at(std::int64_t wall_seconds) override
    {
        RoundStamp stamp;
        // FILETIME counts 100 ns from 1601.
        const std::uint64_t ticks = (static_cast<std::uint64_t>(wall_seconds) + 11644473600ULL) * 10000000ULL;
        // The 64-bit count is split into low and high halves. Second 0 gives 116444736000000000
        // ticks, which is the start of 1970.
        FILETIME utc_file { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) };
        SYSTEMTIME utc {};
        SYSTEMTIME local {};
        if (FileTimeToSystemTime(&utc_file, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
            stamp.year = local.wYear;
            stamp.month = local.wMonth;
            stamp.day = local.wDay;
            stamp.hours = local.wHour;
            stamp.minutes = local.wMinute;
            stamp.seconds = local.wSecond;
        }
        wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
        // In: the buffer's size with the final null. Out: the name's length without it.
        DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
        if (GetComputerNameW(name, &size)) {
            stamp.computer = utf8_of_wide(std::wstring_view(name, size));
        }
        return stamp;
    }

    std::string path_in(const std::string& folder, const std::string& name) override
    {
        return folder.ends_with('\\') || folder.ends_with('/') ? folder + name : folder + "\\" + name;
    }

    // Falls back to the folder as given when Windows cannot resolve it.
    std::string absolute_folder(const std::string& folder) override
    {
        if (folder.empty()) {
            return folder;
        }
        const std::wstring wide = wide_of_utf8(folder);
        // Asked with no buffer, the function returns the size including the final null; the second
        // call returns the length without it. "C:\out" gives 7, then 6, and the resize drops the
        // spare character.
        const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        if (length == 0) {
            return folder;
        }
        std::wstring full(length, L'\0');
        const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
        if (written == 0 || written >= length) {
            return folder;
        }
        full.resize(written);
        return utf8_of_wide(full);
    }
};

} // namespace

// Never deleted, so the reference stays valid even while other static objects are destroyed at
// exit.
ResultsFiles& system_results_files()
{
    static auto& files = *new Win32ResultsFiles;
    return files;
}
