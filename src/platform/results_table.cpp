/*
 * Gathers the round rows of a folder into one CSV. Names are sorted and sifted first, then each
 * remaining file is read and checked by round_row_of_file, and the rows that pass are sorted by
 * time and written under a heading. A file that fails costs one complaint and not the table; an
 * unreadable folder ends the work early, with folder_read false and text empty.
 */
#include "platform/results_table.h"

#include "platform/results_csv.h"
#include "platform/results_file_name.h"

#include <algorithm>
#include <tuple>

ResultsTable results_table(ResultsFiles& files, const std::string& folder)
{
    ResultsTable table;
    const FolderListing listing = files.list_folder(folder);
    if (!listing.cause.empty()) {
        table.complaints.push_back("calibro: " + folder + " cannot be read: " + listing.cause + "\n");
        return table;
    }
    table.folder_read = true;
    struct Found {
        std::vector<std::string> row;
        std::string name;
    };
    std::vector<Found> rounds;
    std::vector<std::string> names = listing.names;
    // Puts the complaints in name order, whatever order the folder is listed in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = files.path_in(folder, name);
        if (is_temporary_file_name(name)) {
            table.complaints.push_back(
                "calibro: left out " + path + ": a file still being written, or left half-written\n");
            continue;
        }
        if (!is_results_file_name(name)) {
            table.complaints.push_back("calibro: left out " + path + ": not a results file of calibro\n");
            continue;
        }
        const std::optional<std::string> text = files.read_file(folder, name);
        if (!text) {
            table.complaints.push_back("calibro: left out " + path + ": it cannot be read\n");
            continue;
        }
        // A fitting name proves nothing about the content, so the text has to pass as well.
        std::optional<std::vector<std::string>> row = round_row_of_file(*text);
        if (!row) {
            table.complaints.push_back("calibro: left out " + path + ": not a results file of calibro\n");
            continue;
        }
        rounds.push_back({ std::move(*row), name });
    }
    // Date and time as written sort as they run; the name orders a minute's rounds.
    std::stable_sort(rounds.begin(), rounds.end(), [](const Found& a, const Found& b) {
        // round_row_of_file returns rows of eight fields, so both indexes exist. The time includes
        // seconds, so the name decides only between rounds of the same second.
        return std::tie(a.row[0], a.row[1], a.name) < std::tie(b.row[0], b.row[1], b.name);
    });
    // These headings must keep the field order of round_row.
    table.text = std::string(utf8_byte_order_mark)
        + csv_row({ "data", "ora", "computer", "studente", "opzioni", "letture", "errori", "punteggio" });
    for (const Found& round : rounds) {
        table.text += csv_row(round.row);
    }
    return table;
}
