/*
 * Finds the program's file through /proc and takes names and arguments as the bytes the process
 * was given, without conversion.
 */
#include "platform/program_file.h"

#include <unistd.h>

std::string running_program_file(const char* fallback)
{
    char path[4096];
    // readlink writes no terminating zero, so the string is built from the length it returns.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return fallback != nullptr ? fallback : "";
    }
    return std::string(path, static_cast<std::size_t>(length));
}

std::string program_as_started(const char* argv0)
{
    return argv0 != nullptr ? argv0 : "";
}

bool enter_directory(const std::string& directory)
{
    return chdir(directory.c_str()) == 0;
}

std::vector<std::string> program_arguments(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int index = 1; index < argc && argv[index] != nullptr; ++index) {
        arguments.emplace_back(argv[index]);
    }
    return arguments;
}
