// The page with one more entry point, for the tests of the error report's
// box: the drill's own handler takes every error its steps raise, so only a
// test can bring the report up in the page.

#include "display/program.h"
#include "runtime.h"
#include "screen/errors.h"

#include <emscripten.h>

namespace {

Runtime* hooked_runtime = nullptr;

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

} // extern "C"

int main(int argc, char** argv)
{
    run_program(argc, argv, [](Runtime& runtime) { hooked_runtime = &runtime; });
}
