#pragma once
// What the window shows and how: the window's client size, the frame on
// screen and its texture, and the full-screen state. Everything here belongs
// to the window thread (display, resize and keyboard callbacks); the
// full-screen request and smoothing are also set before the window exists,
// when the program starts in full screen.

#include <atomic>
#include <cstdint>

enum FullscreenMode : std::int32_t { windowed = 0, fullscreen_stretched = 1, fullscreen_aspect_kept = 2 };

inline constexpr std::int32_t no_fullscreen_request = -1;

struct PresentationState {
    std::int32_t client_width = 640;
    std::int32_t client_height = 400;

    // The frame last drawn, and the one drawn before it.
    std::int32_t frame_width = 640;
    std::int32_t frame_height = 400;
    std::int32_t previous_frame_width = 640;
    std::int32_t previous_frame_height = 400;

    // Texture holding the frame on screen (0: none) and its size, which is
    // larger than the frame when the power-of-two fallback padded it.
    std::uint32_t texture = 0;
    std::int32_t texture_width = 0;
    std::int32_t texture_height = 0;

    std::int32_t fullscreen_mode = windowed;
    std::atomic<std::int32_t> fullscreen_request { no_fullscreen_request };
    std::atomic<std::int32_t> smooth_scaling { 0 };
    std::int32_t window_follows_screen = 1;
    // Where the full screen keeps keys beside the picture (a browser tab on
    // a touch screen), Alt+Enter goes to the aspect kept before stretching.
    std::atomic<std::int32_t> aspect_kept_first { 0 };

    std::int32_t resize_pending = 1;
    bool projection_stale = true;
    // Whether the OpenGL framebuffer-object extension is present.
    bool framebuffer_objects = false;
    bool presenting = false; // guards present_frame against re-entry
};
