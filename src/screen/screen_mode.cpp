// Selecting the screen mode and switching pages, and the colour, clearing and
// text-cursor operations on the active page. A real change of mode replaces
// every page, so it waits for frame production to stand aside first; a page
// switch only changes which page is written or shown.

#include "screen/screen_mode.h"

#include "screen/palettes.h"
#include "screen/screen_pages.h"
#include "screen/screen_runtime.h"
#include "screen/text_mirror.h"

#include <algorithm>
#include <new>
#include <thread>

namespace {

// make_page builds a mode 9 page for every number but 0, so any other mode let through here would
// get a page of the wrong kind.
bool supported_mode(std::int32_t mode)
{
    return mode == 0 || mode == 9;
}

// After every page switch the active page writes white on black (light grey on the text screen).
void reset_page_colors(ScreenImage& page)
{
    page.foreground = page.mode == 0 ? 7 : 15;
    page.background = 0;
    page.draw_color = page.foreground;
}

// Gives the page a text view of every row but the last: 25 rows give 1 to 24. The cursor keeps its
// place unless its row lies beyond the page, and a page of one row still has a view of one row.
void reset_text_view(ScreenImage& page)
{
    const int rows = text_rows(page);
    page.top_row = 1;
    if (page.cursor_row > rows) {
        page.cursor_row = 1;
    }
    page.bottom_row = static_cast<std::int16_t>(std::max(1, rows - 1));
}

// Frame production reads the visible page without expecting it to vanish; a
// mode change asks it to stand aside (1) and waits until it has (2). Once the
// program is stopping the main loop makes no more frames and grants nothing,
// so a stop ends the wait too: the change goes ahead and the drill can park.
bool take_screen_change_lock(ScreenRuntime& runtime)
{
    // With automatic display off, or before the main loop has started, the change goes ahead
    // without a request. False tells the caller that there is nothing to release.
    if (runtime.shutdown.autodisplay.load(std::memory_order_acquire) == 0
        || runtime.shutdown.main_loop_started.load(std::memory_order_acquire) == 0) {
        return false;
    }
    // Only a free lock becomes a request; any other state is left as it stands.
    std::int32_t expected = lock_free;
    runtime.frame_lock.screen_change_lock.compare_exchange_strong(expected, lock_requested, std::memory_order_acq_rel);
    // The wake-up follows the request, so a main loop that was resting finds it when it looks.
    wake_main_loop(runtime.main_loop_wakeup);
    while (runtime.frame_lock.screen_change_lock.load(std::memory_order_acquire) != lock_granted
        && runtime.shutdown.stop_requested.load(std::memory_order_acquire) == 0) {
        std::this_thread::yield();
    }
    // True also when a stop ended the wait, so the caller frees the lock whether or not it was
    // granted.
    return true;
}

// Releases every screen page and makes a fresh page 0 of the mode, which
// becomes both active and visible. Off-screen images are not pages and stay.
void replace_pages(ScreenRuntime& runtime, std::int32_t mode)
{
    ScreenPages& screen = runtime.screen;
    // Pages that were skipped over have handle 0, so this can also reset slot 0, which add_image
    // never fills. Each reset destroys the image, and pointers to a page taken earlier must not be
    // used afterwards.
    for (const int handle : screen.page_handles) {
        screen.images[static_cast<std::size_t>(handle)].reset();
    }
    screen.page_handles.clear();
    int handle = 0;
    try {
        auto page = make_page(screen, static_cast<std::uint16_t>(mode));
        page->is_screen_page = true;
        handle = add_image(runtime, std::move(page));
        screen.page_handles.push_back(handle);
    } catch (const std::bad_alloc&) {
        raise_error(runtime, image_table_out_of_memory_error);
        return;
    }
    screen.destination_handle = handle;
    screen.visible_handle = handle;
    screen.last_active_page = 0;
}

void switch_active_page(ScreenRuntime& runtime, std::int32_t page_number)
{
    ScreenPages& screen = runtime.screen;
    const int handle = ensure_page(runtime, page_number);
    // Choosing the page that is already the target resets nothing: its colours, text view and
    // coordinates stay. Handle 0 means that ensure_page had no page to give.
    if (handle == 0 || handle == screen.destination_handle) {
        return;
    }
    screen.destination_handle = handle;
    ScreenImage& page = *screen.images[static_cast<std::size_t>(handle)];
    reset_page_colors(page);
    reset_text_view(page);
    // set_destination leaves last_active_page alone. When drawing comes back from an off-screen
    // image to the page last active, the numbers are equal and the page keeps its own coordinates
    // instead of taking a copy.
    if (page_number != screen.last_active_page) {
        // The coordinate window follows the drawing from page to page; text cursor and colours do not.
        const ScreenImage* previous = page_image(screen, screen.last_active_page);
        if (page.is_text == 0 && previous != nullptr) {
            page.graphics = previous->graphics;
        }
        screen.last_active_page = page_number;
    }
}

void switch_visible_page(ScreenRuntime& runtime, std::int32_t page_number)
{
    ScreenPages& screen = runtime.screen;
    const int handle = ensure_page(runtime, page_number);
    if (handle == 0 || handle == screen.visible_handle) {
        return;
    }
    screen.visible_handle = handle;
    // The reset goes to the page being written, not to the one that now shows.
    if (ScreenImage* active = destination_image(screen)) {
        reset_page_colors(*active);
        reset_text_view(*active);
    }
}

// One comparison refuses both ends of the range: a negative value turns into a huge unsigned one,
// so -1 becomes 2^64 - 1 and exceeds any limit in use here.
bool exceeds(std::int64_t value, std::uint64_t limit)
{
    return static_cast<std::uint64_t>(value) > limit;
}

void clear_text_screen(ScreenImage& screen)
{
    // The background's low three bits go to bits 4 to 6, the foreground's bit 4 to bit 7 and its
    // low four bits stay in place. Foreground 20 on background 1 gives 16 + 128 + 4 = 148.
    const auto attribute = static_cast<std::uint8_t>(
        (screen.background & 7) * 16 + (screen.foreground & 16) * 8 + (screen.foreground & 15));
    const auto clear_row = [&](int row) {
        for (int column = 0; column < screen.width; ++column) {
            // Rows count from 1 and columns here from 0, with two bytes a cell: on 80 columns, row
            // 2 begins at byte 160.
            const auto cell = (static_cast<std::size_t>(row - 1) * screen.width + static_cast<std::size_t>(column)) * 2;
            screen.pixels[cell] = 32;
            screen.pixels[cell + 1] = attribute;
        }
    };
    for (int row = screen.top_row; row <= screen.bottom_row; ++row) {
        clear_row(row);
    }
    // The last row is cleared even when it lies below the text view; locate_cursor lets text be
    // placed there.
    clear_row(screen.height);
    screen.cursor_row = screen.top_row;
    screen.cursor_column = 1;
    screen.cursor_held = 0;
}

// Fills the view only. Its corners are inclusive, hence the + 1 in both branches, and a view with
// view_y1 beyond view_y2 fills nothing.
void fill_view(ScreenImage& page, std::uint8_t color)
{
    const GraphicsState& graphics = page.graphics;
    if (graphics.view_x1 == 0 && graphics.view_x2 == page.width - 1 && graphics.view_y1 <= graphics.view_y2) {
        // A view as wide as the page is one run of rows.
        const auto first = page.pixels.begin() + static_cast<std::ptrdiff_t>(graphics.view_y1) * page.width;
        // Rows 10 to 19 of a page 640 wide start at byte 6400 and are 10 × 640 = 6400 bytes long.
        std::fill(
            first, first + static_cast<std::ptrdiff_t>(graphics.view_y2 - graphics.view_y1 + 1) * page.width, color);
        return;
    }
    for (int y = graphics.view_y1; y <= graphics.view_y2; ++y) {
        const auto row = page.pixels.begin() + static_cast<std::ptrdiff_t>(y) * page.width;
        std::fill(row + graphics.view_x1, row + graphics.view_x2 + 1, color);
    }
}

} // namespace

