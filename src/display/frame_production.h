#pragma once
// Frame production: the main-loop thread turns the visible page into a frame
// of 32-bit colour values in the frame ring when the page has changed since
// the last frame built (the drawing operations count the changes), or when a
// frame is forced. Nothing changed, nothing is copied or built.

struct Runtime;

// Whether the next produce_frame would build a frame: the visible page
// changed since the last one, a frame is forced, or the screen is new.
[[nodiscard]] bool frame_due(Runtime& runtime);

// Main-loop thread only. Builds a frame when one is due and the screen is not
// being changed, leaving one new ready slot, moving `latest_frame` and waking
// the window; grants a pending screen-change request at its start and end.
// Returns whether a frame was built.
bool produce_frame(Runtime& runtime);

// Main-loop thread: lets a screen-mode change that waits for frame production
// go ahead.
void stand_aside_for_screen_change(Runtime& runtime);
