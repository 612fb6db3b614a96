// A browser page has no folders: the page keeps no results files, and
// every call says so.

#include "platform/results_files.h"

namespace {

// The one cause shared by the calls that can report a reason: writing, listing and making folders.
const std::string no_folders = "a browser page has no folders";

class PageResultsFiles final : public ResultsFiles {
public:
    FileWriteResult write_new_file(const std::string&, const std::string&, std::string_view) override
    {
        return { FileWrite::failed, no_folders };
    }
    // An empty listing together with the cause, so the caller can tell it from a folder that is
    // merely empty.
    FolderListing list_folder(const std::string&) override { return { {}, no_folders }; }
    // Reading and removing have no room for a cause: they answer with nullopt and false.
    std::optional<std::string> read_file(const std::string&, const std::string&) override { return std::nullopt; }
    bool remove_file(const std::string&, const std::string&) override { return false; }
    bool make_folders(const std::string&, std::string& cause) override
    {
        cause = no_folders;
        return false;
    }
    std::string pending_folder() override { return {}; }
    RoundStamp stamp_at(std::int64_t) override { return {}; }
    // Only joins text and touches no file: "a" and "b" give "a/b".
    std::string path_in(const std::string& folder, const std::string& name) override { return folder + "/" + name; }
    std::string absolute_folder(const std::string& folder) override { return folder; }
};

} // namespace

ResultsFiles& system_results_files()
{
    // Created on the first call and never deleted, so the reference stays valid even while static
    // objects are destroyed.
    static auto& files = *new PageResultsFiles;
    return files;
}
