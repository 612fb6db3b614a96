#pragma once
// Error numbers and raising. An operation that fails raises its number and
// returns at once with a neutral result; the first error of a step wins and
// every later operation of the step does nothing until the error is dealt
// with at the end of the step. Critical numbers end the process after their
// message box.

#include <atomic>
#include <cstdint>
#include <string>

struct Runtime;

using ErrorCode = std::int32_t;

struct ErrorState {
    // Raised and handled on the drill thread; the main-loop thread reads it
    // through timer_seconds.
    std::atomic<ErrorCode> pending_error { 0 };
};

void raise_error(Runtime& runtime, ErrorCode number);

// What a hardware arithmetic fault raises (and, in the browser, a WebAssembly
// trap of an integer division).
inline constexpr ErrorCode division_by_zero_error = 11;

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
void install_arithmetic_fault_handler(Runtime& runtime);