// Works in three stages: settle what the arguments ask for and refuse bad ones, let frame
// production stand aside if the mode changes, then change the pages under pixel_lock. The two
// unnamed arguments have no effect.
void set_screen_mode(ScreenRuntime& runtime, std::int32_t mode, std::int32_t, std::int32_t active_page,
    std::int32_t visible_page, std::int32_t, std::uint32_t given)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    ScreenPages& screen = runtime.screen;
    // This pointer is good only until replace_pages destroys page 0, so everything needed from it
    // is read before that.
    const ScreenImage* first_page = page_image(screen, 0);
    bool change_mode = false;
    if ((given & mode_given) != 0) {
        if (!supported_mode(mode)) {
            raise_error(runtime, illegal_function_call_error);
            return;
        }
        // Asking for the mode already in force is no change: the pages and their contents stay.
        change_mode = first_page == nullptr || first_page->mode != mode;
    }
    const bool switch_active = (given & active_page_given) != 0;
    // Naming an active page also moves the visible one, which follows it unless given itself:
    // active page 2 alone draws on and shows page 2.
    const bool switch_visible = switch_active || (given & visible_page_given) != 0;
    if ((given & visible_page_given) == 0) {
        visible_page = active_page;
    }
    // Page numbers are checked only where they will be used. Without a page 0 the call has to
    // select a mode, since there is nothing to switch between.
    if ((switch_active && active_page < 0) || (switch_visible && visible_page < 0)
        || (first_page == nullptr && !change_mode)) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }

    bool switch_needed = false;
    // ensure_page makes a missing page already here, so that its handle can be compared. After a
    // mode change the old handles mean nothing, and the comparison is left out.
    if (!change_mode) {
        if (switch_active) {
            switch_needed = ensure_page(runtime, active_page) != screen.destination_handle;
        }
        if (switch_visible) {
            switch_needed = switch_needed || ensure_page(runtime, visible_page) != screen.visible_handle;
        }
    }
    // With nothing to change, the call returns before it disturbs the page's colours or has a
    // frame built anew.
    if (!change_mode && !switch_needed) {
        return;
    }

    // The wait comes before pixel_lock is taken, so that lock is not held while the drill spins
    // for the grant.
    const bool locked = change_mode && take_screen_change_lock(runtime);
    {
        const std::lock_guard lock(screen.pixel_lock);
        // The new page 0 can land in the slot the old one left and so have the same handle.
        // Comparing handles would miss that, which is why change_mode is tested beside it below.
        const int visible_before = screen.visible_handle;
        // The order matters: replace_pages makes the page 0 that ensure_page copies the mode from,
        // and the visible switch resets the page that the active switch has just chosen.
        if (change_mode) {
            replace_pages(runtime, mode);
        }
        if (switch_active) {
            switch_active_page(runtime, active_page);
        }
        if (switch_visible) {
            switch_visible_page(runtime, visible_page);
        }
        // A switch of the page drawn on alone shows nothing new.
        if (change_mode || screen.visible_handle != visible_before) {
            // Cleared before the change is announced, so a main loop that sees the new count also
            // sees that the previous frame no longer holds.
            runtime.frame_lock.previous_frame_valid.store(0, std::memory_order_release);
            note_visible_change(runtime);
        }
    }
    if (locked) {
        // Freed before the wake-up: a loop woken earlier could still find the lock taken and rest
        // again.
        runtime.frame_lock.screen_change_lock.store(lock_free, std::memory_order_release);
        // Frame production stood aside and waits to hear that the new screen is ready.
        wake_main_loop(runtime.main_loop_wakeup);
    }
}

