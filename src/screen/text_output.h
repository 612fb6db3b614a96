#pragma once
// Text at the text cursor of the image that text goes to, with wrapping at
// column 80, the held cursor, scrolling of the text view and 14-column print
// zones. Every operation does nothing while an error is pending.

#include "screen/byte_string.h"

#include <cstdint>

struct ScreenRuntime;

void print_text(ScreenRuntime& runtime, const ByteString& text, bool newline);
void print_fit_check(ScreenRuntime& runtime, const ByteString& text);
void print_zone_tab(ScreenRuntime& runtime);
// Whether a zone tab that has brought the cursor to `column` stops there:
// at the start of a 14-column zone (15, 29, 43, 57) or of a new line.
[[nodiscard]] bool zone_tab_stops_at(int column);
void new_line(ScreenRuntime& runtime);
void draw_glyph(ScreenRuntime& runtime, std::uint8_t code);
// format_number(x) followed by one space, after a fit check.
void print_number(ScreenRuntime& runtime, float x);
