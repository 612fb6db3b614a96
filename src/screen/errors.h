#pragma once
// Error numbers and raising. An operation that fails raises its number and
// returns at once with a neutral result; the first error of a step wins and
// every later operation of the step does nothing until the error is dealt
// with at the end of the step. Critical numbers end the process after their
// message box.

#include <atomic>
#include <cstdint>
#include <string>

struct ScreenRuntime;

using ErrorCode = std::int32_t;

struct ErrorState {
    // Raised and handled on the drill thread; the main-loop thread reads it
    // through timer_seconds.
    std::atomic<ErrorCode> pending_error { 0 };
};

void raise_error(ScreenRuntime& runtime, ErrorCode number);

// The numbers the program raises; the error report gives each its message.
// A subroutine return with no call to return to.
inline constexpr ErrorCode return_without_call_error = 3;
// An argument out of range: what most operations raise.
inline constexpr ErrorCode illegal_function_call_error = 5;
// A list index out of range.
inline constexpr ErrorCode subscript_out_of_range_error = 9;
// A resume outside the error handler.
inline constexpr ErrorCode resume_without_error_error = 20;
// A key input asked for a negative number of keys.
inline constexpr ErrorCode bad_file_number_error = 52;
// An image handle that names no image.
inline constexpr ErrorCode invalid_handle_error = 258;

// The critical numbers, which end the process after their box.
// What a hardware arithmetic fault raises (and, in the browser, a WebAssembly
// trap of an integer division).
inline constexpr ErrorCode division_by_zero_error = 11;
// The return stack could not grow.
inline constexpr ErrorCode out_of_stack_space_error = 256;
inline constexpr ErrorCode out_of_memory_error = 257;
// One number a store of the program whose memory ran out, from the first to
// the last; the image table's is the first.
inline constexpr ErrorCode first_store_out_of_memory_error = 502;
inline constexpr ErrorCode image_table_out_of_memory_error = first_store_out_of_memory_error;
inline constexpr ErrorCode last_store_out_of_memory_error = 518;

// A critical error's box, in code page 437.
struct CriticalMessage {
    const char* text;
    std::string caption;
};
[[nodiscard]] CriticalMessage critical_message(ErrorCode number);

[[nodiscard]] bool is_critical_error(ErrorCode number);

[[nodiscard]] inline bool error_pending(const ErrorState& errors)
{
    return errors.pending_error.load(std::memory_order_relaxed) != 0;
}

// Makes a hardware arithmetic fault raise division_by_zero_error on this runtime.
void install_arithmetic_fault_handler(ScreenRuntime& runtime);
