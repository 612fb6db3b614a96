// The program's entry.

#include "display/program.h"

int main(int argc, char** argv)
{
    run_program(argc, argv);
}
