#pragma once
// Where the running program's file is, and moving into a folder.

#include <string>

// The full path of the running program's file as the system knows it, or
// `fallback` (argv[0]) when the system cannot tell.
[[nodiscard]] std::string running_program_file(const char* fallback);

// The program file as the process was started (`argv0`, argv[0]), in UTF-8:
// Windows hands argv[0] over in its ANSI code page, which cannot spell every
// name, so there it is read again from the wide command line.
[[nodiscard]] std::string program_as_started(const char* argv0);

// Makes `directory` (UTF-8) the current directory; false when it cannot be entered.
bool enter_directory(const std::string& directory);
