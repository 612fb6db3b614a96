#pragma once
// Reading back what a printing test's capture queue received: the first
// sheet of a PWG raster document, and that sheet's printable area sampled
// back to the page that was stretched over it.

#include "cups_server.h"
#include "golden.h"

#include <cups/raster.h>

#include <filesystem>
#include <optional>
#include <vector>

struct PwgSheet {
    cups_page_header2_t header {};
    std::vector<unsigned char> pixels; // cupsBytesPerLine × cupsHeight
    int pages = 0; // sheets in the document
};

// The document's first sheet, or nothing when it is not PWG raster.
[[nodiscard]] std::optional<PwgSheet> read_pwg_sheet(const std::filesystem::path& document);

// The one job `server` captured, named "Document": a single sheet of 24-bit
// sRGB PWG raster. Anything else adds a test failure; nothing is returned
// when no single readable sheet arrived.
[[nodiscard]] std::optional<PwgSheet> the_one_printed_sheet(const CupsServer& server);

// The sheet's colour at x, y as 0xRRGGBB (8-bit sRGB sheets only).
[[nodiscard]] std::uint32_t sheet_colour(const PwgSheet& sheet, int x, int y);

// A rectangle of sheet pixels.
struct SheetArea {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The page of `width` × `height` pixels that was stretched over `area`:
// each page pixel is read from the sheet pixel nearest to the centre of its
// share of the area.
[[nodiscard]] RgbImage page_from_sheet(const PwgSheet& sheet, const SheetArea& area, int width, int height);
