/*
 * Turns text into what X drawing and window properties take. Box text is split into lines, and
 * each code page 437 byte goes through Unicode to a two-byte glyph index, checked against the
 * font's own tables; captions are narrowed from UTF-8 to Latin-1. What cannot be shown becomes
 * '?', so the text keeps its length in characters.
 */
#include "platform/x11_box_glyphs.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace {

// The high byte picks the row and the low byte the column: U+2554 is row 0x25, column 0x54, which
// a font with row 0 alone lacks.
bool font_has_glyph(const XFontStruct& font, char32_t code)
{
    const unsigned row = code >> 8;
    const unsigned column = code & 0xFF;
    if (row < font.min_byte1 || row > font.max_byte1 || column < font.min_char_or_byte2
        || column > font.max_char_or_byte2) {
        return false;
    }
    // Without per-character metrics, every character in the range exists with the same size.
    if (font.per_char == nullptr) {
        return true;
    }
    const unsigned columns = font.max_char_or_byte2 - font.min_char_or_byte2 + 1;
    const XCharStruct& glyph = font.per_char[(row - font.min_byte1) * columns + (column - font.min_char_or_byte2)];
    // X marks a missing character inside the range by all-zero metrics.
    return glyph.width != 0 || glyph.lbearing != 0 || glyph.rbearing != 0 || glyph.ascent != 0 || glyph.descent != 0;
}

} // namespace

// The views point into `text`, which must outlive them. Empty text gives one empty line, and a
// final line break adds one.
std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string_view line
            = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

std::vector<XChar2b> glyphs_of(const XFontStruct& font, std::string_view text)
{
    std::vector<XChar2b> glyphs;
    glyphs.reserve(text.size());
    for (const char byte : text) {
        char32_t code = unicode_of_cp437(static_cast<unsigned char>(byte));
        if (!font_has_glyph(font, code)) {
            code = '?';
        }
        glyphs.push_back(XChar2b { static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF) });
    }
    return glyphs;
}

std::string latin1_of_utf8(std::string_view text)
{
    std::string out;
    for (const char32_t code : unicode_of_utf8(text)) {
        out += code < 0x100 ? static_cast<char>(code) : '?';
    }
    return out;
}
