#pragma once
// Frame production: the main-loop thread turns the visible page into a frame
// of 32-bit colour values in the frame ring, about 30 times a second. A run
// whose page and palette equal the last frame built copies nothing and only
// moves `latest_frame`, which still makes the window redraw.

struct Runtime;

// Main-loop thread only. Leaves at most one new ready slot and updates
// `latest_frame`; also grants a pending screen-change request at its start
// and at its end.
void produce_frame(Runtime& runtime);
