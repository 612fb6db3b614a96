#pragma once
// Byte strings of code page 437 characters: length-counted, any byte value.
// Every operation returns a new value. Comparisons in the drill's sense give
// −1 for true and 0 for false.

#include <string>

struct ScreenRuntime;

using ByteString = std::string;

#include <cstdint>

// n spaces; a negative n gives the empty string.
[[nodiscard]] ByteString spaces(std::int64_t n);
// One byte; a code outside 0..255 raises 5 and gives the empty string.
[[nodiscard]] ByteString char_string(ScreenRuntime& runtime, std::int64_t code);
// Bytes a..z become A..Z; every other byte stays.
[[nodiscard]] ByteString to_upper(const ByteString& text);
// Without the leading spaces (byte 32 only).
[[nodiscard]] ByteString trim_left(const ByteString& text);
// The first n bytes, n clamped to 0..length.
[[nodiscard]] ByteString left_part(const ByteString& text, std::int64_t n);
// The first byte's value; an empty text raises 5 and gives 0.
[[nodiscard]] std::int32_t first_code(ScreenRuntime& runtime, const ByteString& text);
// −1 when equal, else 0.
[[nodiscard]] std::int32_t text_equal(const ByteString& a, const ByteString& b);

// The printed form of a single-precision number: " 12.35", " .5", "-.25", " 1.234568E+07".
[[nodiscard]] ByteString format_number(float x);
// The number written at the start of the text, in extended precision; never fails, no number gives 0.
[[nodiscard]] long double parse_number(const ByteString& text);
