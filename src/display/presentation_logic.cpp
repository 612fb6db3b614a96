/*
 * Decides what a redraw shows and leaves the drawing to its caller. plan_redraw claims a ring
 * slot, settles pending window and full-screen changes, and works out where the picture lies;
 * finish_redraw then lets the next plan through. The full-screen key only stores a request and
 * forces a frame, and a later plan carries the request out. A resize that a plan asks for holds
 * such requests back until note_window_resized reports the new size.
 */
#include "display/presentation_logic.h"

#include "runtime.h"

#include <algorithm>
#include <cmath>

namespace {

// The index must be 0 to 2; callers test for -1, their mark for no slot, before they come here.
FrameSlot& slot_at(Runtime& runtime, int index)
{
    return runtime.frames.frame_ring[static_cast<std::size_t>(index)];
}

// Frees the slots older than the one just put on screen.
void free_older_slots(Runtime& runtime, int chosen, std::int64_t chosen_number)
{
    for (int index = 0; index < 3; ++index) {
        if (index == chosen) {
            continue;
        }
        FrameSlot& slot = slot_at(runtime, index);
        std::int32_t state = slot.state.load(std::memory_order_acquire);
        // With frame 7 just chosen, a ready 6 and an on-screen 5 are freed, while a ready 8 stays
        // for the next redraw. A slot being written is the producer's.
        if ((state != slot_ready && state != slot_on_screen)
            || slot.sequence.load(std::memory_order_relaxed) >= chosen_number) {
            continue;
        }
        if (slot.state.compare_exchange_strong(state, slot_free, std::memory_order_acq_rel)
            && slot.sequence.load(std::memory_order_relaxed) > chosen_number) {
            // The producer refilled this slot between our look and the
            // exchange, so a newer frame was just dropped: have it built again.
            request_full_frame(runtime);
        }
    }
}

} // namespace

SlotChoice take_newest_frame(Runtime& runtime)
{
    // A lost exchange means the ring has changed, so each pass looks at all the slots afresh.
    for (;;) {
        int on_screen = -1;
        // Frames are numbered from 1, so with nothing on screen any ready frame beats this 0.
        std::int64_t baseline = 0;
        for (int index = 0; index < 3; ++index) {
            const FrameSlot& slot = slot_at(runtime, index);
            if (slot.state.load(std::memory_order_acquire) == slot_on_screen) {
                on_screen = index;
                baseline = slot.sequence.load(std::memory_order_relaxed);
            }
        }
        int chosen = -1;
        std::int64_t chosen_number = baseline;
        for (int index = 0; index < 3; ++index) {
            const FrameSlot& slot = slot_at(runtime, index);
            if (slot.state.load(std::memory_order_acquire) == slot_ready) {
                const std::int64_t number = slot.sequence.load(std::memory_order_relaxed);
                // With 5 on screen and 4 and 6 ready, 6 is taken; a ready 4 alone would not put an
                // older picture back.
                if (number > chosen_number) {
                    chosen = index;
                    chosen_number = number;
                }
            }
        }
        if (chosen < 0) {
            return { on_screen, false };
        }
        std::int32_t expected = slot_ready;
        // Fails only when the producer reclaimed that slot meanwhile.
        if (slot_at(runtime, chosen)
                .state.compare_exchange_strong(expected, slot_on_screen, std::memory_order_acq_rel)) {
            // The old picture's slot is given up only after the new one is claimed, so a failed
            // claim still leaves something to show.
            free_older_slots(runtime, chosen, chosen_number);
            return { chosen, true };
        }
    }
}

// Claims and frees nothing, so frames that become ready during a pause do not replace the picture.
SlotChoice slot_on_screen_now(Runtime& runtime)
{
    for (int index = 0; index < 3; ++index) {
        if (slot_at(runtime, index).state.load(std::memory_order_acquire) == slot_on_screen) {
            return { index, false };
        }
    }
    return {};
}

