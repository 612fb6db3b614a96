// The table of images behind the screen: making pages of a mode, growing the
// page table on demand, off-screen images, and the target of text and drawing.
// Every screen page shares page 0's palette, so recolouring one recolours all.

#include "screen/screen_pages.h"

#include "screen/palettes.h"
#include "screen/screen_mode.h"
#include "screen/screen_runtime.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// A new font homes the text cursor and makes the text view every row but the last.
void apply_font(ScreenImage& image, std::uint32_t font)
{
    // The font must be stored first, because text_rows divides by its cell height. The image's
    // size and kind must be set before the call for the same reason.
    image.font = font;
    image.cursor_row = 1;
    image.cursor_column = 1;
    image.top_row = 1;
    image.bottom_row = static_cast<std::int16_t>(std::max(1, text_rows(image) - 1));
}

// Corners are inclusive and the centre is half the size: a width of 640 gives a last column of 639
// and a cursor at 320. The mapping stays 0, so neither view nor window is in force.
GraphicsState graphics_for_size(int width, int height)
{
    GraphicsState graphics;
    graphics.view_x2 = width - 1;
    graphics.view_y2 = height - 1;
    graphics.gcursor_x = static_cast<float>(width) / 2.0F;
    graphics.gcursor_y = static_cast<float>(height) / 2.0F;
    graphics.window_x2 = static_cast<float>(width - 1);
    graphics.window_y2 = static_cast<float>(height - 1);
    return graphics;
}

} // namespace

int font_cell_width(std::uint32_t)
{
    return 8;
}

int font_cell_height(std::uint32_t font)
{
    switch (font) {
    case 8:
        return 8;
    case 16:
        return 16;
    // Any other font number counts as 14, so the height is never zero and text_rows can divide by
    // it.
    default:
        return 14;
    }
}

// A text page's height already counts rows, a graphics page's counts pixels. A partial row at the
// bottom is dropped: 350 pixels in font 16 give 21 rows.
int text_rows(const ScreenImage& image)
{
    return image.is_text != 0 ? image.height : image.height / font_cell_height(image.font);
}

int text_columns(const ScreenImage& image)
{
    return image.is_text != 0 ? image.width : image.width / font_cell_width(image.font);
}

std::unique_ptr<ScreenImage> make_mode9_page(std::vector<std::uint8_t> storage)
{
    auto page = std::make_unique<ScreenImage>();
    page->valid = 1;
    page->is_text = 0;
    page->width = mode9_width;
    page->height = mode9_height;
    page->bytes_per_pixel = 1;
    page->bits_per_pixel = 4;
    page->color_mask = 15;
    page->mode = 9;
    page->foreground = 15;
    page->background = 0;
    page->draw_color = 15;
    // The storage may be empty or hold an old page's pixels. This brings it to the right size and
    // clears it, reusing its memory where that is large enough.
    storage.assign(std::size_t { mode9_width } * mode9_height, 0);
    page->pixels = std::move(storage);
    // The palette starts as all zeros, and only its first 16 entries are filled.
    page->palette = std::make_shared<Palette>();
    std::copy(mode9_palette.begin(), mode9_palette.end(), page->palette->begin());
    page->print_mode = 3;
    page->graphics = graphics_for_size(mode9_width, mode9_height);
    apply_font(*page, 14);
    return page;
}

std::unique_ptr<ScreenImage> make_text_screen()
{
    auto screen = std::make_unique<ScreenImage>();
    screen->valid = 1;
    screen->is_text = 1;
    screen->width = 80;
    screen->height = 25;
    screen->bytes_per_pixel = 2;
    screen->bits_per_pixel = 4;
    screen->color_mask = 15;
    screen->mode = 0;
    screen->foreground = 7;
    screen->background = 0;
    screen->draw_color = 7;
    screen->cursor_visible = 0;
    screen->cursor_first_line = 4;
    screen->cursor_last_line = 4;
    screen->pixels.resize(std::size_t { 80 } * 25 * 2);
    // Each cell is a space followed by attribute 7, light grey on black.
    for (std::size_t cell = 0; cell < screen->pixels.size(); cell += 2) {
        screen->pixels[cell] = 32;
        screen->pixels[cell + 1] = 7;
    }
    screen->palette = std::make_shared<Palette>();
    std::copy_n(vga_palette.begin(), 16, screen->palette->begin());
    // 80 × 25 cells of 8 × 16 pixels make 640 × 400.
    screen->graphics = graphics_for_size(640, 400);
    apply_font(*screen, 16);
    return screen;
}

std::unique_ptr<ScreenImage> make_page(ScreenPages& screen, std::uint16_t mode)
{
    if (mode == 0) {
        return make_text_screen();
    }
    std::vector<std::uint8_t> storage;
    // A mode 9 page takes over a spare pixel buffer if there is one; otherwise the empty vector
    // gets its memory in make_mode9_page.
    if (!screen.spare_pixels.empty()) {
        storage = std::move(screen.spare_pixels.back());
        screen.spare_pixels.pop_back();
    }
    return make_mode9_page(std::move(storage));
}

// Stores the image in the first empty slot, or at the end, and returns the slot's number as its
// handle. The table holds pointers, so images stay where they are when it grows.
int add_image(ScreenRuntime& runtime, std::unique_ptr<ScreenImage> image)
{
    auto& images = runtime.screen.images;
    // The search skips slot 0, because handle 0 stands for no image. The table must therefore
    // already have that slot.
    const auto free_slot = std::find(images.begin() + 1, images.end(), nullptr);
    if (free_slot != images.end()) {
        *free_slot = std::move(image);
        return static_cast<int>(free_slot - images.begin());
    }
    try {
        images.push_back(std::move(image));
    } catch (const std::bad_alloc&) {
        raise_error(runtime, image_table_out_of_memory_error);
        return 0;
    }
    return static_cast<int>(images.size() - 1);
}

