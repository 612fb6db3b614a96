#pragma once
// Where the running program's file is, and moving into a folder.

#include <string>
#include <vector>

// The full path of the running program's file as the system knows it, or
// `fallback` (argv[0]) when the system cannot tell.
[[nodiscard]] std::string running_program_file(const char* fallback);

// The program file as the process was started (`argv0`, argv[0]), in UTF-8:
// Windows hands argv[0] over in its ANSI code page, which cannot spell every
// name, so there it is read again from the wide command line.
[[nodiscard]] std::string program_as_started(const char* argv0);

// The arguments after the program's name, in UTF-8: on Windows read again
// from the wide command line by the C runtime's rules, so that a folder named
// in any script arrives as it was typed.
[[nodiscard]] std::vector<std::string> program_arguments(int argc, const char* const* argv);

// Makes `directory` (UTF-8) the current directory; false when it cannot be entered.
bool enter_directory(const std::string& directory);
