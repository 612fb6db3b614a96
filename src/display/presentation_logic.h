#pragma once
// The window-independent half of showing frames: which slot to show, whether
// to redraw, what to ask of the window toolkit, where the picture goes and
// which texels it samples, and the Alt+Enter cycle. The OpenGL/freeglut glue
// runs on the window thread and only carries out a RedrawPlan.

#include <array>
#include <cstdint>
#include <vector>

struct Runtime;
struct PresentationState;

enum BarKind : std::int32_t { no_bars = 0, bars_left_and_right = 1, bars_above_and_below = 2 };

// Inclusive window pixels.
struct WindowRectangle {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = -1;
    std::int32_t bottom = -1;
    bool operator==(const WindowRectangle&) const = default;
};

struct DestinationRectangle {
    WindowRectangle area;
    float scale_x = 1.0F;
    float scale_y = 1.0F;
    bool smoothing = false;
    std::int32_t bars = no_bars;
};

struct SlotChoice {
    int slot = -1; // the slot now on screen, -1 when there is none
    bool changed = false; // a ready slot was just put on screen
};

// Puts the newest ready slot newer than the one on screen in state 4 and
// frees every older ready or shown slot; keeps the slot on screen otherwise.
[[nodiscard]] SlotChoice take_newest_frame(Runtime& runtime);

// The slot on screen, taken no newer one: what a paused window repaints.
[[nodiscard]] SlotChoice slot_on_screen_now(Runtime& runtime);

// Where a frame of frame_width × frame_height goes in a client area of
// client_width × client_height.
[[nodiscard]] DestinationRectangle destination_rectangle(std::int32_t frame_width, std::int32_t frame_height,
    std::int32_t client_width, std::int32_t client_height, std::int32_t fullscreen_mode, bool smooth_scaling);

// The areas beside the picture that are painted black: empty rectangles when
// there are no bars.
[[nodiscard]] std::array<WindowRectangle, 2> bar_areas(
    const DestinationRectangle& destination, std::int32_t client_width, std::int32_t client_height);

// Texture coordinates of the frame's texels, kept a hundredth of a texel
// inside so that no neighbouring texel bleeds in.
struct TextureRange {
    float left = 0.0F;
    float right = 0.0F;
    float top = 0.0F;
    float bottom = 0.0F;
};
[[nodiscard]] TextureRange texture_range(
    std::int32_t frame_width, std::int32_t frame_height, std::int32_t texture_width, std::int32_t texture_height);

[[nodiscard]] std::int32_t next_power_of_two(std::int32_t value);

// The frame copied to the top-left of a power-of-two image, with the last
// column and row repeated once to the right and below for linear filtering.
struct PaddedFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
};
[[nodiscard]] PaddedFrame pad_to_power_of_two(const std::uint32_t* pixels, std::int32_t width, std::int32_t height);

// What one call of the display callback has to do. The callback runs only
// when the window needs painting (a frame is ready, the window was exposed
// or resized), so it always draws once there is a frame. When `draw` is set the
// glue must, in this order: reshape the window to the reshape size and post a
// redisplay if asked, go full screen if asked, clear, upload the slot's
// pixels if asked (updating the texture fields of PresentationState), draw
// the destination rectangle and its bars, and end with finish_redraw.
struct RedrawPlan {
    bool draw = false;
    int slot = -1;
    bool upload_texture = false;
    bool reshape_window = false;
    std::int32_t reshape_width = 0;
    std::int32_t reshape_height = 0;
    bool enter_full_screen = false;
    bool post_redisplay = false;
    DestinationRectangle destination;
};
[[nodiscard]] RedrawPlan plan_redraw(Runtime& runtime);

// Ends the redraw that plan_redraw began, so that the next one may start.
void finish_redraw(Runtime& runtime);

// The resize callback's bookkeeping.
void note_window_resized(PresentationState& presentation, std::int32_t width, std::int32_t height);

// Alt+Enter: windowed → stretched → stretched smooth → aspect kept →
// aspect kept smooth → windowed; with aspect_kept_first, windowed → aspect
// kept → aspect kept smooth → stretched → stretched smooth → windowed.
void fullscreen_key_cycle(Runtime& runtime);

// Leaves the full-screen state as that many Alt+Enter presses from the
// window leave it, so the first redraw goes there; the keys go on from it.
void press_fullscreen_key(Runtime& runtime, int presses);

// Makes Alt+Enter reach fullscreen_key_cycle.
void install_presentation_hooks(Runtime& runtime);
