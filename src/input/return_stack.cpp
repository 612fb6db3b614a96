// The return points of the drill's subroutine calls and trap handlers.
// The stack belongs to the drill thread.

#include "input/traps.h"

#include "input/input_runtime.h"

#include <limits>
#include <new>

namespace {

// The largest return point: 0 ends a trap handler, 1 and 2 are the drill's call sites.
constexpr std::uint32_t last_return_point = 2;

} // namespace

void push_return_point(InputRuntime& runtime, std::uint32_t point)
{
    TrapState& traps = runtime.traps;
    if (traps.return_count >= traps.return_stack.size()) {
        // Only a stack that start-up never sized gets here.
        traps.return_stack.resize(traps.return_count + 1);
    }
    traps.return_stack[traps.return_count] = point;
    ++traps.return_count;
    if (traps.return_count < traps.return_stack.size()) {
        return;
    }
    const std::size_t doubled = traps.return_stack.size() * 2;
    if (doubled > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        raise_error(runtime, out_of_stack_space_error);
        return;
    }
    bool grown = true;
    try {
        traps.return_stack.resize(doubled);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    if (!grown) {
        raise_error(runtime, out_of_stack_space_error);
    }
}

std::uint32_t pop_return_point(InputRuntime& runtime)
{
    TrapState& traps = runtime.traps;
    if (traps.return_count == 0) {
        raise_error(runtime, return_without_call_error);
        return 0;
    }
    --traps.return_count;
    const std::uint32_t point = traps.return_stack[traps.return_count];
    if (point > last_return_point) {
        raise_error(runtime, return_without_call_error);
        return 0;
    }
    return point;
}
