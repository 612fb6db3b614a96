#pragma once
// Code page 437, the character set of every text the program shows, as
// Unicode: what the message boxes draw their texts with, and what a typed
// letter's byte is.

#include <optional>
#include <string>
#include <string_view>

[[nodiscard]] char32_t unicode_of_cp437(unsigned char byte);
// The byte whose glyph is the character, nothing when no glyph is. Byte 0,
// drawn as a space, is never the answer: a space is byte 32.
[[nodiscard]] std::optional<unsigned char> cp437_of_unicode(char32_t code);
[[nodiscard]] std::string utf8_of_cp437(std::string_view text);
// A message's text, whose byte 10 ends a line rather than showing its glyph.
[[nodiscard]] std::string utf8_lines_of_cp437(std::string_view text);
