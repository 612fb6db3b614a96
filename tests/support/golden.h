#pragma once
// Whole-image comparisons against reference PNG files in tests/golden/.
// A missing reference fails and writes the actual image out; a mismatch
// writes NAME-ACTUAL.png and NAME-DIFF.png into the test output directory
// and reports the first differing pixel. CALIBRO_UPDATE_GOLDEN=1 writes the
// reference instead (only after the image has been checked by eye and by the
// test's own pixel checks).

#include "screen/screen_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, row-major
};

// A pixel page as the window would show it: each index through the page's palette.
[[nodiscard]] RgbImage image_of_page(const ScreenImage& page);

[[nodiscard]] bool write_png(const std::string& path, const RgbImage& image);
[[nodiscard]] bool read_png(const std::string& path, RgbImage& image);

// `tolerance`: how many steps (of 255) each colour channel may differ by.
[[nodiscard]] ::testing::AssertionResult matches_golden(
    const std::string& name, const RgbImage& actual, int tolerance = 0);

[[nodiscard]] std::string test_output_directory();
