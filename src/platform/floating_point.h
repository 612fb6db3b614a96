#pragma once
// The floating-point environment the drill computes in.

// x87 arithmetic in 64-bit extended precision, rounding to nearest, every
// floating-point exception masked and cleared (on this thread).
void use_extended_precision_floating_point();
