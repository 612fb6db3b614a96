#include "platform/cups_printer.h"

#include <cups/cups.h>
#include <cups/raster.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace {

constexpr const char* job_name = "Document";
constexpr const char* pwg_raster_format = "image/pwg-raster";
constexpr int connect_timeout_milliseconds = 2000;
constexpr double silence_before_giving_up_seconds = 2.0;

// What a destination that says nothing about its paper (a raw queue) gets:
// A4 at 300 dpi with a 1/6 inch (4.23 mm) border on every side, the strip an
// office laser printer cannot reach.
constexpr int fallback_width = 21000; // hundredths of a millimetre
constexpr int fallback_length = 29700;
constexpr int fallback_margin = 423;
constexpr int fallback_resolution = 300;

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoFree {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
struct RasterClose {
    void operator()(cups_raster_t* raster) const { cupsRasterClose(raster); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;
using Destination = std::unique_ptr<cups_dest_t, DestFree>;
using DestinationInfo = std::unique_ptr<cups_dinfo_t, DestInfoFree>;
using RasterStream = std::unique_ptr<cups_raster_t, RasterClose>;

// libcups asks this after every quiet spell of silence_before_giving_up_seconds.
int give_up_waiting(http_t*, void* timed_out)
{
    *static_cast<bool*>(timed_out) = true;
    return 0;
}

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

cups_size_t fallback_size(int width, int length)
{
    cups_size_t size {};
    size.width = width;
    size.length = length;
    size.left = size.right = size.top = size.bottom = fallback_margin;
    return size;
}

// libcups 2.4 answers cupsGetDestMediaDefault with Letter for queues whose
// default is another size, so the default is looked up by its name.
cups_size_t default_media(http_t* http, cups_dest_t* dest, cups_dinfo_t* info)
{
    const char* name = cupsGetOption("media", dest->num_options, dest->options);
    if (name == nullptr) {
        ipp_attribute_t* media_default = cupsFindDestDefault(http, dest, info, "media");
        if (media_default != nullptr)
            name = ippGetString(media_default, 0, nullptr);
    }
    if (name == nullptr)
        return fallback_size(fallback_width, fallback_length);

    cups_size_t size {};
    if (cupsGetDestMediaByName(http, dest, info, name, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0)
        return size;
    pwg_media_t* known = pwgMediaForPWG(name);
    if (known == nullptr)
        known = pwgMediaForLegacy(name);
    if (known == nullptr)
        known = pwgMediaForPPD(name);
    if (known == nullptr)
        return fallback_size(fallback_width, fallback_length);
    return fallback_size(known->width, known->length);
}

int dots_per_inch(int value, ipp_res_t units)
{
    return units == IPP_RES_PER_CM ? static_cast<int>(std::lround(value * 2.54)) : value;
}

// The destination's default resolution; else, of the resolutions it takes
// PWG raster in, the one nearest to 300 dpi.
Resolution default_resolution(http_t* http, cups_dest_t* dest, cups_dinfo_t* info)
{
    ipp_attribute_t* listed = cupsFindDestDefault(http, dest, info, "printer-resolution");
    if (listed == nullptr)
        listed = cupsFindDestSupported(http, dest, info, "pwg-raster-document-resolution");
    if (listed == nullptr || ippGetValueTag(listed) != IPP_TAG_RESOLUTION)
        return {};

    std::optional<Resolution> chosen;
    for (int index = 0; index < ippGetCount(listed); ++index) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = ippGetResolution(listed, index, &y, &units);
        const Resolution candidate { dots_per_inch(x, units), dots_per_inch(y, units) };
        if (candidate.x < 1 || candidate.y < 1)
            continue;
        if (!chosen || std::abs(candidate.x - fallback_resolution) < std::abs(chosen->x - fallback_resolution))
            chosen = candidate;
    }
    return chosen.value_or(Resolution {});
}

// Margins are rounded up to whole pixels so the picture stays inside the
// area the printer reaches.
int margin_pixels(int hundredths_of_millimetre, int dpi)
{
    return static_cast<int>((static_cast<long long>(hundredths_of_millimetre) * dpi + 2539) / 2540);
}

std::optional<PageLayout> layout_for(const cups_size_t& size, const Resolution& resolution)
{
    pwg_media_t* media = pwgMediaForSize(size.width, size.length);
    PageLayout layout;
    if (media == nullptr
        || cupsRasterInitPWGHeader(&layout.header, media, "srgb_8", resolution.x, resolution.y, "one-sided", nullptr)
            == 0)
        return std::nullopt;
    layout.left = margin_pixels(size.left, resolution.x);
    layout.top = margin_pixels(size.top, resolution.y);
    layout.width = static_cast<int>(layout.header.cupsWidth) - layout.left - margin_pixels(size.right, resolution.x);
    layout.height = static_cast<int>(layout.header.cupsHeight) - layout.top - margin_pixels(size.bottom, resolution.y);
    if (layout.width < 1 || layout.height < 1)
        return std::nullopt;
    return layout;
}

ssize_t write_request_data(void* http, unsigned char* bytes, std::size_t length)
{
    const http_status_t status
        = cupsWriteRequestData(static_cast<http_t*>(http), reinterpret_cast<const char*>(bytes), length);
    return status == HTTP_STATUS_CONTINUE ? static_cast<ssize_t>(length) : -1;
}

// Writes the sheet row by row: white outside the printable area, the page
// stretched over it by the nearest-pixel rule.
bool send_raster(http_t* http, PageLayout layout, const PageImage& page)
{
    RasterStream raster { cupsRasterOpenIO(write_request_data, http, CUPS_RASTER_WRITE_PWG) };
    if (!raster || cupsRasterWriteHeader2(raster.get(), &layout.header) == 0)
        return false;

    const unsigned bytes_per_line = layout.header.cupsBytesPerLine;
    std::vector<unsigned char> white(bytes_per_line, 0xFF);
    std::vector<unsigned char> row = white;
    std::vector<int> page_columns(static_cast<std::size_t>(layout.width));
    for (int column = 0; column < layout.width; ++column)
        page_columns[static_cast<std::size_t>(column)] = nearest_page_index(column, layout.width, page.width);

    int row_drawn = -1;
    for (int sheet_row = 0; sheet_row < static_cast<int>(layout.header.cupsHeight); ++sheet_row) {
        const int area_row = sheet_row - layout.top;
        std::vector<unsigned char>* line = &white;
        if (area_row >= 0 && area_row < layout.height) {
            const int page_row = nearest_page_index(area_row, layout.height, page.height);
            if (page_row != row_drawn) {
                const std::uint8_t* source = page.pixels + static_cast<std::size_t>(page_row) * page.width;
                unsigned char* target = row.data() + static_cast<std::size_t>(layout.left) * 3;
                for (const int page_column : page_columns) {
                    const std::uint32_t colour = page.palette[source[page_column]];
                    *target++ = static_cast<unsigned char>(colour >> 16);
                    *target++ = static_cast<unsigned char>(colour >> 8);
                    *target++ = static_cast<unsigned char>(colour);
                }
                row_drawn = page_row;
            }
            line = &row;
        }
        if (cupsRasterWritePixels(raster.get(), line->data(), bytes_per_line) < bytes_per_line)
            return false;
    }
    return true;
}

} // namespace

int nearest_page_index(int index, int printer_extent, int page_extent)
{
    if (printer_extent <= 1 || page_extent <= 1)
        return 0;
    // Just under half a pixel on each side, so that the two outermost printer
    // pixels land on the outermost page pixels; halves round to even.
    const double position = -0.499999 + index * (page_extent - 0.000002) / (printer_extent - 1);
    return std::clamp(static_cast<int>(std::nearbyint(position)), 0, page_extent - 1);
}

void CupsPrinter::print_page(const PageImage& page)
{
    if (page.width < 1 || page.height < 1 || page.pixels == nullptr || page.palette == nullptr)
        return;
    // A server that vanishes mid-job makes writes fail with EPIPE rather than
    // end the program: libcups ignores SIGPIPE once it starts up.
    Connection http { httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_timeout_milliseconds, nullptr) };
    if (!http)
        return;
    bool timed_out = false;
    httpSetTimeout(http.get(), silence_before_giving_up_seconds, give_up_waiting, &timed_out);

    Destination dest { cupsGetNamedDest(http.get(), nullptr, nullptr) };
    if (!dest)
        return;
    DestinationInfo info { cupsCopyDestInfo(http.get(), dest.get()) };
    if (!info)
        return;
    const std::optional<PageLayout> layout = layout_for(
        default_media(http.get(), dest.get(), info.get()), default_resolution(http.get(), dest.get(), info.get()));
    if (!layout)
        return;

    int job_id = 0;
    if (cupsCreateDestJob(http.get(), dest.get(), info.get(), &job_id, job_name, 0, nullptr)
        > IPP_STATUS_OK_EVENTS_COMPLETE)
        return;
    const bool printed
        = cupsStartDestDocument(http.get(), dest.get(), info.get(), job_id, job_name, pwg_raster_format, 0, nullptr, 1)
            == HTTP_STATUS_CONTINUE
        && send_raster(http.get(), *layout, page)
        && cupsFinishDestDocument(http.get(), dest.get(), info.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    // A half-sent job would wait on the server for its document; take it
    // back unless the server has stopped answering altogether.
    if (!printed && !timed_out && httpReconnect2(http.get(), connect_timeout_milliseconds, nullptr) == 0)
        cupsCancelDestJob(http.get(), dest.get(), job_id);
}
