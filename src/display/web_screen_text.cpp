// The drill's words for the tab, which has them read out: after a frame, the
// rows of the visible page's text that read differently from what it was
// told before, with their text, and the name of what the screen shows when
// it changed. The tab is told in one call and calls nothing back. A frame
// that changed neither costs the tab nothing, and a waiting drill makes no
// frames.

#include "display/web_tab.h"
#include "platform/cp437.h"
#include "screen/screen_pages.h"
#include "screen/text_mirror.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace {

// clang-format off
EM_JS(void, tell_text_rows_changed, (int changed, const char* texts), {
    CalibroTab.screenTextChanged(changed, UTF8ToString(texts));
});
EM_JS(void, tell_view_named, (const char* name), {
    CalibroTab.viewNamed(UTF8ToString(name));
});
// clang-format on

// The rows the tab can be told of: one bit each in a 32-bit number.
constexpr int told_rows = 31;

ScreenImage* visible_page(ScreenPages& screen)
{
    const auto handle = static_cast<std::size_t>(screen.visible_handle);
    ScreenImage* page = handle < screen.images.size() ? screen.images[handle].get() : nullptr;
    return page != nullptr && page->is_text == 0 ? page : nullptr;
}

} // namespace

void tell_screen_text(Runtime& runtime, ScreenTextTold& told)
{
    const char* view_name = runtime.drill.view_name;
    if (view_name != told.view_name) {
        told.view_name = view_name;
        tell_view_named(view_name);
    }
    std::uint32_t changed = 0;
    std::string texts;
    {
        const std::lock_guard lock(runtime.screen.pixel_lock);
        ScreenImage* page = visible_page(runtime.screen);
        if (page == nullptr) {
            return;
        }
        const int rows = std::min(text_rows(*page), told_rows);
        std::uint64_t written = take_changed_rows(*page);
        // Another page on screen (the animation flips two) may read differently in any row.
        if (page != told.page) {
            told.page = page;
            written = ~std::uint64_t { 0 };
        }
        told.rows.resize(static_cast<std::size_t>(rows));
        for (int row = 1; row <= rows; ++row) {
            if ((written & (std::uint64_t { 1 } << static_cast<unsigned>(row - 1))) == 0) {
                continue;
            }
            ByteString text = mirrored_row(*page, row);
            ByteString& row_told = told.rows[static_cast<std::size_t>(row - 1)];
            if (text != row_told) {
                texts += utf8_of_cp437(text);
                texts += '\n';
                row_told = std::move(text);
                changed |= std::uint32_t { 1 } << static_cast<unsigned>(row - 1);
            }
        }
    }
    if (changed != 0) {
        tell_text_rows_changed(static_cast<int>(changed), texts.c_str());
    }
}
