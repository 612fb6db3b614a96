// The results' file calls on Linux: open with O_EXCL, write, fsync, and a
// rename that never replaces (renameat2's RENAME_NOREPLACE; link and unlink
// where the file system has no such rename; a file reserved with O_EXCL
// and renamed over where it has no links either, as some network shares).

#include "platform/results_file_name.h"
#include "platform/results_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

namespace {

// Takes the error number as an argument, so callers can save errno before their clean-up calls
// overwrite it.
std::string cause_of(int error)
{
    return std::strerror(error);
}

// 0 when placed, EEXIST when the name is taken, another errno otherwise.
int place_without_replacing(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // A taken name is a final answer; any other error falls through to link, which refuses an
    // existing name too.
    if (errno == EEXIST) {
        return EEXIST;
    }
    // link gives the file a second name, or fails with EEXIST; removing the first name then
    // completes the move.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) {
        return EEXIST;
    }
    // O_EXCL makes creating the file the test for a taken name, and the empty file holds that name
    // until the rename replaces it.
    const int reserved = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (reserved < 0) {
        return errno;
    }
    close(reserved);
    if (rename(from.c_str(), to.c_str()) != 0) {
        // Saved before unlink can change errno; the reservation is removed so that an empty file
        // does not keep the name taken.
        const int error = errno;
        unlink(to.c_str());
        return error;
    }
    return 0;
}

