#pragma once
// Printed text: the drill lays its report out on the printer page, which
// goes to the printer as one picture. Printing never reports an error.

#include "screen/byte_string.h"
#include "screen/print_page.h"

#include <chrono>
#include <optional>

struct DrillRuntime;
struct ScreenImage;

// Drill thread: lays the text out at the page's cursor, with a new line when `newline` is set.
void printer_print(DrillRuntime& runtime, const ByteString& text, bool newline);
// Drill thread: pads the printed line to the next 14-column zone (at least one space).
void printer_zone_tab(DrillRuntime& runtime);
// Main-loop thread: prints and clears a page that has held text for ten
// seconds of quiet. Returns how long until the page must be looked at again,
// nothing when no page waits.
std::optional<std::chrono::milliseconds> check_printer_page(DrillRuntime& runtime);
// Main-loop thread, at shutdown: prints a page that still holds text.
void print_pending_page(DrillRuntime& runtime);
