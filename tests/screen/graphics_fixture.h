#pragma once
// A fresh runtime with a blank mode 9 page, and ways to look at what was drawn.

#include "page_fixture.h"
#include "test_platform.h"

#include "screen/graphics.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

using Pixel = std::pair<int, int>; // x, y
using PixelSet = std::set<Pixel>;

struct PixelBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PixelBounds&, const PixelBounds&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const PixelBounds& bounds)
{
    return out << "columns " << bounds.left << ".." << bounds.right << ", rows " << bounds.top << ".." << bounds.bottom;
}

// The screen as the drill has it: the start-up text screen replaced by mode 9.
inline ScreenImage& select_mode9(Runtime& runtime)
{
    set_screen_mode(runtime, 0, 0, 0, 0, 0, mode_given);
    set_screen_mode(runtime, 9, 0, 0, 0, 0, mode_given);
    return *destination_image(runtime.screen);
}

// The start-up 80 × 25 text screen.
inline ScreenImage& select_text_screen(Runtime& runtime)
{
    set_screen_mode(runtime, 0, 0, 0, 0, 0, mode_given);
    return *destination_image(runtime.screen);
}

class GraphicsTest : public ::testing::Test {
protected:
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
    ScreenImage& page = select_mode9(*runtime);

    [[nodiscard]] int pixel(int x, int y) const { return page.pixels[static_cast<std::size_t>(x + 640 * y)]; }

    // Every pixel that is not background.
    [[nodiscard]] PixelSet lit() const
    {
        PixelSet result;
        for (int y = 0; y < 350; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (pixel(x, y) != 0) {
                    result.insert({ x, y });
                }
            }
        }
        return result;
    }

    [[nodiscard]] static PixelBounds bounds_of(const PixelSet& pixels)
    {
        PixelBounds bounds { 640, 350, -1, -1 };
        for (const auto& [x, y] : pixels) {
            bounds.left = std::min(bounds.left, x);
            bounds.right = std::max(bounds.right, x);
            bounds.top = std::min(bounds.top, y);
            bounds.bottom = std::max(bounds.bottom, y);
        }
        return bounds;
    }

    void clear_page() { std::fill(page.pixels.begin(), page.pixels.end(), std::uint8_t { 0 }); }
};

// The graphics state as a comparable tuple, to show that an operation changed nothing.
inline auto state_of(const GraphicsState& g)
{
    return std::make_tuple(g.view_x1, g.view_y1, g.view_x2, g.view_y2, g.view_offset_x, g.view_offset_y, g.gcursor_x,
        g.gcursor_y, g.mapping, g.scale_x, g.scale_y, g.offset_x, g.offset_y, g.window_x1, g.window_y1, g.window_x2,
        g.window_y2);
}
