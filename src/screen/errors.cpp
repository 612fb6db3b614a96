/*
 * Records ordinary errors for later handling and ends the process for critical ones. raise_error
 * first asks is_critical_error; a critical number gets its text from critical_message, a
 * system-modal box and the end of the process. Any other number is stored in the runtime's error
 * state and announced through its event flag. Hardware arithmetic faults join the same path
 * through a handler that finds the runtime in a global pointer.
 */
#include "screen/errors.h"

#include "platform/arithmetic_fault.h"
#include "screen/screen_runtime.h"

#include <atomic>
#include <string>

CriticalMessage critical_message(ErrorCode number)
{
    if (number == division_by_zero_error) {
        return { "Division by zero", "Critical Error" };
    }
    if (number == out_of_stack_space_error) {
        return { "Out of stack space", "Critical Error" };
    }
    if (number == out_of_memory_error) {
        return { "Out of memory", "Critical Error #1" };
    }
    // Store numbers count on from the "#1" above: 502 gives "#2" and 518 gives "#18".
    return { "Out of memory", "Critical Error #" + std::to_string(number - 500) };
}

namespace {

// The fault handler has no other way to reach the program's state.
std::atomic<ScreenRuntime*> fault_runtime { nullptr };

void on_arithmetic_fault()
{
    // Returning would run the faulting instruction again; the critical
    // error ends the process instead.
    raise_error(*fault_runtime.load(), division_by_zero_error);
}

} // namespace

bool is_critical_error(ErrorCode number)
{
    return number == division_by_zero_error || number == out_of_stack_space_error || number == out_of_memory_error
        || (number >= first_store_out_of_memory_error && number <= last_store_out_of_memory_error);
}

void raise_error(ScreenRuntime& runtime, ErrorCode number)
{
    // Tested before the pending check, so an earlier ordinary error cannot hold back a critical
    // one.
    if (is_critical_error(number)) {
        const CriticalMessage message = critical_message(number);
        (void)runtime.platform.message_boxes->show_message_box({ .text = message.text,
            .caption = message.caption,
            .buttons = MessageBoxButtons::ok,
            .modality = MessageBoxModality::system_modal,
            .owned_by_program_window = true });
        runtime.platform.process->end_process(0);
    }
    if (runtime.errors.pending_error != 0) {
        return;
    }
    // Zero means that nothing is pending, so zero and negative numbers are stored as 5.
    runtime.errors.pending_error = number <= 0 ? illegal_function_call_error : number;
    runtime.events.pending_event.store(1, std::memory_order_release);
}

void install_arithmetic_fault_handler(ScreenRuntime& runtime)
{
    // Stored before the route is set, because the handler dereferences this pointer without a
    // test.
    fault_runtime.store(&runtime);
    route_arithmetic_faults_to(on_arithmetic_fault);
}
