#pragma once
// The screen's record: the pages, errors and events, the drill's and the
// main loop's rests, the frame handshake, the stop that ends every wait,
// the print head, and the platform's services. Screen operations receive it;
// the layers above derive their records from it, and Runtime is the whole.

#include "platform/clock.h"
#include "platform/drill_hand_back.h"
#include "platform/message_box.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/round_results.h"
#include "screen/errors.h"
#include "screen/event_state.h"
#include "screen/frame_lock.h"
#include "screen/print_head.h"
#include "screen/screen_pages.h"
#include "screen/shutdown_state.h"
#include "screen/wakeup.h"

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

struct ScreenRuntime {
    PlatformServices platform;
    ScreenPages screen;
    ErrorState errors;
    EventFlags events;
    DrillWakeup wakeup;
    MainLoopWakeup main_loop_wakeup;
    ShutdownFlags shutdown;
    FrameLock frame_lock;
    PrintHead print_head;
};
