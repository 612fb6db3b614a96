#pragma once
// Code page 437, the character set of every text the program shows, as
// Unicode: what the message boxes draw their texts with.

#include <string>
#include <string_view>

[[nodiscard]] char32_t unicode_of_cp437(unsigned char byte);
[[nodiscard]] std::string utf8_of_cp437(std::string_view text);
// A message's text, whose byte 10 ends a line rather than showing its glyph.
[[nodiscard]] std::string utf8_lines_of_cp437(std::string_view text);
