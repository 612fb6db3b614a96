#include "display/startup.h"

#include "drill/drill.h"
#include "input/clock_random.h"
#include "input/keyboard.h"
#include "input/traps.h"
#include "runtime.h"
#include "screen/screen_mode.h"

void prepare_runtime(Runtime& runtime)
{
    reset_traps(runtime);
    set_clock_base(runtime);
    reset_keyboard(runtime);
    set_screen_mode(runtime, 0, 0, 0, 0, 0, mode_given);
    install_drill(runtime);
}

void run_drill_thread(Runtime& runtime)
{
    try {
        runtime.drill_main(runtime);
    } catch (const DrillThreadReleased&) {
        // Only a test harness releases a parked drill thread.
    }
}