// Edges are inclusive: a width is right - left + 1, and the last pixel of a 640-wide area is 639.
DestinationRectangle destination_rectangle(std::int32_t frame_width, std::int32_t frame_height,
    std::int32_t client_width, std::int32_t client_height, std::int32_t fullscreen_mode, bool smooth_scaling)
{
    const bool scaling = fullscreen_mode != windowed;
    const bool aspect_kept = fullscreen_mode == fullscreen_aspect_kept;
    const bool same_size = frame_width == client_width && frame_height == client_height;
    DestinationRectangle destination;
    // A minimised window reports no area: nothing sensible to scale to.
    if (same_size || !scaling || client_width <= 0 || client_height <= 0 || frame_width <= 0 || frame_height <= 0) {
        // Pixel for pixel from the top-left corner; a larger frame is cut.
        destination.area = { 0, 0, frame_width - 1, frame_height - 1 };
        return destination;
    }
    destination.smoothing = smooth_scaling;
    destination.area = { 0, 0, client_width - 1, client_height - 1 };
    const double frame_aspect = static_cast<double>(frame_width) / frame_height;
    const double client_aspect = static_cast<double>(client_width) / client_height;
    // Equal aspects keep the whole client area, as the stretched mode does, and get no bars.
    if (aspect_kept && client_aspect != frame_aspect) {
        // A 640×400 frame in a 1920×1080 client: the picture is 1.6 × 1080 = 1728 wide, from 960 -
        // 864 = 96 to 1823.
        if (client_aspect > frame_aspect) {
            const auto picture = static_cast<std::int32_t>(std::trunc(frame_aspect * client_height));
            destination.area.left = client_width / 2 - picture / 2;
            destination.area.right = destination.area.left + picture - 1;
            destination.bars = bars_left_and_right;
        } else {
            // The same frame in a 1024×768 client: the picture is 1024 / 1.6 = 640 high, from 384
            // - 320 = 64 to 703.
            const auto picture = static_cast<std::int32_t>(std::trunc(client_width / frame_aspect));
            destination.area.top = client_height / 2 - picture / 2;
            destination.area.bottom = destination.area.top + picture - 1;
            destination.bars = bars_above_and_below;
        }
    }
    // Taken from the final area, one factor for each axis: 1728 / 640 = 2.7 across in the first
    // example, and 1080 / 400 = 2.7 down.
    destination.scale_x
        = static_cast<float>(destination.area.right - destination.area.left + 1) / static_cast<float>(frame_width);
    destination.scale_y
        = static_cast<float>(destination.area.bottom - destination.area.top + 1) / static_cast<float>(frame_height);
    return destination;
}

// The bars meet the picture without overlap: for a picture from 96 to 1823 in a 1920-wide client
// they cover 0 to 95 and 1824 to 1919.
std::array<WindowRectangle, 2> bar_areas(
    const DestinationRectangle& destination, std::int32_t client_width, std::int32_t client_height)
{
    const WindowRectangle& picture = destination.area;
    switch (destination.bars) {
    case bars_left_and_right:
        return { WindowRectangle { 0, 0, picture.left - 1, client_height - 1 },
            WindowRectangle { picture.right + 1, 0, client_width - 1, client_height - 1 } };
    case bars_above_and_below:
        return { WindowRectangle { 0, 0, client_width - 1, picture.top - 1 },
            WindowRectangle { 0, picture.bottom + 1, client_width - 1, client_height - 1 } };
    default:
        return {};
    }
}

// Stops just inside the frame's outer texels, so that the edges do not fall on the border to the
// padding. For 640 pixels in a 1024-wide texture the range across is 0.01 / 1024 to 639.99 / 1024.
TextureRange texture_range(
    std::int32_t frame_width, std::int32_t frame_height, std::int32_t texture_width, std::int32_t texture_height)
{
    const auto across = static_cast<float>(texture_width);
    const auto down = static_cast<float>(texture_height);
    return { 0.01F / across, (static_cast<float>(frame_width - 1) + 0.99F) / across, 0.01F / down,
        (static_cast<float>(frame_height - 1) + 0.99F) / down };
}

// Gives 1024 for 640, 512 for 512, and 1 for anything below 2. The value must not exceed
// 1073741824, or the doubling overflows.
std::int32_t next_power_of_two(std::int32_t value)
{
    std::int32_t power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

// Width and height must be at least 1, since the last column and row are read. Those are repeated
// once into the padding, so that smoothing at the picture's edge blends with its own colour and
// not with the zero fill.
PaddedFrame pad_to_power_of_two(const std::uint32_t* pixels, std::int32_t width, std::int32_t height)
{
    PaddedFrame padded { next_power_of_two(width), next_power_of_two(height), {} };
    const auto stride = static_cast<std::size_t>(padded.width);
    padded.pixels.assign(stride * static_cast<std::size_t>(padded.height), 0);
    // A width of 640 copies 641 pixels a row; a width of 512 fills its texture exactly and has no
    // room for the extra one.
    const std::int32_t copied_width = std::min(width + 1, padded.width);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::uint32_t* row = padded.pixels.data() + static_cast<std::size_t>(y) * stride;
        std::copy(source, source + width, row);
        if (copied_width > width) {
            row[width] = source[width - 1];
        }
    }
    if (height < padded.height) {
        const std::uint32_t* last = padded.pixels.data() + static_cast<std::size_t>(height - 1) * stride;
        // Copying copied_width pixels takes the repeated column along, which fills the corner too.
        std::copy(last, last + copied_width, padded.pixels.data() + static_cast<std::size_t>(height) * stride);
    }
    return padded;
}

