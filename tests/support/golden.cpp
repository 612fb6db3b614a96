/*
 * Compares rendered pages with stored PNG files, pixel by pixel, in 0xAARRGGBB words. A palette
 * page first becomes an RgbImage through image_of_page; matches_golden then either rewrites the
 * reference or reads it back and walks both images in row order until a pixel is out of tolerance.
 * Failures leave PNG files in the output directory, and the returned assertion result names the
 * spot, so the calling test decides whether to go on.
 */
#include "golden.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string golden_path(const std::string& name)
{
    return std::string(CALIBRO_GOLDEN_DIR) + "/" + name + ".png";
}

// Matching pixels are dimmed to a quarter and the others painted pure red. The mask drops the bits
// that the shift pushes over from the neighbouring channel: 0xFF804020 becomes 0xFF201008.
// Equality is exact here, without a tolerance, and a pixel beyond the end of `expected` counts as
// different.
RgbImage difference_image(const RgbImage& expected, const RgbImage& actual)
{
    RgbImage diff { actual.width, actual.height, std::vector<std::uint32_t>(actual.pixels.size(), 0xFF000000U) };
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        const bool same = i < expected.pixels.size() && expected.pixels[i] == actual.pixels[i];
        diff.pixels[i] = same ? (0xFF000000U | ((actual.pixels[i] >> 2) & 0x3F3F3FU)) : 0xFFFF0000U;
    }
    return diff;
}

} // namespace

RgbImage image_of_page(const ScreenImage& page)
{
    RgbImage image { page.width, page.height,
        std::vector<std::uint32_t>(static_cast<std::size_t>(page.width) * page.height) };
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = (*page.palette)[page.pixels[i]];
    }
    return image;
}

// An existing directory is left as it is; one that cannot be created throws.
std::string test_output_directory()
{
    const std::string directory = CALIBRO_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(directory);
    return directory;
}

bool write_png(const std::string& path, const RgbImage& image)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, where setjmp then returns nonzero.
    // `file` was built before it, so returning from here still closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
        PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row of three bytes per pixel, reused for each line; the alpha byte is not written.
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y) * image.width + x];
            row[x * 3 + 0] = static_cast<png_byte>(pixel >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(pixel >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(pixel);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The size and the pixel buffer are set before the pixels are decoded, so a false return can leave
// `image` changed.
bool read_png(const std::string& path, RgbImage& image)
{
    png_image reader {};
    reader.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&reader, path.c_str()) == 0) {
        return false;
    }
    reader.format = PNG_FORMAT_BGRA; // little-endian 0xAARRGGBB words
    image.width = static_cast<int>(reader.width);
    image.height = static_cast<int>(reader.height);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    // The row stride of 0 lets libpng use tightly packed rows, which is how `pixels` was sized.
    if (png_image_finish_read(&reader, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&reader);
        return false;
    }
    return true;
}

namespace {

// Whether each colour channel of the two pixels is within `tolerance` steps.
bool channels_within(std::uint32_t a, std::uint32_t b, int tolerance)
{
    // Shifts 0, 8 and 16 take blue, green and red; alpha is not compared. Both channels become int
    // before the subtraction, so a negative difference stays negative.
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference = static_cast<int>((a >> shift) & 0xFFU) - static_cast<int>((b >> shift) & 0xFFU);
        if (difference > tolerance || difference < -tolerance) {
            return false;
        }
    }
    return true;
}

} // namespace

::testing::AssertionResult matches_golden(const std::string& name, const RgbImage& actual, int tolerance)
{
    const std::string reference = golden_path(name);
    const char* update = std::getenv("CALIBRO_UPDATE_GOLDEN");
    // Only the exact value "1" switches to writing, and then nothing is compared.
    if (update != nullptr && std::string(update) == "1") {
        if (!write_png(reference, actual)) {
            return ::testing::AssertionFailure() << "cannot write " << reference;
        }
        return ::testing::AssertionSuccess();
    }
    const std::string actual_path = test_output_directory() + "/" + name + "-ACTUAL.png";
    RgbImage expected;
    if (!read_png(reference, expected)) {
        (void)write_png(actual_path, actual);
        return ::testing::AssertionFailure()
            << "no reference image " << reference << "; the actual image is in " << actual_path;
    }
    // Equal sizes are a precondition of the loop below, which uses one index for both images.
    if (expected.width != actual.width || expected.height != actual.height) {
        (void)write_png(actual_path, actual);
        return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                             << ", reference " << expected.width << "x" << expected.height;
    }
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * actual.width + x;
            // With a tolerance above 0 the DIFF image can also show red where pixels passed this
            // test, since it marks every inexact match.
            if (!channels_within(expected.pixels[i], actual.pixels[i], tolerance)) {
                (void)write_png(actual_path, actual);
                (void)write_png(test_output_directory() + "/" + name + "-DIFF.png", difference_image(expected, actual));
                std::ostringstream where;
                where << std::hex << (actual.pixels[i] & 0xFFFFFFU) << " instead of "
                      << (expected.pixels[i] & 0xFFFFFFU);
                return ::testing::AssertionFailure() << name << ": first difference at x=" << x << ", y=" << y << ": "
                                                     << where.str() << "; images in " << test_output_directory();
            }
        }
    }
    return ::testing::AssertionSuccess();
}
