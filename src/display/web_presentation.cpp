// The drill's frames on the tab's canvas, windowed at the tab's whole-number
// scale or in the browser's full screen. The tab holds the frame it was
// given last: a frame's pixels go to it once, and a new layout or a repaint
// of the same frame draws what it holds.

#include "display/presentation_logic.h"
#include "display/web_tab.h"
#include "platform/web_rgba.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// clang-format off
EM_JS(void, draw_on_canvas, (const std::uint8_t* rgba, int width, int height, int full_screen, int smoothing,
                             int left, int top, int area_width, int area_height), {
    CalibroTab.draw(rgba ? HEAPU8.subarray(rgba, rgba + width * height * 4) : null, width, height,
                    full_screen !== 0, smoothing !== 0, left, top, area_width, area_height);
});
EM_JS(void, enter_browser_full_screen, (), {
    CalibroTab.enterFullScreen();
});
EM_JS(void, leave_browser_full_screen, (), {
    CalibroTab.leaveFullScreen();
});
// clang-format on

} // namespace

void apply_full_screen_request(PresentationState& presentation)
{
    const std::int32_t request = presentation.fullscreen_request.exchange(no_fullscreen_request);
    if (request == no_fullscreen_request) {
        return;
    }
    const bool was_windowed = presentation.fullscreen_mode == windowed;
    presentation.fullscreen_mode = request;
    if (request == windowed) {
        leave_browser_full_screen();
    } else if (was_windowed) {
        // Inside the key's own event, as the browser asks of full screen.
        enter_browser_full_screen();
    }
}

void present(Runtime& runtime, TabCanvas& canvas)
{
    const SlotChoice choice = runtime.events.paused.load() ? slot_on_screen_now(runtime) : take_newest_frame(runtime);
    if (choice.slot < 0) {
        return;
    }
    const FrameSlot& slot = runtime.frames.frame_ring[static_cast<std::size_t>(choice.slot)];
    const std::size_t count = static_cast<std::size_t>(slot.width) * static_cast<std::size_t>(slot.height);
    const bool changed = choice.changed || canvas.rgba.size() != count * 4;
    if (changed) {
        write_canvas_rgba(canvas.rgba, count, [&slot](std::size_t i) { return slot.pixels[i]; });
    }
    const PresentationState& presentation = runtime.presentation;
    const bool full_screen = presentation.fullscreen_mode != windowed;
    DestinationRectangle destination;
    if (full_screen) {
        destination = destination_rectangle(slot.width, slot.height, presentation.client_width,
            presentation.client_height, presentation.fullscreen_mode, presentation.smooth_scaling.load() != 0);
    } else {
        destination.area = { 0, 0, slot.width * canvas.scale - 1, slot.height * canvas.scale - 1 };
    }
    const WindowRectangle& area = destination.area;
    draw_on_canvas(changed ? canvas.rgba.data() : nullptr, slot.width, slot.height, full_screen ? 1 : 0,
        destination.smoothing ? 1 : 0, area.left, area.top, area.right - area.left + 1, area.bottom - area.top + 1);
    if (runtime.frame_shown_observer) {
        runtime.frame_shown_observer(runtime, slot.page_change);
    }
}

void BrowserTab::laid_out(int client_width, int client_height, int scale)
{
    canvas_.scale = std::max(1, scale);
    note_window_resized(runtime_.presentation, client_width, client_height);
    present(runtime_, canvas_);
}

void BrowserTab::full_screen_left()
{
    PresentationState& presentation = runtime_.presentation;
    presentation.fullscreen_mode = windowed;
    presentation.fullscreen_request.store(no_fullscreen_request);
    presentation.smooth_scaling.store(0);
    present(runtime_, canvas_);
}
