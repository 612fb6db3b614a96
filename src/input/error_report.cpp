// A pending error at the end of a step goes to the drill's error handler or
// to the error report; the drill's resume ends the handler.

#include "input/error_report.h"

#include "input/input_runtime.h"
#include "input/keyboard.h"
#include "input/traps.h"

#include <new>
#include <string>
#include <utility>

namespace {

// Both ends count: 300 and 315 are critical, 299 and 316 are not. A critical error bypasses the
// drill's handler and offers no way to continue.
bool is_report_critical(ErrorCode number)
{
    return number >= 300 && number <= 315;
}

// The handler runs as a nested call of the main routine, so this returns only once that routine
// does; dispatch_events then looks at resume_requested.
void enter_error_handler(InputRuntime& runtime)
{
    ErrorTrapState& trap = runtime.error_trap;
    trap.error_number = runtime.errors.pending_error;
    // Cleared before the nested call, because read_key and wait_chars return nothing while an
    // error is pending.
    runtime.errors.pending_error = 0;
    trap.in_error_handler = true;
    trap.error_entry = true;
    if (runtime.drill_main) {
        runtime.drill_main(runtime);
    }
}

struct Report {
    std::string text;
    std::string caption;
};

// Error 300 with the default program name gives the caption "Critical Error #300 - calibro".
Report build_report(const InputRuntime& runtime, bool critical)
{
    const ErrorCode number = runtime.errors.pending_error;
    // The line and the number print as unsigned 32-bit values.
    std::string text = "Line: " + std::to_string(static_cast<std::uint32_t>(runtime.error_trap.report_line))
        + " (in main module)\n" + error_message(number) + (critical ? "" : "\nContinue?");
    std::string caption = (critical ? "Critical Error #" : "Unhandled Error #")
        + std::to_string(static_cast<std::uint32_t>(number)) + " - " + program_file_name(runtime.program_name);
    return { std::move(text), std::move(caption) };
}

// Needs pending_error still set, since both the choice of box and the text are taken from it.
void show_report(InputRuntime& runtime)
{
    const bool critical = is_report_critical(runtime.errors.pending_error);
    Report report;
    bool built = true;
    try {
        report = build_report(runtime, critical);
    } catch (const std::bad_alloc&) {
        // With no memory for the text, the process is ended without a box.
        built = false;
    }
    if (!built) {
        runtime.platform.process->end_process(0);
    }
    if (critical) {
        (void)runtime.platform.message_boxes->show_message_box({ .text = report.text,
            .caption = report.caption,
            .buttons = MessageBoxButtons::ok,
            .modality = MessageBoxModality::modal,
            .owned_by_program_window = true });
        runtime.platform.process->end_process(0);
    }
    const MessageBoxResult answer = runtime.platform.message_boxes->show_message_box({ .text = report.text,
        .caption = report.caption,
        .buttons = MessageBoxButtons::yes_no,
        .modality = MessageBoxModality::system_modal,
        .owned_by_program_window = true });
    if (answer == MessageBoxResult::no) {
        request_program_end(runtime);
        park_drill_thread(runtime);
    }
    // Yes, or no box at all: the failing step is dropped and the drill goes on.
    runtime.errors.pending_error = 0;
}

} // namespace

void error_report(InputRuntime& runtime)
{
    const ErrorTrapState& trap = runtime.error_trap;
    // An error raised while in_error_handler is set goes to the report, so a failing handler is
    // not entered again.
    if (trap.error_handler != 0 && !trap.in_error_handler && !is_report_critical(runtime.errors.pending_error)) {
        enter_error_handler(runtime);
        return;
    }
    show_report(runtime);
}

// Only marks the resume: dispatch_events acts on it after the nested main routine has returned,
// and then sets repeat_step.
void resume_after_error(InputRuntime& runtime)
{
    ErrorTrapState& trap = runtime.error_trap;
    if (!trap.in_error_handler) {
        raise_error(runtime, resume_without_error_error);
        return;
    }
    trap.resume_requested = true;
    // run_traps takes no key press while in_error_handler is set; the flag asks for another event
    // check, where waiting presses can be taken.
    runtime.events.pending_event.store(1, std::memory_order_release);
    trap.in_error_handler = false;
    trap.error_number = 0;
}

std::string program_file_name(std::string_view program_file)
{
    // Whichever separator comes last counts: "a\b/calibro" gives "calibro", and a path ending in a
    // separator gives an empty name.
    const std::size_t last_separator = program_file.find_last_of("/\\");
    return std::string(
        last_separator == std::string_view::npos ? program_file : program_file.substr(last_separator + 1));
}
