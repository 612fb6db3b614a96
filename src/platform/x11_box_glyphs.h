#pragma once
// The message box's texts as the X server draws them: the text's lines as
// two-byte glyphs of the box's font, and the caption in Latin-1 for WM_NAME.

#include <X11/Xlib.h>

#include <string>
#include <string_view>
#include <vector>

// Split at byte 10; a byte 13 before it belongs to the line break.
[[nodiscard]] std::vector<std::string_view> lines_of(std::string_view text);

// Code page 437 bytes as the font's glyphs; '?' where the font has none.
[[nodiscard]] std::vector<XChar2b> glyphs_of(const XFontStruct& font, std::string_view text);

// WM_NAME's STRING type is Latin-1: '?' for a letter it cannot spell.
[[nodiscard]] std::string latin1_of_utf8(std::string_view text);
