#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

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

// Both ways through the one table: a typed letter becomes the byte that
// shows it.
TEST(Cp437, CharactersBecomeTheBytesThatDrawThemAndNoneWithoutAGlyph)
{
    const std::pair<char32_t, std::optional<unsigned char>> cases[] = {
        { U'A', 'A' }, // ASCII is itself
        { U' ', ' ' }, // and so is the space
        { U'~', '~' }, // up to the tilde
        { U'\u00F2', 0x95 }, // ò
        { U'\u00F9', 0x97 }, // ù
        { U'\u00EC', 0x8D }, // ì
        { U'\u00E9', 0x82 }, // é
        { U'\u00E8', 0x8A }, // è
        { U'\u00E0', 0x85 }, // à
        { U'\u00EB', 0x89 }, // ë
        { U'\u00E7', 0x87 }, // ç
        { U'\u00F1', 0xA4 }, // ñ
        { U'\u00E4', 0x84 }, // ä
        { U'\u00F6', 0x94 }, // ö
        { U'\u00FC', 0x81 }, // ü
        { U'\u00C9', 0x90 }, // É
        { U'\u00C7', 0x80 }, // Ç
        { U'\u00D1', 0xA5 }, // Ñ
        { U'\u00A0', 0xFF }, // the no-break space
        { U'\u263A', 0x01 }, // the low bytes' glyphs
        { U'\u2302', 0x7F }, // and byte 127's
        { U'\u00C8', std::nullopt }, // È
        { U'\u00D2', std::nullopt }, // Ò
        { U'\u20AC', std::nullopt }, // the euro
        { U'\U0001F600', std::nullopt }, // an emoji
        { U'\u6F22', std::nullopt }, // a kanji
        { U'\uFFFD', std::nullopt }, // what stands for a malformed character
        { U'\0', std::nullopt }, // byte 0 shows a space, which is byte 32
    };
    for (const auto& [code, byte] : cases) {
        EXPECT_EQ(cp437_of_unicode(code), byte) << "U+" << std::hex << static_cast<std::uint32_t>(code);
    }
}

TEST(Cp437, EveryByteButZeroComesBackFromItsGlyph)
{
    for (unsigned byte = 1; byte < 256; ++byte) {
        EXPECT_EQ(cp437_of_unicode(unicode_of_cp437(static_cast<unsigned char>(byte))), byte) << "byte " << byte;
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
