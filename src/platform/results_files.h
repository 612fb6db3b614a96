#pragma once
// The file calls of the results, over folders named in UTF-8 (on Windows
// any script and UNC paths, \\server\share\…). One implementation per
// system, and a test double.

#include "platform/round_results.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class FileWrite { written, name_taken, failed };
struct FileWriteResult {
    FileWrite outcome = FileWrite::written;
    std::string cause; // why it failed, in words
};

struct FolderListing {
    std::vector<std::string> names; // the folder's entries, without "." and ".."
    std::string cause; // why it could not be read; empty when it could
};

class ResultsFiles {
public:
    virtual ~ResultsFiles() = default;
    // Writes the whole text as `name` in `folder`, or nothing: through a
    // temporary file in the folder, flushed to the disk, then given its name
    // without ever replacing a file of that name (`name_taken`).
    [[nodiscard]] virtual FileWriteResult write_new_file(
        const std::string& folder, const std::string& name, std::string_view text)
        = 0;
    [[nodiscard]] virtual FolderListing list_folder(const std::string& folder) = 0;
    [[nodiscard]] virtual std::optional<std::string> read_file(const std::string& folder, const std::string& name) = 0;
    virtual bool remove_file(const std::string& folder, const std::string& name) = 0;
    // Makes the folder and those above it that are missing; false (with `cause`) when it cannot.
    virtual bool make_folders(const std::string& folder, std::string& cause) = 0;
    // The user's own folder for results that could not be written where
    // they belong; empty when the system does not say where the user's data goes.
    [[nodiscard]] virtual std::string pending_folder() = 0;
    // The local date and time of a second of the wall clock (std::time's),
    // and the computer's name.
    [[nodiscard]] virtual RoundStamp stamp_at(std::int64_t wall_seconds) = 0;
    // A name in a folder, as the system writes paths.
    [[nodiscard]] virtual std::string path_in(const std::string& folder, const std::string& name) = 0;
    // A folder given relative to the current folder, made absolute (the
    // program moves into its own folder as it starts).
    [[nodiscard]] virtual std::string absolute_folder(const std::string& folder) = 0;
};

// The system's own, made at the first call and kept until the process ends.
[[nodiscard]] ResultsFiles& system_results_files();
