#pragma once
// Code page 437, the character set of every text the program shows, as
// Unicode: what the X11 dialogs draw and name their windows with.

#include <string>
#include <string_view>

[[nodiscard]] char32_t unicode_of_cp437(unsigned char byte);
[[nodiscard]] std::string utf8_of_cp437(std::string_view text);
// A message's text, whose byte 10 ends a line rather than showing its glyph.
[[nodiscard]] std::string utf8_lines_of_cp437(std::string_view text);
// UTF-8 text (a file name, say) in code page 437: each character as the byte
// that shows it, and '?' for one that code page 437 does not have or for a
// byte that is not UTF-8.
[[nodiscard]] std::string cp437_of_utf8(std::string_view text);
