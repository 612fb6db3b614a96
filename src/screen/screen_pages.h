#pragma once
// The screen as a whole: a table of images addressed by handle, the numbered
// pages among them, the visible page (shown) and the target that text and
// drawing go to, which is the active page unless set_destination pointed it
// elsewhere (the printer page, for instance).
//
// Only the drill thread writes pixels or changes the tables. Frame production
// on the main-loop thread reads the visible page; both hold `pixel_lock`
// while they touch pixels or the tables, so a frame may show a half-drawn
// figure but never races with it. A real change of screen mode, which
// replaces the pages, is fenced by the screen-change handshake as well.

#include "screen/screen_image.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct ScreenRuntime;

struct ScreenPages {
    // Image table: handle h (h ≥ 1) is images[h]; entry 0 is unused. Screen
    // pages and off-screen images (the printer page) live here alike.
    std::vector<std::unique_ptr<ScreenImage>> images = std::vector<std::unique_ptr<ScreenImage>>(1);
    // Page number → image handle, 0 for a page not made yet. Page 0 always exists once a mode is set.
    std::vector<int> page_handles;
    int visible_handle = 0;
    // The page number whose graphics state a switch of the active page copies.
    int last_active_page = 0;
    // Image handle that text and drawing write to: the active page.
    int destination_handle = 0;
    // Recursive: a public drawing operation may call another (a form feed clears the page).
    std::recursive_mutex pixel_lock;
    // Moves whenever what the visible page shows may have changed (its pixels,
    // its palette, a switch of page or mode); written under `pixel_lock`,
    // read by frame production to know that a new frame is due.
    std::atomic<std::uint64_t> visible_changes { 0 };
    // Pixel buffers that new pixel pages take before asking for memory: a
    // test harness that makes a ScreenRuntime for every run hands on the last
    // run's, whose pages a fuzz target would otherwise fault in afresh each time.
    std::vector<std::vector<std::uint8_t>> spare_pixels;
};

// The image that text and drawing go to, or null before any mode is set.
[[nodiscard]] inline ScreenImage* destination_image(ScreenPages& screen)
{
    const auto handle = static_cast<std::size_t>(screen.destination_handle);
    return handle < screen.images.size() ? screen.images[handle].get() : nullptr;
}

// Tells frame production that the visible page may show something new: a
// switch of page or mode, or a change of the shared palette. Drill thread,
// after the change is made.
void note_visible_change(ScreenRuntime& runtime);
// The same after an operation wrote into `page`; writes into any page but the
// visible one (a hidden page, the printer page) change nothing on screen.
void note_page_written(ScreenRuntime& runtime, const ScreenImage& page);

// Asks frame production for a frame of the visible page even if it did not
// change: the presentation changed, or the picture held while paused must go.
void request_full_frame(ScreenRuntime& runtime);

// Notes, as it goes out of scope, that an operation wrote into `page`.
class PageWriteNote {
public:
    PageWriteNote(ScreenRuntime& runtime, const ScreenImage& page)
        : runtime_(runtime)
        , page_(page)
    {
    }
    ~PageWriteNote() { note_page_written(runtime_, page_); }
    PageWriteNote(const PageWriteNote&) = delete;
    PageWriteNote& operator=(const PageWriteNote&) = delete;

private:
    ScreenRuntime& runtime_;
    const ScreenImage& page_;
};

// Page n's image, or null when the page has not been made.
[[nodiscard]] ScreenImage* page_image(ScreenPages& screen, int page);

// Makes page n when it does not exist yet (with page 0's size, mode, font and
// palette) and returns its handle; 0 when there is no page 0 to copy or the
// tables cannot grow (then a critical error has been raised).
[[nodiscard]] int ensure_page(ScreenRuntime& runtime, int page);

// Mode 9's page size: the drill's picture.
inline constexpr int mode9_width = 640;
inline constexpr int mode9_height = 350;
// Mode 9's 640 × 350 page with 16 colours and 8 × 14 cells, as a mode
// change leaves it; its pixels go into `storage`, which may be a used buffer.
[[nodiscard]] std::unique_ptr<ScreenImage> make_mode9_page(std::vector<std::uint8_t> storage = {});
// The start-up 80 × 25 text screen: two bytes a cell, blanks in colour 7 on 0.
[[nodiscard]] std::unique_ptr<ScreenImage> make_text_screen();
// A fresh page of the given mode (0 or 9), in one of the screen's spare pixel buffers when it has one.
[[nodiscard]] std::unique_ptr<ScreenImage> make_page(ScreenPages& screen, std::uint16_t mode);

// Puts an image into the first free slot of the table and returns its handle,
// or 0 when the table cannot grow (a critical error has then been raised).
[[nodiscard]] int add_image(ScreenRuntime& runtime, std::unique_ptr<ScreenImage> image);

// Text rows of a page: cells on a text page, pixel rows / cell height otherwise.
[[nodiscard]] int text_rows(const ScreenImage& image);
[[nodiscard]] int text_columns(const ScreenImage& image);