void note_visible_change(ScreenRuntime& runtime)
{
    // Sequentially consistent with the main loop's waiting flag: either it
    // sees this count before it rests, or this sees it resting and wakes it.
    runtime.screen.visible_changes.fetch_add(1);
    if (runtime.main_loop_wakeup.waiting_for_page.load()) {
        wake_main_loop(runtime.main_loop_wakeup);
    }
}

void request_full_frame(ScreenRuntime& runtime)
{
    // The flag is set before the wake-up, so the woken loop finds it.
    runtime.frame_lock.force_full_frame.store(1);
    wake_main_loop(runtime.main_loop_wakeup);
}

void note_page_written(ScreenRuntime& runtime, const ScreenImage& page)
{
    // Compares addresses: writing to a hidden page or an off-screen image neither counts as a
    // visible change nor wakes the main loop.
    if (&page == visible_image(runtime)) {
        note_visible_change(runtime);
    }
}

ScreenImage* page_image(ScreenPages& screen, int page)
{
    if (page < 0 || static_cast<std::size_t>(page) >= screen.page_handles.size()) {
        return nullptr;
    }
    return screen.images[static_cast<std::size_t>(screen.page_handles[static_cast<std::size_t>(page)])].get();
}

// Returns the handle of a page, making the page first if needed, or 0 if there is none to give:
// before any mode is set, for a negative number, or when memory runs out.
int ensure_page(ScreenRuntime& runtime, int page)
{
    ScreenPages& screen = runtime.screen;
    const ScreenImage* first = page_image(screen, 0);
    if (first == nullptr || page < 0) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(page);
    if (index < screen.page_handles.size() && screen.page_handles[index] != 0) {
        return screen.page_handles[index];
    }
    const std::lock_guard lock(screen.pixel_lock);
    try {
        if (index >= screen.page_handles.size()) {
            // Pages skipped over get handle 0, meaning not made yet. With only page 0 present,
            // asking for page 3 leaves 1 and 2 at 0 until they are wanted.
            screen.page_handles.resize(index + 1, 0);
        }
        auto image = make_page(screen, first->mode);
        if (image->bytes_per_pixel != 4) {
            // The page's own palette is dropped for page 0's, so that a change of colour 0 in
            // set_color reaches this page too.
            image->palette = first->palette;
        }
        image->is_screen_page = true;
        // Page 0's font replaces the one make_page chose, and the text view is worked out again to
        // match.
        apply_font(*image, first->font);
        const int handle = add_image(runtime, std::move(image));
        // If add_image failed, this stores 0, and the next request for the page tries again.
        screen.page_handles[index] = handle;
        return handle;
    } catch (const std::bad_alloc&) {
        raise_error(runtime, image_table_out_of_memory_error);
        return 0;
    }
}

void set_destination(ScreenRuntime& runtime, std::int32_t target)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    ScreenPages& screen = runtime.screen;
    int handle = 0;
    if (target >= 0) {
        handle = ensure_page(runtime, target);
    } else {
        // Widened before the sign is turned, because the lowest 32-bit value has no positive
        // counterpart in 32 bits.
        const auto wanted = -static_cast<std::int64_t>(target);
        if (static_cast<std::uint64_t>(wanted) >= screen.images.size()
            || screen.images[static_cast<std::size_t>(wanted)] == nullptr) {
            raise_error(runtime, invalid_handle_error);
            return;
        }
        handle = static_cast<int>(wanted);
    }
    // If no page could be had, the old target stays. Colours and text view are not reset here,
    // unlike in switch_active_page.
    if (handle != 0) {
        const std::lock_guard lock(screen.pixel_lock);
        screen.destination_handle = handle;
    }
}

std::int32_t get_destination(ScreenRuntime& runtime)
{
    // The negative form is the one set_destination reads as an image handle, so a saved value can
    // be passed back to return to the same image.
    return -runtime.screen.destination_handle;
}

std::int32_t visible_page_handle(ScreenRuntime& runtime)
{
    return -runtime.screen.visible_handle;
}

ScreenImage* visible_image(ScreenRuntime& runtime)
{
    const auto handle = static_cast<std::size_t>(runtime.screen.visible_handle);
    return handle < runtime.screen.images.size() ? runtime.screen.images[handle].get() : nullptr;
}

std::int32_t create_offscreen_image(ScreenRuntime& runtime, std::uint16_t width, std::uint16_t height)
{
    if (error_pending(runtime.errors)) {
        return 0;
    }
    const std::lock_guard lock(runtime.screen.pixel_lock);
    try {
        auto image = std::make_unique<ScreenImage>();
        image->valid = 1;
        image->width = width;
        image->height = height;
        image->bytes_per_pixel = 1;
        image->bits_per_pixel = 8;
        image->color_mask = 255;
        image->foreground = 15;
        image->background = 0;
        image->draw_color = 15;
        image->pixels.assign(std::size_t { width } * height, 0);
        // A palette of its own: recolouring the screen leaves this image alone.
        image->palette = std::make_shared<Palette>(vga_palette);
        image->graphics = graphics_for_size(width, height);
        apply_font(*image, 16);
        // An off-screen image keeps no row outside its text view.
        image->bottom_row = static_cast<std::int16_t>(std::max(1, text_rows(*image)));
        // If the table could not grow, add_image returns 0, which is still 0 when negated, so 0
        // always means failure.
        return -add_image(runtime, std::move(image));
    } catch (const std::bad_alloc&) {
        raise_error(runtime, image_table_out_of_memory_error);
        return 0;
    }
}
