#include "platform/floating_point.h"

// WebAssembly computes in IEEE single and double precision, rounds to
// nearest and never traps: there is no control word to set.
void use_extended_precision_floating_point() { }
