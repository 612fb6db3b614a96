#pragma once
// The running program's shared state, gathered in one record that the
// program creates once and passes by reference. A test makes a fresh
// Runtime, runs, inspects and throws it away.

#include "display/frame_lock.h"
#include "display/frame_ring.h"
#include "display/presentation_state.h"
#include "display/printer_state.h"
#include "display/shutdown_state.h"
#include "drill/drill_events.h"
#include "drill/drill_state.h"
#include "input/clock_state.h"
#include "input/error_trap_state.h"
#include "input/event_state.h"
#include "input/keyboard_state.h"
#include "input/trap_state.h"
#include "platform/clock.h"
#include "platform/drill_hand_back.h"
#include "platform/message_box.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/round_results.h"
#include "screen/errors.h"
#include "screen/screen_pages.h"
#include "screen/wakeup.h"

#include <functional>
#include <string>

struct PlatformServices {
    MessageBoxes* message_boxes = nullptr;
    Clock* clock = nullptr;
    Printer* printer = nullptr;
    ProcessControl* process = nullptr;
    // How the drill rests: null to block on a thread of its own; the page's
    // hand-back in the browser.
    DrillHandBack* hand_back = nullptr;
    // Where each round's results go; null where no folder was given a place.
    ResultsKeeper* results = nullptr;
};

struct Runtime {
    PlatformServices platform;
    // The program file as the process was started (argv[0]), in UTF-8; the
    // error report's caption shows its name without the directories.
    std::string program_name = "calibro";

    ScreenPages screen;
    ErrorState errors;
    EventFlags events;
    DrillWakeup wakeup;
    MainLoopWakeup main_loop_wakeup;
    KeyboardState keyboard;
    TrapState traps;
    ErrorTrapState error_trap;
    ClockState clock;
    ShutdownFlags shutdown;
    FrameLock frame_lock;
    FrameRing frames;
    PresentationState presentation;
    PrinterState printer;
    DrillState drill;

    // The drill's main routine. dispatch_events enters it again, as a nested
    // call on the drill thread, to run the exit question (trap entry) or the
    // drill's error handler (error entry).
    std::function<void(Runtime&)> drill_main;
    // Called on the drill thread after every step of the drill with the step's
    // line; empty in the program, set by tests that must see a screen between two steps.
    std::function<void(Runtime&, std::int32_t line)> step_observer;
    // Called on the drill thread at each event of the drill a host may pass
    // on; empty on the desktop, set by the page.
    std::function<void(const DrillEvent&)> drill_event_observer;
    // Called on the window thread right after a picture went onto the window,
    // with the visible_changes of the page it shows; empty in the program, set
    // by measurements of how soon a drawing reaches the screen.
    std::function<void(Runtime&, std::uint64_t page_change)> frame_shown_observer;
    // Set by the window layer before the program's threads start, and never
    // again: wakes the window thread to show the frame that frame production
    // has just made ready. Called on the main-loop thread, without a lock.
    std::function<void()> wake_window;
    // Alt+Enter: the window's full-screen cycle, set by the presentation layer.
    std::function<void(Runtime&)> fullscreen_key;
};
