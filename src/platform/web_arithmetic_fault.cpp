#include "platform/arithmetic_fault.h"

// WebAssembly has no fault signal to route: an integer division by zero traps
// and unwinds to the page, which shows the critical error's box itself.
void route_arithmetic_faults_to(ArithmeticFaultHandler /*handler*/) { }
