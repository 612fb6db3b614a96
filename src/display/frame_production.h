#pragma once
// Frame production: the main-loop thread turns the visible page into a frame
// of 32-bit colour values in the frame ring, about 30 times a second. A run
// whose page and palette equal the last frame built copies nothing and only
// moves `latest_frame`, which still makes the window redraw. Between those
// runs the main loop looks again and builds a frame only if the page changed,
// so what the drill draws reaches the window a cycle sooner.

struct Runtime;

// Main-loop thread only. Leaves at most one new ready slot and updates
// `latest_frame`; also grants a pending screen-change request at its start
// and at its end.
void produce_frame(Runtime& runtime);

// Main-loop thread only, on the cycles between produce_frame runs: the same
// run when the visible page or its palette changed since the last frame (or a
// full frame is forced); otherwise nothing at all, not even a move of
// `latest_frame`, so an idle screen is redrawn no more often.
void produce_changed_frame(Runtime& runtime);
