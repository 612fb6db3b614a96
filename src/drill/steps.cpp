#include "drill/steps.h"

#include "input/clock_random.h"
#include "input/key_input.h"
#include "screen/graphics.h"
#include "screen/text_output.h"

#include <chrono>
#include <cmath>

std::int32_t as_integer(float value)
{
    return round_even(value);
}

std::int32_t remainder_of(float a, float b)
{
    const std::int32_t divisor = as_integer(b);
    return divisor == 0 ? 0 : as_integer(a) % divisor;
}

double integer_part(double value)
{
    return std::floor(value);
}

double seconds_since(DrillRuntime& runtime, float since)
{
    double elapsed = timer_seconds(runtime) - static_cast<double>(since);
    // The timer restarts at midnight; a pause that spans it still ends by time.
    if (elapsed < 0.0) {
        elapsed += 86400.0;
    }
    return elapsed;
}

void print_item(DrillRuntime& runtime, std::int32_t line, const ByteString& text)
{
    step(runtime, line, [&] { print_fit_check(runtime, text); });
    step(runtime, line, [&] { print_text(runtime, text, false); });
}

void end_printed_line(DrillRuntime& runtime, std::int32_t line)
{
    step(runtime, line, [&] { print_text(runtime, ByteString(), true); });
}

void print_line(DrillRuntime& runtime, std::int32_t line, const ByteString& text)
{
    print_item(runtime, line, text);
    end_printed_line(runtime, line);
}

void print_staying(DrillRuntime& runtime, std::int32_t line, const ByteString& text)
{
    print_item(runtime, line, text);
}

void print_number_item(DrillRuntime& runtime, std::int32_t line, float value)
{
    step(runtime, line, [&] { print_number(runtime, value); });
}

void poll_key(DrillRuntime& runtime, std::int32_t line, ByteString& target, KeyWait wait)
{
    poll_key(runtime, line, target, wait, wake_mark(runtime.wakeup));
}

void poll_key(DrillRuntime& runtime, std::int32_t line, ByteString& target, KeyWait wait, std::uint64_t mark)
{
    step(runtime, line, [&] { target = read_key(runtime); });
    if (!target.empty()) {
        return;
    }
    // A key, a trap or a stop wakes the rest at once. A wait that watches the
    // clock looks at it every 10 ms; one that does not rests until woken, so
    // the thread stays asleep while the student thinks.
    if (wait == KeyWait::key_or_clock) {
        rest_for_clock(runtime.wakeup, *runtime.platform.clock, mark, std::chrono::milliseconds(10));
    } else {
        rest_until_woken(runtime.wakeup, mark);
    }
}

ByteString* list_entry(DrillRuntime& runtime, std::array<ByteString, 101>& list, float index)
{
    const std::int32_t i = as_integer(index);
    if (i < 0 || i > 100) {
        raise_error(runtime, subscript_out_of_range_error);
        return nullptr;
    }
    return &list[static_cast<std::size_t>(i)];
}
