/*
 * Checks the conversion of CP437 bytes to Unicode, first one byte at a time, then as whole strings
 * in UTF-8.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, BytesBecomeTheirUnicodeGlyphs)
{
    // Byte 0x00 must give a plain space, while 0xFF gives the no-break space U+00A0.
    const std::pair<unsigned char, char32_t> cases[] = {
        {'A', U'A'},     {' ', U' '},      {'~', U'~'},      {0x00, U' '},     {0x01, U'\u263A'},
        {0x0A, U'\u25D9'}, {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0x85, U'\u00E0'}, {0x8A, U'\u00E8'},
        {0x95, U'\u00F2'}, {0x97, U'\u00F9'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& [byte, code] : cases) {
        EXPECT_EQ(unicode_of_cp437(byte), code) << "byte " << int{byte};
    }
}

TEST(Cp437, TextBecomesUtf8)
{
    EXPECT_EQ(utf8_of_cp437("Unhandled Error #5"), "Unhandled Error #5");
    EXPECT_EQ(utf8_of_cp437("perch\x8A"), "perch\xC3\xA8");
    EXPECT_EQ(utf8_of_cp437("\xDB\xF8"), "\xE2\x96\x88\xC2\xB0");
}

TEST(Cp437, AMessageKeepsItsLinesWhereAScreenTextShowsTheGlyph)
{
    // Byte 0x0A becomes U+25D9, three UTF-8 bytes; the literal is split because \x99 would
    // otherwise take the b as another hex digit.
    EXPECT_EQ(utf8_of_cp437("a\nb"), "a\xE2\x97\x99" "b");
    EXPECT_EQ(utf8_lines_of_cp437("Line: 8\nperch\x8A\n"), "Line: 8\nperch\xC3\xA8\n");
}

} // namespace
