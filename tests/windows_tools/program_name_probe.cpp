// Writes the program's name as the program takes it, for the Wine test that
// starts this program under a name its ANSI code page cannot spell.

#include "platform/program_file.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string name = program_as_started(argc > 0 ? argv[0] : nullptr);
    std::fwrite(name.data(), 1, name.size(), stdout);
    return 0;
}
