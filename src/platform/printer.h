#pragma once
// The printer as the program sees it: one finished page image at a time,
// dropped quietly when there is nowhere to print it.

#include <cstdint>
#include <string>
#include <string_view>

struct PageImage {
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr;   // width × height palette indices, row-major
    const std::uint32_t* palette = nullptr; // 256 entries, 0xAARRGGBB
};

// The page column (or row) that printer pixel `index` shows when a page
// `page_extent` pixels across is stretched over `printer_extent` pixels:
// nearest-pixel sampling in which the outermost printer pixels show the
// outermost page pixels and every page pixel gets an equal share.
[[nodiscard]] int nearest_page_index(int index, int printer_extent, int page_extent);

// The line a printer writes for the teacher about a page it dropped.
[[nodiscard]] std::string page_not_printed_line(std::string_view cause);

class Printer {
public:
    virtual ~Printer() = default;
    // Sends the page to the default printer as one page of one job. Never
    // reports failure: a page that cannot be printed is dropped.
    virtual void print_page(const PageImage& page) = 0;
};