// write may take fewer bytes than offered: if 4 of 10 go out, the loop offers the remaining 6. On
// false, errno still tells why.
bool write_all(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The process id separates running processes, the salt separates runs that reuse an id, and the
// counter separates calls within one run. Process 812 with salt 1234567 gives "812-34567-1", then
// "812-34567-2".
std::string unique_token()
{
    static std::atomic<unsigned> counter { 0 };
    static const unsigned salt = std::random_device {}();
    return std::to_string(getpid()) + "-" + std::to_string(salt % 100000) + "-" + std::to_string(++counter);
}

class PosixResultsFiles final : public ResultsFiles {
public:
    // The text is written in full and synced under a temporary name in the same folder, and only
    // then moved to `name`. Each failure after the temporary file is created removes it again.
    FileWriteResult write_new_file(const std::string& folder, const std::string& name, std::string_view text) override
    {
        std::string temporary;
        int descriptor = -1;
        // Only a collision on the temporary name leads to another attempt, with a fresh token; any
        // other error ends the write at once.
        for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
            temporary = path_in(folder, temporary_file_name(name, unique_token()));
            descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (descriptor < 0 && errno != EEXIST) {
                return { FileWrite::failed, cause_of(errno) };
            }
        }
        if (descriptor < 0) {
            return { FileWrite::failed, "no free temporary name" };
        }
        // Synced before it gets its real name, so that a crash cannot leave that name on text that
        // never reached the disk.
        const bool written = write_all(descriptor, text) && fsync(descriptor) == 0;
        const int write_error = errno;
        // close comes first in the condition so that the descriptor is released even after a
        // failed write; a failing close also counts as a failed write.
        if (close(descriptor) != 0 || !written) {
            const int error = written ? errno : write_error;
            unlink(temporary.c_str());
            return { FileWrite::failed, cause_of(error) };
        }
        const int placed = place_without_replacing(temporary, path_in(folder, name));
        if (placed != 0) {
            unlink(temporary.c_str());
            return placed == EEXIST ? FileWriteResult { FileWrite::name_taken, {} }
                                    : FileWriteResult { FileWrite::failed, cause_of(placed) };
        }
        // The new name's entry reaches the disk with the folder.
        const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // By now the file stands under its name, so a folder that cannot be opened or synced does
        // not turn the result into a failure.
        if (directory >= 0) {
            fsync(directory);
            close(directory);
        }
        return {};
    }

    FolderListing list_folder(const std::string& folder) override
    {
        FolderListing listing;
        DIR* directory = opendir(folder.c_str());
        if (directory == nullptr) {
            listing.cause = cause_of(errno);
            return listing;
        }
        // Only the two self-references are left out; subfolders and temporary files are listed as
        // well.
        while (const dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                listing.names.push_back(name);
            }
        }
        closedir(directory);
        return listing;
    }

    // An empty file gives an empty string, while a file that cannot be opened or fails midway
    // gives nothing, never a partial text.
    std::optional<std::string> read_file(const std::string& folder, const std::string& name) override
    {
        const int descriptor = open(path_in(folder, name).c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            return std::nullopt;
        }
        std::string text;
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(descriptor, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                close(descriptor);
                return got == 0 ? std::optional<std::string>(std::move(text)) : std::nullopt;
            }
            text.append(buffer, static_cast<std::size_t>(got));
        }
    }

    bool remove_file(const std::string& folder, const std::string& name) override
    {
        return unlink(path_in(folder, name).c_str()) == 0;
    }

    bool make_folders(const std::string& folder, std::string& cause) override
    {
        // Creates each prefix in turn, parents first: "/a/b" makes "/a" at 2 and "/a/b" at 4.
        // Starting at 1 skips the empty prefix before a leading slash.
        for (std::size_t at = 1; at <= folder.size(); ++at) {
            if (at == folder.size() || folder[at] == '/') {
                const std::string part = folder.substr(0, at);
                if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
                    cause = cause_of(errno);
                    return false;
                }
            }
        }
        // mkdir also reports EEXIST when a plain file has the name, so the end result is checked
        // here. An empty `folder` skips the loop and fails here too.
        struct stat status { };
        if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            cause = "not a folder";
            return false;
        }
        return true;
    }

    // Relative values of either variable are ignored, since they would depend on the current
    // directory; the result is empty when neither is usable.
    std::string pending_folder() override
    {
        const char* data_home = std::getenv("XDG_DATA_HOME");
        if (data_home != nullptr && data_home[0] == '/') {
            return std::string(data_home) + "/calibro/pending";
        }
        const char* home = std::getenv("HOME");
        if (home != nullptr && home[0] == '/') {
            return std::string(home) + "/.local/share/calibro/pending";
        }
        return {};
    }

    RoundStamp stamp_at(std::int64_t wall_seconds) override
    {
        RoundStamp stamp;
        const auto now = static_cast<std::time_t>(wall_seconds);
        std::tm local {};
        if (localtime_r(&now, &local) != nullptr) {
            // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1. If the
            // conversion fails, the date and time fields keep their defaults.
            stamp.year = local.tm_year + 1900;
            stamp.month = local.tm_mon + 1;
            stamp.day = local.tm_mday;
            stamp.hours = local.tm_hour;
            stamp.minutes = local.tm_min;
            stamp.seconds = local.tm_sec;
        }
        // Zero-filled and offered one byte short, so the name is terminated even if it is cut.
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0) {
            stamp.computer = host;
            // The name without its domain, as Windows names a computer.
            stamp.computer = stamp.computer.substr(0, stamp.computer.find('.'));
        }
        return stamp;
    }

    std::string path_in(const std::string& folder, const std::string& name) override
    {
        return folder.ends_with('/') ? folder + name : folder + "/" + name;
    }

    std::string absolute_folder(const std::string& folder) override
    {
        // An empty folder stays empty instead of turning into the current directory.
        if (folder.empty() || folder.starts_with('/')) {
            return folder;
        }
        // With a null buffer getcwd allocates the result itself, hence the free below.
        char* current = getcwd(nullptr, 0);
        if (current == nullptr) {
            return folder;
        }
        const std::string absolute = path_in(current, folder);
        std::free(current);
        return absolute;
    }
};

} // namespace

ResultsFiles& system_results_files()
{
    // Never deleted, so the reference stays valid for threads and static destructors that still
    // run while the process ends.
    static auto& files = *new PosixResultsFiles;
    return files;
}
