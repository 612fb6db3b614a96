#pragma once
// Seconds since midnight in ticks of 1/18.2 s, and the 24-bit random generator.

#include <cstdint>

struct InputRuntime;

// Fixes the clock's base on a wall-clock second boundary.
void set_clock_base(InputRuntime& runtime);
void seed_random(InputRuntime& runtime, double x);
[[nodiscard]] float next_random(InputRuntime& runtime);
// accuracy_given false: ticks of 1/18.2 s, single precision.
[[nodiscard]] double timer_seconds(InputRuntime& runtime, double accuracy = 0.0, bool accuracy_given = false);