RedrawPlan plan_redraw(Runtime& runtime)
{
    PresentationState& presentation = runtime.presentation;
    RedrawPlan plan;
    // A redraw that starts inside another gets an empty plan, so the slot being shown is not freed
    // under the outer one.
    if (presentation.presenting) {
        return plan;
    }
    // While paused the picture on screen stays, repainted as it is when the
    // window needs it.
    const SlotChoice choice = runtime.events.paused.load() ? slot_on_screen_now(runtime) : take_newest_frame(runtime);
    if (choice.slot < 0) {
        return plan;
    }
    presentation.presenting = true;
    plan.draw = true;
    plan.slot = choice.slot;
    const FrameSlot& slot = slot_at(runtime, choice.slot);
    presentation.frame_width = slot.width;
    presentation.frame_height = slot.height;
    plan.reshape_width = slot.width;
    plan.reshape_height = slot.height;

    const std::int32_t request = presentation.fullscreen_request.load();
    // In a window, the window is held at the frame's size.
    if (presentation.fullscreen_mode == windowed && request == no_fullscreen_request) {
        const bool size_changed
            = slot.width != presentation.previous_frame_width || slot.height != presentation.previous_frame_height;
        presentation.previous_frame_width = slot.width;
        presentation.previous_frame_height = slot.height;
        const bool client_differs
            = presentation.client_width != slot.width || presentation.client_height != slot.height;
        // A window that follows the screen is pulled back after any resize; otherwise only a new
        // frame size moves it, and a size set by hand stays.
        if (client_differs && (presentation.window_follows_screen != 0 || size_changed)) {
            plan.reshape_window = true;
            plan.post_redisplay = true;
            presentation.resize_pending = 1;
        }
    }
    // While a resize is pending the request stays stored, and a later plan takes it up.
    if (presentation.resize_pending == 0 && request != no_fullscreen_request) {
        if (request != windowed) {
            // Changing between the two full-screen modes only alters the destination; the window
            // itself switches only when it comes from windowed.
            plan.enter_full_screen = presentation.fullscreen_mode == windowed;
            presentation.fullscreen_mode = request;
        } else if (presentation.fullscreen_mode != windowed) {
            presentation.resize_pending = 1;
            plan.reshape_window = true;
            plan.post_redisplay = true;
            presentation.fullscreen_mode = windowed;
        }
        presentation.fullscreen_request.store(no_fullscreen_request);
    }

    // Goes by the mode just set but by the client size last reported, so a reshape asked for above
    // counts only in a later plan.
    plan.destination = destination_rectangle(slot.width, slot.height, presentation.client_width,
        presentation.client_height, presentation.fullscreen_mode, presentation.smooth_scaling.load() != 0);
    // Repainting the same slot reuses the texture, unless none has been made yet.
    plan.upload_texture = choice.changed || presentation.texture == 0;
    return plan;
}

// Must follow every plan with draw set, or all later plans stay empty. After an empty plan it must
// not be called, as it would end the outer redraw's hold.
void finish_redraw(Runtime& runtime)
{
    runtime.presentation.presenting = false;
}

void note_window_resized(PresentationState& presentation, std::int32_t width, std::int32_t height)
{
    presentation.client_width = width;
    presentation.client_height = height;
    presentation.resize_pending = 0;
    presentation.projection_stale = true;
}

void fullscreen_key_cycle(Runtime& runtime)
{
    PresentationState& presentation = runtime.presentation;
    const std::int32_t request = presentation.fullscreen_request.load();
    // Starts from a request not yet carried out, so that quick presses each move one position on.
    const std::int32_t mode = request != no_fullscreen_request ? request : presentation.fullscreen_mode;
    const bool smooth = presentation.smooth_scaling.load() != 0;
    // Positions: 0 windowed; 1, 2 stretched sharp, smooth; 3, 4 aspect kept sharp, smooth.
    int position = mode == windowed ? 0 : (mode == fullscreen_stretched ? 1 : 3) + (smooth ? 1 : 0);
    // Each position's next one, in either order.
    constexpr std::array<int, 5> stretched_first_next { 1, 2, 3, 4, 0 };
    // Read as a chain from windowed: 0, 3, 4, 1, 2 and back to 0.
    constexpr std::array<int, 5> aspect_kept_first_next { 3, 2, 0, 4, 1 };
    const bool aspect_first = presentation.aspect_kept_first.load() != 0;
    position = (aspect_first ? aspect_kept_first_next : stretched_first_next)[static_cast<std::size_t>(position)];
    presentation.smooth_scaling.store(position == 2 || position == 4 ? 1 : 0);
    const std::int32_t new_mode
        = position == 0 ? windowed : (position <= 2 ? fullscreen_stretched : fullscreen_aspect_kept);
    // A step such as 1 to 2 keeps the mode and changes only the smoothing, which is already
    // stored, so it needs no request.
    if (new_mode != presentation.fullscreen_mode) {
        presentation.fullscreen_request.store(new_mode);
    } else {
        // Presses faster than the redraws may come back to the current mode:
        // then nothing is left to switch to.
        presentation.fullscreen_request.store(no_fullscreen_request);
    }
    // The page itself may not have changed, so a frame is forced to bring about the redraw that
    // applies the new position.
    request_full_frame(runtime);
}

// Five presses in a row come back to the starting position; zero or fewer do nothing.
void press_fullscreen_key(Runtime& runtime, int presses)
{
    for (int press = 0; press < presses; ++press) {
        fullscreen_key_cycle(runtime);
    }
}

// The cast back holds only because the InputRuntime handed in is the base of a whole Runtime.
void install_presentation_hooks(Runtime& runtime)
{
    // The key reaches the window with the input's record, the part of this one that input sees.
    runtime.fullscreen_key = [](InputRuntime& input) { fullscreen_key_cycle(static_cast<Runtime&>(input)); };
}
