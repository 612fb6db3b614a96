#pragma once
// One table of every round in a results folder, for the teacher: the round
// row of each of the program's files, oldest first, as one CSV of the same
// conventions with a row of column names on top. Files that are not the
// program's (a stranger's, one still being written or left half-written)
// are left out and named.

#include "platform/results_files.h"

#include <string>
#include <vector>

struct ResultsTable {
    bool folder_read = false;
    std::string text; // the CSV, when the folder could be read
    // One line each for standard error: the folder that could not be read,
    // or the files left out.
    std::vector<std::string> complaints;
};

[[nodiscard]] ResultsTable results_table(ResultsFiles& files, const std::string& folder);
