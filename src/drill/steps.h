#pragma once
// The discipline of the drill's steps. Each call of an operation, each
// assignment and each test is a step; after every step the drill looks at
// pending_event and, when it is set, lets dispatch_events deal with it.
// When the error handler resumed after an error raised by the step, the step
// runs again from its beginning. Numbered lines check for events on entry
// and are never repeated.

#include "drill/drill_runtime.h"
#include "input/traps.h"
#include "screen/byte_string.h"

#include <chrono>
#include <cstdint>

template <typename Body> void step(DrillRuntime& runtime, std::int32_t line, Body&& body)
{
    for (;;) {
        body();
        if (runtime.step_observer) {
            runtime.step_observer(runtime, line);
        }
        if (runtime.events.pending_event.load(std::memory_order_acquire) == 0) {
            return;
        }
        dispatch_events(runtime, line);
        if (runtime.events.repeat_step == 0) {
            return;
        }
    }
}

// A step that tests a condition: a branch or the head of a loop.
template <typename Test> [[nodiscard]] bool test_step(DrillRuntime& runtime, std::int32_t line, Test&& test)
{
    bool result = false;
    step(runtime, line, [&] { result = test(); });
    return result;
}

// Tells the host, where there is one, what just happened in the drill.
inline void tell_host(DrillRuntime& runtime, const DrillEvent& event)
{
    if (runtime.drill_event_observer) {
        runtime.drill_event_observer(event);
    }
}

inline void numbered_line(DrillRuntime& runtime, std::int32_t line)
{
    if (runtime.events.pending_event.load(std::memory_order_acquire) != 0) {
        dispatch_events(runtime, line);
    }
}

// A counted loop of a 32-bit variable: the counter is kept in 64 bits, the
// variable is set from it before each test, and after a pass the counter
// becomes step + variable. The variable ends holding the first value past
// the limit (a loop from 20 to 110 leaves 111).
template <typename Body>
void counted_loop(DrillRuntime& runtime, std::int32_t line, float& variable, double start, double limit,
    double increment, Body&& body)
{
    double counter = start;
    for (;;) {
        const bool more = test_step(runtime, line, [&] {
            variable = static_cast<float>(counter);
            return counter <= limit;
        });
        if (!more) {
            return;
        }
        body();
        counter = increment + static_cast<double>(variable);
    }
}

// The integer a number stands for where an operation takes an integer: halves to even.
[[nodiscard]] std::int32_t as_integer(float value);
// The remainder of the two rounded values.
[[nodiscard]] std::int32_t remainder_of(float a, float b);
// The floor, taken in 64-bit floating point.
[[nodiscard]] double integer_part(double value);
// timer_seconds() − since, in 64 bits, with a day added across midnight.
[[nodiscard]] double seconds_since(DrillRuntime& runtime, float since);

// Printed lines: "print t" is the fit check, the text and the end of the
// line; "staying" leaves the cursor behind the text.
void print_item(DrillRuntime& runtime, std::int32_t line, const ByteString& text);
void end_printed_line(DrillRuntime& runtime, std::int32_t line);
void print_line(DrillRuntime& runtime, std::int32_t line, const ByteString& text);
void print_staying(DrillRuntime& runtime, std::int32_t line, const ByteString& text);
void print_number_item(DrillRuntime& runtime, std::int32_t line, float value);

// Waits while `waiting` (a step of its own) holds, which watches the clock.
template <typename Waiting>
void wait_for_clock(DrillRuntime& runtime, std::int32_t line, Waiting&& waiting, std::chrono::microseconds look_again)
{
    for (;;) {
        // Taken before the look, so that a move of the clock between the
        // look and the rest ends the rest.
        const std::uint64_t mark = wake_mark(runtime.wakeup);
        if (!test_step(runtime, line, waiting)) {
            return;
        }
        rest_for_clock(runtime.wakeup, *runtime.platform.clock, mark, look_again);
    }
}

// What a read_key loop waits for besides a key: only a key (a trap or a
// stop wakes it too), or also the clock, which it must look at again soon.
enum class KeyWait { key_only, key_or_clock };

// One poll of a read_key wait: takes a key into `target`; with none waiting
// the drill rests until a key, a trap or a stop wakes it, and when the loop
// also watches the clock, at most 10 ms.
void poll_key(DrillRuntime& runtime, std::int32_t line, ByteString& target, KeyWait wait);
// The same poll resting past `mark`, taken by a loop that watches the clock
// before its look at the clock, so that a move after that look ends the rest.
void poll_key(DrillRuntime& runtime, std::int32_t line, ByteString& target, KeyWait wait, std::uint64_t mark);

// Entry i of a list; an index outside 0..100 raises 9 and gives null.
[[nodiscard]] ByteString* list_entry(DrillRuntime& runtime, std::array<ByteString, 101>& list, float index);
