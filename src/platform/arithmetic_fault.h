#pragma once
// Hardware arithmetic faults (an integer division by zero, and any
// floating-point trap that is unmasked) on any of the program's threads are
// handed to one function, which must not return: returning would run the
// faulting instruction again.

using ArithmeticFaultHandler = void (*)();

// Installs `handler` for the whole process, replacing an earlier one.
void route_arithmetic_faults_to(ArithmeticFaultHandler handler);
