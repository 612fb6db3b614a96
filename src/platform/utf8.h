#pragma once
// UTF-8 text as its characters: file names, and the texts a browser's key
// events carry.

#include <string>
#include <string_view>

// Each well-formed character as its code point; each byte that does not
// begin one stands as U+FFFD.
[[nodiscard]] std::u32string unicode_of_utf8(std::string_view text);
