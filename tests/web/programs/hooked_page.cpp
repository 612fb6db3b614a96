// The page with one more entry point, for the tests of the error report's
// box: the drill's own handler takes every error its steps raise, so only a
// test can bring the report up in the page.

#include "display/program.h"
#include "runtime.h"
#include "screen/errors.h"

#include <emscripten.h>

#include <utility>

namespace {

Runtime* hooked_runtime = nullptr;
// An error the drill raises itself at the end of its next step.
int error_at_next_step = 0;

} // namespace

extern "C" {

// Raises `number` as if a step of the drill had, with the drill's handler
// unbound: the drill's next look at its events shows the report. The page
// resumes the drill at its next call (a key, a due time).
EMSCRIPTEN_KEEPALIVE void calibro_test_raise_unhandled_error(int number)
{
    if (hooked_runtime == nullptr) {
        return;
    }
    hooked_runtime->error_trap.error_handler = 0;
    raise_error(*hooked_runtime, number);
    wake_drill(hooked_runtime->wakeup);
}

// Makes the drill raise `number` at the end of its next step, on its own
// fiber: a critical error's box is then the drill's to wait for.
EMSCRIPTEN_KEEPALIVE void calibro_test_raise_error_at_next_step(int number)
{
    error_at_next_step = number;
}

} // extern "C"

int main(int argc, char** argv)
{
    run_program(argc, argv, [](Runtime& runtime) {
        hooked_runtime = &runtime;
        runtime.step_observer = [](DrillRuntime& drill, std::int32_t /*line*/) {
            if (const int number = std::exchange(error_at_next_step, 0); number != 0) {
                raise_error(drill, number);
            }
        };
    });
}
