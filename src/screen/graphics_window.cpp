// The coordinate window stretched over the view, and the graphics cursor
// read back in window or pixel coordinates. All of it in single precision.

#include "screen/graphics.h"
#include "screen/graphics_steps.h"
#include "screen/screen_runtime.h"

#include <utility>

namespace {

// The result is unrounded and leaves out the view offset. Outside mapping 2 the cursor is already
// stored in these units.
WindowPoint cursor_in_pixels(const GraphicsState& graphics)
{
    if (graphics.mapping == 2) {
        return { graphics.gcursor_x * graphics.scale_x + graphics.offset_x,
            graphics.gcursor_y * graphics.scale_y + graphics.offset_y };
    }
    return { graphics.gcursor_x, graphics.gcursor_y };
}

// Goes back to plain pixel coordinates. The cursor's pixel must be worked out by the caller
// beforehand, because the scale and offset it depends on are overwritten here.
void remove_window(const ScreenImage& image, GraphicsState& graphics, WindowPoint cursor_pixel)
{
    const std::int32_t last_column = image.width - 1;
    const std::int32_t last_row = image.height - 1;
    // Mapping 0 skips the view offset altogether, so it is chosen only when the view is the full
    // page and both offsets are zero; otherwise mapping 1 adds them.
    const bool whole_page = graphics.view_x1 == 0 && graphics.view_y1 == 0 && graphics.view_x2 == last_column
        && graphics.view_y2 == last_row && graphics.view_offset_x == 0 && graphics.view_offset_y == 0;
    graphics.mapping = whole_page ? 0 : 1;
    graphics.scale_x = 1.0F;
    graphics.scale_y = 1.0F;
    graphics.offset_x = 0.0F;
    graphics.offset_y = 0.0F;
    graphics.window_x1 = 0.0F;
    graphics.window_y1 = 0.0F;
    graphics.window_x2 = static_cast<float>(last_column);
    graphics.window_y2 = static_cast<float>(last_row);
    graphics.gcursor_x = cursor_pixel.x;
    graphics.gcursor_y = cursor_pixel.y;
}

// Exact comparisons: on a 640 × 350 page only the window (0, 0) to (639, 349) with unit scales and
// no offsets passes.
bool is_identity(const ScreenImage& image, const GraphicsState& graphics)
{
    return graphics.window_x1 == 0.0F && graphics.window_y1 == 0.0F
        && graphics.window_x2 == static_cast<float>(image.width - 1)
        && graphics.window_y2 == static_cast<float>(image.height - 1) && graphics.scale_x == 1.0F
        && graphics.scale_y == 1.0F && graphics.offset_x == 0.0F && graphics.offset_y == 0.0F;
}

} // namespace

void set_window_coords(ScreenRuntime& runtime, float x1, float y1, float x2, float y2, std::uint32_t given)
{
    ScreenImage* image = graphics_page(runtime);
    if (image == nullptr) {
        return;
    }
    const bool coordinates = (given & window_coords_given) != 0;
    const bool screen_orientation = (given & screen_orientation_given) != 0;
    if (screen_orientation && !coordinates) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    GraphicsState& graphics = image->graphics;
    // Taken under the old mapping, before any field changes, so the cursor can stay on the same
    // pixel under the new one.
    const WindowPoint cursor_pixel = cursor_in_pixels(graphics);
    if (!coordinates) {
        remove_window(*image, graphics, cursor_pixel);
        return;
    }
    // A window without width or height would make the scales below divide by zero.
    if (x1 == x2 || y1 == y2) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    if (x1 > x2) {
        std::swap(x1, x2);
    }
    if (y1 > y2) {
        std::swap(y1, y2);
    }
    if (!screen_orientation) {
        std::swap(y1, y2); // y grows upward
    }
    // Last minus first, not the pixel count, so the window's far edge lands on the last column:
    // 639 for a view of 640.
    const auto view_width = static_cast<float>(graphics.view_x2 - graphics.view_x1);
    const auto view_height = static_cast<float>(graphics.view_y2 - graphics.view_y1);
    graphics.mapping = 2;
    graphics.scale_x = view_width / (x2 - x1);
    // Negative when y grows upward. For y from −1 to 1 over a view height of 349, y1 is 1 and y2
    // is −1, so the scale is −174.5 and the offset 349 − 174.5 = 174.5; y = 1 then maps to row 0
    // and y = −1 to row 349.
    graphics.scale_y = view_height / (y2 - y1);
    graphics.offset_x = -x1 * graphics.scale_x;
    graphics.offset_y = screen_orientation ? -y1 * graphics.scale_y : view_height - y2 * graphics.scale_y;
    graphics.window_x1 = x1;
    graphics.window_y1 = y1;
    graphics.window_x2 = x2;
    graphics.window_y2 = y2;
    // A window that changes nothing is dropped, so that later points take the plain mapping
    // without scaling.
    if (is_identity(*image, graphics)) {
        remove_window(*image, graphics, cursor_pixel);
        return;
    }
    const WindowPoint cursor = pixel_to_window(graphics, cursor_pixel);
    graphics.gcursor_x = cursor.x;
    graphics.gcursor_y = cursor.y;
}

double graphics_cursor_coord(ScreenRuntime& runtime, float n)
{
    const ScreenImage* image = graphics_page(runtime);
    if (image == nullptr) {
        return 0.0;
    }
    const GraphicsState& graphics = image->graphics;
    // The selector rounds with halves to even, so 0.5 selects 0 and 1.5 selects 2. 0 and 1 give
    // the cursor's whole pixel x and y without the view offset; 2 and 3 give its stored window
    // coordinates unrounded.
    switch (round_even(n)) {
    case 0:
        return round_even(cursor_in_pixels(graphics).x);
    case 1:
        return round_even(cursor_in_pixels(graphics).y);
    case 2:
        return graphics.gcursor_x;
    case 3:
        return graphics.gcursor_y;
    default:
        raise_error(runtime, illegal_function_call_error);
        return 0.0;
    }
}
