/*
 * Decodes a captured print job with the CUPS raster reader and turns its first sheet back into a
 * page image that can be compared with a reference. The job goes from the server's captures
 * through read_pwg_sheet, and page_from_sheet then samples the resulting bytes by way of
 * sheet_colour.
 */
#include "pwg_sheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

std::optional<PwgSheet> read_pwg_sheet(const std::filesystem::path& document)
{
    const int fd = open(document.c_str(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    PwgSheet sheet;
    std::optional<PwgSheet> result;
    // `result` is filled only after a complete read, so every failure past the open falls through
    // to the same closing code and returns nothing.
    if (raster != nullptr && cupsRasterReadHeader2(raster, &sheet.header) != 0) {
        sheet.pages = 1;
        sheet.pixels.resize(static_cast<std::size_t>(sheet.header.cupsBytesPerLine) * sheet.header.cupsHeight);
        if (cupsRasterReadPixels(raster, sheet.pixels.data(), static_cast<unsigned>(sheet.pixels.size()))
            == sheet.pixels.size()) {
            cups_page_header2_t next {};
            // The count starts at 1 and stays there when no further header can be read.
            while (cupsRasterReadHeader2(raster, &next) != 0)
                ++sheet.pages;
            result = std::move(sheet);
        }
    }
    if (raster != nullptr)
        cupsRasterClose(raster);
    // Closing the raster stream does not close the descriptor it was opened on, so that is done
    // here, after the stream has finished with it.
    close(fd);
    return result;
}

std::optional<PwgSheet> the_one_printed_sheet(const CupsServer& server)
{
    const std::vector<CapturedJob> captured = server.wait_for_captures(1, 10s);
    // The second wait gives a surplus job half a second to show up.
    EXPECT_EQ(server.wait_for_captures(2, 500ms).size(), 1U) << "more than one job";
    EXPECT_EQ(server.job_names(), std::vector<std::string> { "Document" });
    if (captured.size() != 1) {
        ADD_FAILURE() << captured.size() << " jobs arrived";
        return std::nullopt;
    }
    // These expectations do not end the function, so a wrong title or format is reported together
    // with what the sheet itself shows.
    EXPECT_EQ(captured[0].title, "Document");
    EXPECT_EQ(captured[0].content_type, "image/pwg-raster");
    std::optional<PwgSheet> sheet = read_pwg_sheet(captured[0].document);
    EXPECT_TRUE(sheet) << "not PWG raster: " << captured[0].document;
    if (sheet) {
        EXPECT_EQ(sheet->pages, 1);
        EXPECT_EQ(sheet->header.cupsColorSpace, CUPS_CSPACE_SRGB);
        EXPECT_EQ(sheet->header.cupsBitsPerPixel, 24U);
    }
    return sheet;
}

std::uint32_t sheet_colour(const PwgSheet& sheet, int x, int y)
{
    // Lines are stepped by cupsBytesPerLine, not by width times 3, so padding at a line's end does
    // no harm. x and y must lie on the sheet.
    const unsigned char* rgb
        = &sheet.pixels[static_cast<std::size_t>(y) * sheet.header.cupsBytesPerLine + static_cast<std::size_t>(x) * 3];
    return static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
}

RgbImage page_from_sheet(const PwgSheet& sheet, const SheetArea& area, int width, int height)
{
    RgbImage page;
    page.width = width;
    page.height = height;
    page.pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const int sheet_y = area.top + static_cast<int>((y + 0.5) * area.height / height);
        for (int x = 0; x < width; ++x) {
            const int sheet_x = area.left + static_cast<int>((x + 0.5) * area.width / width);
            page.pixels.push_back(0xFF000000U | sheet_colour(sheet, sheet_x, sheet_y));
        }
    }
    return page;
}
