/*
 * Compares the 8 by 16 glyph table with pictures drawn as text. picture_of turns one row of a
 * glyph into eight characters, and the tests match those rows against the expected pictures, so a
 * failure prints the shape that was found beside the one wanted. A few known glyphs are checked
 * row by row, then the two extremes, a blank cell and a solid one.
 */
#include "screen/glyphs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

struct GlyphCase {
    int code;
    std::array<const char*, 16> rows; // '#' on, '.' off
};

// The VGA character set as published, row by row.
const GlyphCase glyph_cases[] = {
    { 'A',
        { "........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.", "##...##.",
            "##...##.", "##...##.", "##...##.", "........", "........", "........", "........" } },
    { '\'',
        { "........", "..##....", "..##....", "..##....", ".##.....", "........", "........", "........", "........",
            "........", "........", "........", "........", "........", "........", "........" } },
    { 14, // ♫
        { "........", "........", ".#######", ".##...##", ".#######", ".##...##", ".##...##", ".##...##", ".##...##",
            ".##..###", "###..###", "###..##.", "##......", "........", "........", "........" } },
    { 167, // º
        { "........", "........", "..###...", ".##.##..", ".##.##..", "..###...", "........", ".#####..", "........",
            "........", "........", "........", "........", "........", "........", "........" } },
    { 174, // «
        { "........", "........", "........", "........", "........", "..##.##.", ".##.##..", "##.##...", ".##.##..",
            "..##.##.", "........", "........", "........", "........", "........", "........" } },
    { 175, // »
        { "........", "........", "........", "........", "........", "##.##...", ".##.##..", "..##.##.", ".##.##..",
            "##.##...", "........", "........", "........", "........", "........", "........" } },
};

std::string picture_of(int code, int row)
{
    std::string picture;
    for (int n = 0; n < 8; ++n) {
        // A glyph takes 128 bytes, 16 rows of 8 with one byte per pixel. For 'A' (65), row 2,
        // column 3 the index is 65 × 128 + 2 × 8 + 3 = 8339, the tip of the letter.
        const std::uint8_t value = glyphs_8x16[static_cast<std::size_t>(code * 128 + row * 8 + n)];
        // Any nonzero byte is drawn as '#' below, so the pictures alone would accept a value such
        // as 1; this check is what holds the table to 0 and 255.
        EXPECT_TRUE(value == 0 || value == 255) << "glyph " << code << " row " << row << " column " << n;
        picture += value != 0 ? '#' : '.';
    }
    return picture;
}

TEST(Glyphs, KnownGlyphsMatchThePublishedCharacterSet)
{
    for (const GlyphCase& glyph : glyph_cases) {
        for (int row = 0; row < 16; ++row) {
            EXPECT_EQ(picture_of(glyph.code, row), glyph.rows[static_cast<std::size_t>(row)])
                << "glyph " << glyph.code << " row " << row;
        }
    }
}

TEST(Glyphs, SpaceIsEmptyAndFullBlockIsSolid)
{
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(picture_of(' ', row), "........") << "row " << row;
        // The block must reach all four edges of its cell, so a row or column shifted or left out
        // at the border fails here.
        EXPECT_EQ(picture_of(219, row), "########") << "row " << row;
    }
}

} // namespace
