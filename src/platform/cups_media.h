#pragma once
// The sheet a page is printed on: the destination's default media and
// resolution, as the server describes them, and the PWG raster header and
// printable area that follow from them.

#include <cups/cups.h>
#include <cups/raster.h>

#include <optional>

// What a destination that says nothing about its paper (a raw queue) gets:
// A4 at 300 dpi with a 1/6 inch (4.23 mm) border on every side, the strip an
// office laser printer cannot reach.
inline constexpr int fallback_width = 21000; // hundredths of a millimetre
inline constexpr int fallback_length = 29700;
inline constexpr int fallback_margin = 423;
inline constexpr int fallback_resolution = 300;

struct Resolution {
    int x = fallback_resolution;
    int y = fallback_resolution;
};

// The sheet as PWG raster, and the printable area on it in sheet pixels.
struct PageLayout {
    cups_page_header2_t header {};
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

[[nodiscard]] cups_size_t default_media(http_t* http, cups_dest_t* dest, cups_dinfo_t* info);

// The destination's default resolution; else, of the resolutions it takes
// PWG raster in, the one nearest to 300 dpi.
[[nodiscard]] Resolution default_resolution(http_t* http, cups_dest_t* dest, cups_dinfo_t* info);

// Nothing when the size is no known paper or leaves no printable area.
[[nodiscard]] std::optional<PageLayout> layout_for(const cups_size_t& size, const Resolution& resolution);