void set_color(
    ScreenRuntime& runtime, std::int64_t foreground, std::int64_t background, std::int64_t, std::uint32_t given)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    const std::lock_guard lock(runtime.screen.pixel_lock);
    ScreenImage* page = destination_image(runtime.screen);
    if (page == nullptr) {
        return;
    }
    const bool has_foreground = (given & foreground_given) != 0;
    const bool has_background = (given & background_given) != 0;
    // A mask of 255 marks a 256-colour image, whose background is a plain index. With 16 colours
    // the background picks one of the 64 entries of ega_palette, hence the limit of 63.
    const bool full_palette = page->color_mask == 255;
    const std::uint64_t foreground_limit = full_palette ? 255 : 15;
    const std::uint64_t background_limit = full_palette ? 255 : 63;
    // Everything is checked before anything is stored, so a call with one bad argument changes no
    // colour. A border is refused whatever its value.
    if ((given & border_given) != 0 || (has_foreground && exceeds(foreground, foreground_limit))
        || (has_background && exceeds(background, background_limit))) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    if (has_foreground) {
        page->foreground = static_cast<std::uint32_t>(foreground);
    }
    if (has_background) {
        if (full_palette) {
            page->background = static_cast<std::uint32_t>(background);
        } else {
            // In 16 colours the background names the EGA colour that index 0 shows, on every page.
            (*page->palette)[0] = ega_palette[static_cast<std::size_t>(background)];
            // The palette is shared, so recolouring through a hidden page alters the visible one
            // too; the change is therefore noted without asking which page is active.
            note_visible_change(runtime);
        }
    }
}

