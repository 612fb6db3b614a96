#include "platform/program_file.h"

// A page is not a file the program can look up, nor is there a directory
// to enter: the drill reads no files.
std::string running_program_file(const char* fallback)
{
    return fallback != nullptr ? fallback : "";
}

bool enter_directory(const std::string& /*directory*/)
{
    return false;
}

std::vector<std::string> program_arguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int index = 1; index < argc && argv[index] != nullptr; ++index) {
        arguments.emplace_back(argv[index]);
    }
    return arguments;
}
