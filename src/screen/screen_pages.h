#pragma once
// The screen as a whole: a table of images addressed by handle, the numbered
// pages among them, the active page (written) and the visible page (shown),
// and the target that text and drawing currently go to.
//
// Only the drill thread writes pixels. Frame production on the main-loop
// thread reads the visible page; both hold `pixel_lock` while they touch
// pixels, so a frame may show a half-drawn figure but never races with it.
// A real change of screen mode, which replaces the pages, is fenced by the
// screen-change handshake instead.

#include "screen/screen_image.h"

#include <memory>
#include <mutex>
#include <vector>

struct ScreenPages {
    // Image table: handle h (h ≥ 1) is images[h]; entry 0 is unused. Screen
    // pages and off-screen images (the printer page) live here alike.
    std::vector<std::unique_ptr<ScreenImage>> images = std::vector<std::unique_ptr<ScreenImage>>(1);
    // Page number → image handle, 0 for a page not made yet. Page 0 always exists once a mode is set.
    std::vector<int> page_handles;
    int active_page = 0;
    int visible_page = 0;
    int last_active_page = 0;
    // Image handle that text and drawing write to.
    int destination_handle = 0;
    // Recursive: a public drawing operation may call another (a form feed clears the page).
    std::recursive_mutex pixel_lock;
};

// The image that text and drawing go to, or null before any mode is set.
[[nodiscard]] inline ScreenImage* destination_image(ScreenPages& screen)
{
    const auto handle = static_cast<std::size_t>(screen.destination_handle);
    return handle < screen.images.size() ? screen.images[handle].get() : nullptr;
}
