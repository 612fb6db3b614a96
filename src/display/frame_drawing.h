#pragma once
// The OpenGL half of showing a frame, on the window thread with the window's
// context current: the frame's texture and the two textured triangles that
// put it in the destination rectangle.

struct Runtime;
struct FrameSlot;
struct DestinationRectangle;

// Replaces the texture by one holding the slot's pixels; falls back to a
// power-of-two copy, then to mipmaps, and alerts when all three fail.
void upload_frame_texture(Runtime& runtime, const FrameSlot& slot);

// Clears the window and draws the texture of a frame of the slot's size
// into the destination, with black bars beside it.
void draw_frame(Runtime& runtime, const FrameSlot& slot, const DestinationRectangle& destination);
