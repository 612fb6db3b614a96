#pragma once
// The running program's shared state, gathered in one record that the
// program creates once and passes by reference. A test makes a fresh
// Runtime, runs, inspects and throws it away. Each layer's record holds its
// own state over the records of the layers below it; this one adds the
// display's and is the whole.

#include "display/frame_ring.h"
#include "display/presentation_state.h"
#include "drill/drill_runtime.h"

#include <cstdint>
#include <functional>

struct Runtime : DrillRuntime {
    FrameRing frames;
    PresentationState presentation;

    // Called on the window thread right after a picture went onto the window,
    // with the visible_changes of the page it shows; empty in the program, set
    // by measurements of how soon a drawing reaches the screen.
    std::function<void(Runtime&, std::uint64_t page_change)> frame_shown_observer;
    // Set by the window layer before the program's threads start, and never
    // again: wakes the window thread to show the frame that frame production
    // has just made ready. Called on the main-loop thread, without a lock.
    std::function<void()> wake_window;
};