void clear_screen(ScreenRuntime& runtime, std::int32_t, std::int64_t fill, std::uint32_t given)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    const std::lock_guard lock(runtime.screen.pixel_lock);
    ScreenImage* page = destination_image(runtime.screen);
    if (page == nullptr) {
        return;
    }
    const PageWriteNote written(runtime, *page);
    // A text page is cleared with its own colours, and the fill argument is not looked at.
    if (page->is_text != 0) {
        clear_text_screen(*page);
        return;
    }
    std::uint32_t color = page->background;
    if ((given & clear_fill_given) != 0) {
        if (exceeds(fill, page->color_mask)) {
            raise_error(runtime, illegal_function_call_error);
            return;
        }
        color = static_cast<std::uint32_t>(fill);
    }
    page->cursor_row = page->top_row;
    page->cursor_column = 1;
    page->cursor_held = 0;
    mirror_clear(*page);
    GraphicsState& graphics = page->graphics;
    // Without a view or window the whole page is filled, otherwise only the view.
    if (graphics.mapping == 0) {
        std::fill(page->pixels.begin(), page->pixels.end(), static_cast<std::uint8_t>(color));
    } else {
        fill_view(*page, static_cast<std::uint8_t>(color));
    }
    // The centre is measured from the view's own corner: x from 0 to 639 gives 640 / 2 = 320.
    const float centre_x = static_cast<float>(graphics.view_x2 - graphics.view_x1 + 1) / 2.0F;
    const float centre_y = static_cast<float>(graphics.view_y2 - graphics.view_y1 + 1) / 2.0F;
    if (graphics.mapping == 2) {
        // Undoes a mapping of the form pixel = value × scale + offset, since the cursor is kept in
        // window coordinates. With scale 2 and offset 20, centre 320 gives (320 - 20) / 2 = 150.
        graphics.gcursor_x = (centre_x - graphics.offset_x) / graphics.scale_x;
        graphics.gcursor_y = (centre_y - graphics.offset_y) / graphics.scale_y;
    } else {
        graphics.gcursor_x = centre_x;
        graphics.gcursor_y = centre_y;
    }
}

// Only row and column count; the arguments for the cursor's visibility and shape are accepted and
// ignored.
void locate_cursor(ScreenRuntime& runtime, std::int32_t row, std::int32_t column, std::int32_t, std::int32_t,
    std::int32_t, std::uint32_t given)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    ScreenImage* page = destination_image(runtime.screen);
    if (page == nullptr) {
        return;
    }
    const bool has_row = (given & row_given) != 0;
    const bool has_column = (given & column_given) != 0;
    // The last row may be addressed even though it lies below the text view.
    const bool row_outside = row < page->top_row || (row > page->bottom_row && row != text_rows(*page));
    const bool column_outside = column < 1 || column > text_columns(*page);
    // Both are judged before either is stored, so a bad column leaves the row unchanged too.
    if ((has_row && row_outside) || (has_column && column_outside)) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    if (has_row) {
        page->cursor_row = static_cast<std::int16_t>(row);
    }
    if (has_column) {
        page->cursor_column = static_cast<std::int16_t>(column);
    }
    page->cursor_held = 0;
}

void set_text_view(ScreenRuntime& runtime, std::int32_t top, std::int32_t bottom, std::uint32_t given)
{
    if (error_pending(runtime.errors)) {
        return;
    }
    ScreenImage* page = destination_image(runtime.screen);
    if (page == nullptr) {
        return;
    }
    const int rows = text_rows(*page);
    // Unlike reset_text_view, this takes in the last row as well.
    if (given == 0) {
        top = 1;
        bottom = rows;
    } else if (top < 1 || top > rows || bottom < top || bottom > rows) {
        raise_error(runtime, illegal_function_call_error);
        return;
    }
    page->top_row = static_cast<std::int16_t>(top);
    page->bottom_row = static_cast<std::int16_t>(bottom);
    // The old position could lie outside the new view, so the cursor goes to its first row.
    page->cursor_row = static_cast<std::int16_t>(top);
    page->cursor_column = 1;
    page->cursor_held = 0;
}
