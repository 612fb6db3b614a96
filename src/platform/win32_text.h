#pragma once
// Text between the program's own strings (UTF-8, or code page 437 for what
// the drill shows) and the UTF-16 that Windows' wide functions take.

#include <string>
#include <string_view>

[[nodiscard]] std::wstring wide_of_utf8(std::string_view text);
[[nodiscard]] std::string utf8_of_wide(std::wstring_view text);
// Each byte through code page 437; a byte 10 becomes the CR LF of a Windows line break.
[[nodiscard]] std::wstring wide_of_cp437(std::string_view text);
