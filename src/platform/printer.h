#pragma once
// The printer as the program sees it: one finished page image at a time,
// dropped quietly when there is nowhere to print it.

#include <cstdint>

struct PageImage {
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr;   // width × height palette indices, row-major
    const std::uint32_t* palette = nullptr; // 256 entries, 0xAARRGGBB
};

class Printer {
public:
    virtual ~Printer() = default;
    // Sends the page to the default printer as one page of one job. Never
    // reports failure: a page that cannot be printed is dropped.
    virtual void print_page(const PageImage& page) = 0;
};
