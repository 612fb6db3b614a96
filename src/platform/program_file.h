#pragma once
// Where the running program's file is, and moving into a folder.

#include <string>

// The full path of the running program's file as the system knows it, or
// `fallback` (argv[0]) when the system cannot tell.
[[nodiscard]] std::string running_program_file(const char* fallback);

// Makes `directory` (UTF-8) the current directory; false when it cannot be entered.
bool enter_directory(const std::string& directory);
