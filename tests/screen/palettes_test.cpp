/*
 * Compares the built-in colour tables with literal 0xAARRGGBB values. The sixteen mode 9 colours
 * are checked in full and serve a second time as the expected start of the 256-colour table.
 * Beyond those and the grey ramp, the larger tables are sampled at indexes that pin down the rule
 * behind them.
 */
#include "screen/palettes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The sixteen colours of mode 9 as 0xAARRGGBB.
constexpr std::uint32_t mode9_colors[16] = {
    0xFF000000,
    0xFF0000AA,
    0xFF00AA00,
    0xFF00AAAA,
    0xFFAA0000,
    0xFFAA00AA,
    0xFFAA5500,
    0xFFAAAAAA,
    0xFF555555,
    0xFF5555FF,
    0xFF55FF55,
    0xFF55FFFF,
    0xFFFF5555,
    0xFFFF55FF,
    0xFFFFFF55,
    0xFFFFFFFF,
};

TEST(Palettes, Mode9ShowsTheSixteenEgaColours)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(mode9_palette[static_cast<std::size_t>(i)], mode9_colors[i]) << "index " << i;
    }
}

// The low three index bits give blue, green and red 0xAA, and the next three add 0x55 in the same
// order. Index 20 is 16 + 4, so green gets 0x55 and red 0xAA: 0xFFAA5500.
TEST(Palettes, EgaEntriesFollowTheRgbRgbBits)
{
    struct Case {
        int index;
        std::uint32_t color;
    };
    const Case cases[] = {
        { 0, 0xFF000000 },
        { 1, 0xFF0000AA },
        { 8, 0xFF000055 },
        { 9, 0xFF0000FF },
        { 20, 0xFFAA5500 },
        { 36, 0xFFFF0000 },
        { 18, 0xFF00FF00 },
        { 45, 0xFFFF00FF },
        { 56, 0xFF555555 },
        { 63, 0xFFFFFFFF },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ega_palette[static_cast<std::size_t>(c.index)], c.color) << "index " << c.index;
    }
}

TEST(Palettes, VgaDefaultsKeepTheEgaColoursGreysAndHueRings)
{
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(vga_palette[static_cast<std::size_t>(i)], mode9_colors[i]) << "index " << i;
    }
    constexpr std::uint8_t greys[16]
        = { 0x00, 0x14, 0x20, 0x2C, 0x38, 0x45, 0x51, 0x61, 0x71, 0x82, 0x92, 0xA2, 0xB6, 0xCB, 0xE3, 0xFF };
    for (int i = 0; i < 16; ++i) {
        // Widened to 32 bits before the shifts, so that 0x14 becomes 0xFF141414.
        const std::uint32_t grey = greys[i];
        EXPECT_EQ(vga_palette[static_cast<std::size_t>(16 + i)], 0xFF000000U | grey << 16 | grey << 8 | grey)
            << "index " << 16 + i;
    }
    struct Case {
        int index;
        std::uint32_t color;
    };
    // Rings of 24 hues run from 32 up to 247, as 32 + 9 * 24 is 248. The first ring starts at
    // blue, reaches red after 8 steps and green after 16, and 55 is its last step before blue
    // again.
    const Case cases[] = {
        { 32, 0xFF0000FF },
        { 33, 0xFF4100FF },
        { 40, 0xFFFF0000 },
        { 48, 0xFF00FF00 },
        { 55, 0xFF0041FF },
        { 56, 0xFF7D7DFF },
        { 80, 0xFFB6B6FF },
        { 104, 0xFF000071 },
        { 128, 0xFF383871 },
        { 152, 0xFF515171 },
        { 176, 0xFF000041 },
        { 200, 0xFF202041 },
        { 224, 0xFF2C2C41 },
        { 247, 0xFF2C3041 },
        { 248, 0xFF000000 },
        { 255, 0xFF000000 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vga_palette[static_cast<std::size_t>(c.index)], c.color) << "index " << c.index;
    }
}

} // namespace
