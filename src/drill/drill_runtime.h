#pragma once
// The drill's record over the input's: the drill's state and its printer page.

#include "drill/drill_events.h"
#include "drill/drill_state.h"
#include "drill/printer_state.h"
#include "input/input_runtime.h"

#include <cstdint>
#include <functional>

struct DrillRuntime : InputRuntime {
    PrinterState printer;
    DrillState drill;

    // Called on the drill thread after every step of the drill with the step's
    // line; empty in the program, set by tests that must see a screen between two steps.
    std::function<void(DrillRuntime&, std::int32_t line)> step_observer;
    // Called on the drill thread at each event of the drill a host may pass
    // on; empty on the desktop, set by the page.
    std::function<void(const DrillEvent&)> drill_event_observer;
    // The number each reading's opening seeds the random generator with;
    // empty in the program, which seeds it with the timer's seconds. Set by
    // the test program that opens its readings at given measures.
    std::function<double(DrillRuntime&)> opening_seed;
};
