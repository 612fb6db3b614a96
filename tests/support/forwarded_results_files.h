/*
 * Passes each call unchanged to the one object that `system_results_files()` gives and returns its
 * answer, so a derived double overrides just the calls it wants to alter.
 */
#pragma once
// The system's results file calls, for a test double to take a hand in some of them.

#include "platform/results_files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ForwardedResultsFiles : public ResultsFiles {
public:
    // An override here sees only calls made through this object; calls that `system` makes on
    // itself bypass it.
    FileWriteResult write_new_file(const std::string& folder, const std::string& name, std::string_view text) override
    {
        return system.write_new_file(folder, name, text);
    }
    FolderListing list_folder(const std::string& folder) override { return system.list_folder(folder); }
    std::optional<std::string> read_file(const std::string& folder, const std::string& name) override
    {
        return system.read_file(folder, name);
    }
    bool remove_file(const std::string& folder, const std::string& name) override
    {
        return system.remove_file(folder, name);
    }
    // `cause` goes on by reference, so whatever `system` writes there reaches the caller.
    bool make_folders(const std::string& folder, std::string& cause) override
    {
        return system.make_folders(folder, cause);
    }
    std::string pending_folder() override { return system.pending_folder(); }
    RoundStamp stamp_at(std::int64_t wall_seconds) override { return system.stamp_at(wall_seconds); }
    std::string path_in(const std::string& folder, const std::string& name) override
    {
        return system.path_in(folder, name);
    }
    std::string absolute_folder(const std::string& folder) override { return system.absolute_folder(folder); }

    // Bound at construction and not owned; an override can still call through it to let the real
    // operation happen.
    ResultsFiles& system = system_results_files();
};
