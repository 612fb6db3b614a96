#pragma once
// What the program takes from its command line: a full-screen position to
// start in, the drill's options, or its usage text or version instead of a window. Reading the
// arguments is a pure function, so that the program can answer before it
// touches the display and every argument list can be tried in a table.

#include "drill/drill_options.h"

#include <string>
#include <string_view>
#include <vector>

// The positions of the Alt+Enter cycle, numbered by the presses that reach
// them from the window.
enum class StartPosition : int {
    windowed = 0,
    stretched = 1,
    stretched_smooth = 2,
    aspect = 3,
    aspect_smooth = 4,
};

struct CommandLine {
    // When false the program opens no window: it writes the two texts and
    // ends with `exit_status`.
    bool run_drill = true;
    StartPosition start = StartPosition::windowed;
    DrillOptions drill;
    // --results=FOLDER: each round's file goes there (empty: none).
    std::string results_folder;
    // --results-table=FOLDER: no drill; the table of the folder's rounds instead.
    std::string results_table_folder;
    std::string standard_output;
    std::string standard_error;
    int exit_status = 0;
};

// `arguments` are those after the program's name.
[[nodiscard]] CommandLine read_command_line(const std::vector<std::string_view>& arguments);
[[nodiscard]] CommandLine read_command_line(int argc, const char* const* argv);

// "calibro 1.0": the version is the build's project version.
[[nodiscard]] std::string version_text();
[[nodiscard]] std::string usage_line();
