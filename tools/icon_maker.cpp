// Builds the desktop icon from the drill's own caliper drawing: the opened
// overview is drawn on a mode 9 page exactly as a reading draws it, zoomed so
// that the jaws with the measured object fill a square of the icon's size,
// and that square is written as a PNG file.
//
// Usage: calibro_icon_maker OUTPUT_DIRECTORY SIZE...
// writes OUTPUT_DIRECTORY/calibro-SIZE.png for each SIZE (1 to 256), and
// OUTPUT_DIRECTORY/calibro.ico with all of them: the Windows program's icon.

#include "display/startup.h"
#include "drill/drill.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"
#include "runtime.h"
#include "screen/graphics.h"
#include "screen/screen_mode.h"
#include "screen/screen_pages.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The square of the drawing's coordinates that the icon shows: the fixed jaw,
// the object between the jaws, the sliding jaw and the start of the vernier.
constexpr float square_left = 18;
constexpr float square_top = 12;
constexpr float square_side = 280;
constexpr int largest_size = 256;

// Nothing may show or print while the icon is drawn.
class NoMessageBoxes final : public MessageBoxes {
public:
    MessageBoxResult show_message_box(const MessageBoxRequest&) override { return MessageBoxResult::not_shown; }
    void withdraw_all_boxes() override {}
};

class NoPrinter final : public Printer {
public:
    void print_page(const PageImage&) override { }
};

struct RgbPixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct Picture {
    int size = 0;
    std::vector<RgbPixel> pixels; // size × size, row-major
};

// The caliper as a reading shows it once opened by 100 pixels, drawn through
// a coordinate window that maps the icon's square onto the top left
// size × size pixels of the page, the way the opening animation zooms it, so
// that every size gets sharp one-pixel lines.
bool draw_caliper(Runtime& runtime, int size)
{
    prepare_runtime(runtime);
    set_screen_mode(runtime, 9, 0, 0, 0, 0, mode_given);
    const float units_per_pixel = square_side / static_cast<float>(size);
    set_window_coords(runtime, square_left, square_top, square_left + 640 * units_per_pixel,
        square_top + 350 * units_per_pixel, window_coords_given | screen_orientation_given);
    DrillState& drill = runtime.drill;
    drill.origin_x = 10;
    drill.origin_y = 20;
    drill.opening_px = 100;
    drill.object_colour = 9;
    drill.outline_colour = 2;
    draw_overview_frame(runtime, 26);
    draw_overview_jaw(runtime, false);
    return !error_pending(runtime.errors);
}

Picture corner_of_page(const ScreenImage& page, int size)
{
    Picture picture { size, std::vector<RgbPixel>(static_cast<std::size_t>(size) * size) };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::size_t source = static_cast<std::size_t>(y) * page.width + x;
            const std::uint32_t colour = (*page.palette)[page.pixels[source]];
            picture.pixels[static_cast<std::size_t>(y) * size + x] = { static_cast<std::uint8_t>(colour >> 16),
                static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour) };
        }
    }
    return picture;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool write_png(const std::string& path, const Picture& picture)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    const auto side = static_cast<png_uint_32>(picture.size);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(picture.size) * 3);
    for (int y = 0; y < picture.size; ++y) {
        for (int x = 0; x < picture.size; ++x) {
            const RgbPixel& pixel = picture.pixels[static_cast<std::size_t>(y) * picture.size + x];
            row[static_cast<std::size_t>(x) * 3 + 0] = pixel.red;
            row[static_cast<std::size_t>(x) * 3 + 1] = pixel.green;
            row[static_cast<std::size_t>(x) * 3 + 2] = pixel.blue;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0;
}

std::optional<std::vector<char>> file_bytes(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    std::vector<char> bytes;
    char buffer[4096];
    while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, file.get())) {
        bytes.insert(bytes.end(), buffer, buffer + read);
    }
    return std::ferror(file.get()) == 0 ? std::optional(bytes) : std::nullopt;
}

void append_little_endian(std::vector<char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// An icon file whose images are the PNG files themselves, as Windows reads
// them since Vista: a directory of (size, offset) entries, then the files.
bool write_icon_file(const std::string& path, const std::vector<std::pair<int, std::vector<char>>>& pictures)
{
    std::vector<char> icon;
    append_little_endian(icon, 0, 2); // reserved
    append_little_endian(icon, 1, 2); // an icon, not a cursor
    append_little_endian(icon, static_cast<std::uint32_t>(pictures.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
    for (const auto& [size, png] : pictures) {
        const std::uint32_t side = size >= 256 ? 0 : static_cast<std::uint32_t>(size); // 0 stands for 256
        append_little_endian(icon, side, 1);
        append_little_endian(icon, side, 1);
        append_little_endian(icon, 0, 1); // no palette
        append_little_endian(icon, 0, 1);
        append_little_endian(icon, 1, 2); // planes
        append_little_endian(icon, 32, 2); // bits per pixel
        append_little_endian(icon, static_cast<std::uint32_t>(png.size()), 4);
        append_little_endian(icon, offset, 4);
        offset += static_cast<std::uint32_t>(png.size());
    }
    for (const auto& picture : pictures) {
        icon.insert(icon.end(), picture.second.begin(), picture.second.end());
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    return file && std::fwrite(icon.data(), 1, icon.size(), file.get()) == icon.size()
        && std::fflush(file.get()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY SIZE...\n", argv[0]);
        return 2;
    }
    NoMessageBoxes message_boxes;
    SystemClock clock;
    NoPrinter printer;
    SystemProcess process { printer };
    std::vector<std::pair<int, std::vector<char>>> pictures;
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > largest_size) {
            std::fprintf(stderr, "%s: size %s is not between 1 and %d\n", argv[0], argv[i], largest_size);
            return 2;
        }
        auto runtime = std::make_unique<Runtime>();
        runtime->platform = { &message_boxes, &clock, &printer, &process };
        if (!draw_caliper(*runtime, size)) {
            std::fprintf(stderr, "%s: drawing the caliper raised error %d\n", argv[0],
                static_cast<int>(runtime->errors.pending_error.load()));
            return 1;
        }
        const ScreenImage* page = page_image(runtime->screen, 0);
        if (page == nullptr || page->width < size || page->height < size) {
            std::fprintf(stderr, "%s: no 640 x 350 page to draw the icon on\n", argv[0]);
            return 1;
        }
        const std::string path = std::string(argv[1]) + "/calibro-" + argv[i] + ".png";
        if (!write_png(path, corner_of_page(*page, size))) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
        std::optional<std::vector<char>> png = file_bytes(path);
        if (!png) {
            std::fprintf(stderr, "%s: cannot read %s back\n", argv[0], path.c_str());
            return 1;
        }
        pictures.emplace_back(size, std::move(*png));
    }
    const std::string icon_path = std::string(argv[1]) + "/calibro.ico";
    if (!write_icon_file(icon_path, pictures)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], icon_path.c_str());
        return 1;
    }
    return 0;
}
