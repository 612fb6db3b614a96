// Drives the screen's text output with arbitrary operations and bytes.
//
// An input is a list of operations on a fresh screen in mode 9. Each starts
// with a byte whose value modulo 14 chooses the operation; its arguments
// follow. A text is a length byte and that many bytes, any value:
//   0   print_text: a flags byte (bit 0: newline), a text
//   1   print_zone_tab
//   2   locate_cursor: row and column bytes, in and beyond the grid
//   3   set_screen_mode: a byte of pages and given bits, a byte for the mode (0 or 9)
//   4   set_color: foreground and background bytes
//   5   new_line
//   6   a printed item: print_fit_check of a text, then print_text of it (flags byte first)
//   7   print_number: four bytes of float bits
//   8   draw_glyph: the code
//   9   set_text_view: top and bottom bytes
//   10  set_destination: a page, or the visible page as program end does
//   11  printer_print: a flags byte (bit 0: newline), a text
//   12  printer_zone_tab
//   13  clear_screen
// Bytes 7 (bell) are left out of the texts: a bell only makes the drill
// thread wait a quarter of a second, which would slow every input down.
//
// After every operation: every image keeps its size; every text cursor
// stands in its grid, inside the text view or on the last row, and a held
// cursor stands on the last column; a text operation raises no error, leaves
// the rows outside the text view alone except the row the cursor stood on,
// and writes mode 9 colours only; new pages are blank; the printer page keeps
// 60 lines of 80 columns with the print head within the line, no held cursor
// and no text that is not marked to be printed; a zone tab stops at a zone.
// Only the image an operation writes (the target of text, or the printer
// page for printed text) may change: the others are compared with their
// copies before they are written next, before a change of mode and at the
// end. Printed pages, and the printer page at the end, are black on white.

#include "drill/printer_page.h"
#include "screen/screen_mode.h"
#include "screen/screen_pages.h"
#include "screen/text_output.h"
#include "test_platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int page_count = 3;
constexpr int paper_lines = 60;
constexpr int paper_columns = 80;
constexpr int paper_width = 640;
constexpr int paper_height = 960;
constexpr std::uint8_t paper_ink = 0;

[[noreturn]] void fail(std::size_t operation, const std::string& what)
{
    std::fprintf(stderr, "text_output_fuzz: operation %zu: %s\n", operation, what.c_str());
    std::abort();
}

class InputReader {
public:
    explicit InputReader(std::span<const std::uint8_t> input)
        : input_(input)
    {
    }
    [[nodiscard]] bool done() const { return position_ >= input_.size(); }
    std::uint8_t byte() { return done() ? 0 : input_[position_++]; }
    ByteString text()
    {
        const std::size_t length = std::min<std::size_t>(byte(), input_.size() - position_);
        ByteString text;
        for (const std::uint8_t c : input_.subspan(position_, length)) {
            if (c != 7) {
                text.push_back(static_cast<char>(c));
            }
        }
        position_ += length;
        return text;
    }
    float number()
    {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            bits |= std::uint32_t { byte() } << (8 * i);
        }
        float x = 0;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }

private:
    std::span<const std::uint8_t> input_;
    std::size_t position_ = 0;
};

// The scans over whole pages below belong to the checks, not to the code
// under test: they are kept out of the coverage feedback and the sanitizers'
// checks (they read only within the pixels' size), and they run without
// branches, so that the compiler scans many pixels at once.
#define WHOLE_PAGE_SCAN [[gnu::noinline, clang::no_sanitize("coverage", "address", "undefined")]]

struct PaperScan {
    bool only_ink_and_paper;
    bool blank;
};

WHOLE_PAGE_SCAN PaperScan scan_paper(const std::uint8_t* pixels, std::size_t count)
{
    std::uint8_t not_paper = 0;
    std::uint8_t neither = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t off_paper = pixels[i] != paper_white ? 1 : 0;
        const std::uint8_t off_ink = pixels[i] != paper_ink ? 1 : 0;
        not_paper |= off_paper;
        neither |= static_cast<std::uint8_t>(off_paper & off_ink);
    }
    return { neither == 0, not_paper == 0 };
}

// Every bit set in some byte.
WHOLE_PAGE_SCAN std::uint8_t bits_in_use(const std::uint8_t* bytes, std::size_t count)
{
    std::uint8_t all = 0;
    for (std::size_t i = 0; i < count; ++i) {
        all |= bytes[i];
    }
    return all;
}

// A new page is blank: black pixels, or on a text page blank cells in colour 7 on 0.
WHOLE_PAGE_SCAN bool is_blank(const ScreenImage& image)
{
    if (image.is_text == 0) {
        return bits_in_use(image.pixels.data(), image.pixels.size()) == 0;
    }
    std::uint8_t differs = 0;
    for (std::size_t i = 0; i + 1 < image.pixels.size(); i += 2) {
        const int other_character = image.pixels[i] != ' ';
        const int other_colour = image.pixels[i + 1] != 7;
        differs |= static_cast<std::uint8_t>(other_character | other_colour);
    }
    return differs == 0;
}

// Takes the pages text output sends to the printer and checks them.
class CheckingPrinter final : public Printer {
public:
    explicit CheckingPrinter(const std::size_t& operation)
        : operation_(operation)
    {
    }
    void print_page(const PageImage& page) override
    {
        if (page.width != paper_width || page.height != paper_height || page.pixels == nullptr
            || page.palette == nullptr) {
            fail(operation_, "a printed page is " + std::to_string(page.width) + " × " + std::to_string(page.height));
        }
        if (!scan_paper(page.pixels, std::size_t { paper_width } * paper_height).only_ink_and_paper) {
            fail(operation_, "a printed page holds a colour other than black and white");
        }
    }

private:
    const std::size_t& operation_;
};

enum class StepKind {
    screen_text, // text on the target of text: no error, writes that image only
    paper_text, // printed text: no error, writes the printer page only
    setting, // cursor, colour, view, target: may raise, writes no pixel, may make pages
    page_change, // set_screen_mode: may make pages, or replace them all with a new mode
};

// The pixels of an image as the last operation that wrote it (or made it) left them.
struct ImageCopy {
    const ScreenImage* image = nullptr;
    std::vector<std::uint8_t> pixels;
    std::size_t operation = 0;
};

class TextOutputFuzz {
public:
    // `copies` keeps its storage from input to input: fresh page-sized
    // buffers for every input would cost more than the operations.
    explicit TextOutputFuzz(std::vector<ImageCopy>& copies)
        : copies(copies)
    {
        for (ImageCopy& copy : copies) {
            copy.image = nullptr;
        }
        runtime->platform.printer = &printer;
        set_screen_mode(*runtime, 0, 0, 0, 0, 0, mode_given);
        set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
        copy_images();
    }

    void run(InputReader& input)
    {
        while (!input.done()) {
            ++operation;
            run_operation(input);
        }
        verify_all_unchanged();
        check_paper(true);
    }

private:
    void run_operation(InputReader& input)
    {
        Runtime& r = *runtime;
        switch (input.byte() % 14) {
        case 0: {
            const bool newline = (input.byte() & 1) != 0;
            const ByteString text = input.text();
            step(StepKind::screen_text, clears_page(text), [&] { print_text(r, text, newline); });
            break;
        }
        case 1:
            step(StepKind::screen_text, false, [&] { print_zone_tab(r); });
            check_zone_start(destination_image(r.screen), "print_zone_tab", true);
            break;
        case 2: {
            const std::uint8_t a = input.byte();
            const std::uint8_t b = input.byte();
            const int row = a % 32 - 2;
            const int column = b % 88 - 3;
            std::uint32_t given = row_given | column_given;
            if (a >= 0xE0) {
                given = column_given;
            } else if (b >= 0xE0) {
                given = row_given;
            }
            step(StepKind::setting, false, [&] { locate_cursor(r, row, column, 0, 0, 0, given); });
            break;
        }
        case 3: {
            const std::uint8_t a = input.byte();
            const std::int32_t mode = input.byte() % 4 == 0 ? 0 : 9;
            const int active = (a & 3) % page_count;
            const int visible = ((a >> 2) & 3) % page_count;
            const std::uint32_t given = ((a & 0x10) != 0 ? active_page_given : 0)
                | ((a & 0x20) != 0 ? visible_page_given : 0) | ((a & 0x40) != 0 ? mode_given : 0);
            step(
                StepKind::page_change, false, [&] { set_screen_mode(r, mode, 0, active, visible, 0, given); },
                (given & mode_given) != 0 ? mode : -1);
            break;
        }
        case 4: {
            const std::uint8_t a = input.byte();
            const std::uint8_t b = input.byte();
            const std::uint32_t given = foreground_given | ((b & 0x80) != 0 ? background_given : 0);
            step(StepKind::setting, false, [&] { set_color(r, a & 0x1F, b & 0x7F, 0, given); });
            break;
        }
        case 5:
            step(StepKind::screen_text, false, [&] { new_line(r); });
            break;
        case 6: {
            const bool newline = (input.byte() & 1) != 0;
            const ByteString text = input.text();
            step(StepKind::screen_text, false, [&] { print_fit_check(r, text); });
            step(StepKind::screen_text, clears_page(text), [&] { print_text(r, text, newline); });
            break;
        }
        case 7: {
            const float x = input.number();
            step(StepKind::screen_text, false, [&] { print_number(r, x); });
            break;
        }
        case 8: {
            const std::uint8_t code = input.byte();
            step(StepKind::screen_text, false, [&] { draw_glyph(r, code); });
            break;
        }
        case 9: {
            const std::uint8_t a = input.byte();
            const std::uint8_t b = input.byte();
            step(StepKind::setting, false, [&] { set_text_view(r, a % 28, b % 28, a < 0xF0 ? 1 : 0); });
            break;
        }
        case 10: {
            const std::uint8_t a = input.byte();
            const std::int32_t target = (a & 0x80) != 0 ? visible_page_handle(r) : a % page_count;
            step(StepKind::setting, false, [&] { set_destination(r, target); });
            break;
        }
        case 11: {
            const bool newline = (input.byte() & 1) != 0;
            const ByteString text = input.text();
            step(StepKind::paper_text, false, [&] { printer_print(r, text, newline); });
            break;
        }
        case 12:
            step(StepKind::paper_text, false, [&] { printer_zone_tab(r); });
            check_zone_start(r.printer.printer_page, "printer_zone_tab", false);
            break;
        case 13:
            step(StepKind::screen_text, true, [&] { clear_screen(r); });
            break;
        }
    }

    static bool clears_page(const ByteString& text) { return text.find('\f') != ByteString::npos; }

    // `may_clear`: the operation may clear the whole page (a form feed, clear_screen).
    // `mode_after`: for set_screen_mode, the mode it selects, when given.
    void step(StepKind kind, bool may_clear, const std::function<void()>& action, int mode_after = -1)
    {
        Runtime& r = *runtime;
        const int destination = r.screen.destination_handle;
        const ScreenImage* target = destination_image(r.screen);
        const int start_row = target != nullptr ? target->cursor_row : 0;
        const ScreenImage* first = page_image(r.screen, 0);
        const bool changes_mode
            = kind == StepKind::page_change && mode_after >= 0 && first != nullptr && first->mode != mode_after;
        if (kind == StepKind::screen_text) {
            verify_unchanged(static_cast<std::size_t>(destination));
        } else if (kind == StepKind::paper_text) {
            verify_unchanged(static_cast<std::size_t>(-r.printer.printer_page_handle));
        } else if (changes_mode) {
            verify_all_unchanged();
        }
        action();
        const ErrorCode error = r.errors.pending_error.load();
        if (error != 0) {
            if (kind == StepKind::screen_text || kind == StepKind::paper_text) {
                fail(operation, "a text operation raised error " + std::to_string(error));
            }
            r.errors.pending_error = 0;
            r.events.pending_event = 0;
        }
        if (kind == StepKind::paper_text && r.screen.destination_handle != destination) {
            fail(operation,
                "printed text moved the target of text from image " + std::to_string(destination) + " to "
                    + std::to_string(r.screen.destination_handle));
        }
        if (r.print_head.printing_now) {
            fail(operation, "printing_now stays set after printed text");
        }
        if (changes_mode) {
            forget_screen_pages();
        }
        int written = 0;
        if (kind == StepKind::screen_text) {
            written = destination;
        } else if (kind == StepKind::paper_text) {
            written = -r.printer.printer_page_handle;
        }
        check_images(kind, written, may_clear, start_row);
        check_cursors();
        // Other operations leave the printer page alone, which the image checks see.
        if (kind == StepKind::paper_text) {
            check_paper();
        }
    }

    // A change of mode makes every screen page anew, perhaps at an address
    // that an old page had; they are then checked as new pages.
    void forget_screen_pages()
    {
        const auto& images = runtime->screen.images;
        for (std::size_t handle = 0; handle < copies.size() && handle < images.size(); ++handle) {
            if (images[handle] != nullptr && images[handle]->is_screen_page) {
                copies[handle].image = nullptr;
            }
        }
    }

    void copy_images()
    {
        const auto& images = runtime->screen.images;
        copies.resize(images.size());
        for (std::size_t handle = 0; handle < images.size(); ++handle) {
            if (images[handle] != nullptr) {
                copies[handle].image = images[handle].get();
                copies[handle].pixels.assign(images[handle]->pixels.begin(), images[handle]->pixels.end());
            }
        }
    }

    // Only the image an operation writes may change. Comparing every image
    // after every operation would cost more than the operations, so an image
    // is compared with its copy when it is about to be written, before a
    // change of mode replaces the pages, and at the end of the input; a
    // change found then happened since the operation that made the copy.
    void verify_unchanged(std::size_t handle)
    {
        const auto& images = runtime->screen.images;
        if (handle == 0 || handle >= images.size() || handle >= copies.size() || images[handle] == nullptr
            || copies[handle].image != images[handle].get()) {
            return;
        }
        const ImageCopy& copy = copies[handle];
        const std::vector<std::uint8_t>& pixels = images[handle]->pixels;
        if (pixels.size() != copy.pixels.size() || std::memcmp(pixels.data(), copy.pixels.data(), pixels.size()) != 0) {
            fail(operation,
                "image " + std::to_string(handle) + " changed after operation " + std::to_string(copy.operation)
                    + ", but no operation since wrote it");
        }
    }

    void verify_all_unchanged()
    {
        for (std::size_t handle = 1; handle < runtime->screen.images.size(); ++handle) {
            verify_unchanged(handle);
        }
    }

    void check_images(StepKind kind, int written, bool may_clear, int start_row)
    {
        const auto& images = runtime->screen.images;
        copies.resize(std::max(copies.size(), images.size()));
        for (std::size_t handle = 1; handle < images.size(); ++handle) {
            const ScreenImage* image = images[handle].get();
            ImageCopy& copy = copies[handle];
            if (image == nullptr) {
                copy.image = nullptr;
                continue;
            }
            check_size(*image, handle);
            const bool is_written = static_cast<int>(handle) == written;
            if (copy.image != image) {
                const bool printer_page_made = kind == StepKind::paper_text && is_written;
                if (!printer_page_made) {
                    if (kind == StepKind::screen_text || kind == StepKind::paper_text) {
                        fail(operation, "a text operation made image " + std::to_string(handle));
                    }
                    check_blank(*image, handle);
                }
            } else if (is_written) {
                check_written(*image, copy.pixels, may_clear, start_row);
            }
            if (is_written || copy.image != image) {
                copy.image = image;
                copy.pixels.assign(image->pixels.begin(), image->pixels.end());
                copy.operation = operation;
            }
        }
    }

    void check_size(const ScreenImage& image, std::size_t handle)
    {
        int width = 640;
        int height = 350;
        int bytes = 1;
        if (image.is_text != 0) {
            width = 80;
            height = 25;
            bytes = 2;
        } else if (!image.is_screen_page) {
            height = paper_height;
        }
        if (image.width != width || image.height != height || image.bytes_per_pixel != bytes
            || image.pixels.size() != std::size_t { image.width } * image.height * image.bytes_per_pixel) {
            fail(operation,
                "image " + std::to_string(handle) + " is " + std::to_string(image.width) + " × "
                    + std::to_string(image.height) + " × " + std::to_string(image.bytes_per_pixel) + " with "
                    + std::to_string(image.pixels.size()) + " bytes");
        }
    }

    void check_blank(const ScreenImage& image, std::size_t handle)
    {
        if (!is_blank(image)) {
            fail(operation, "new image " + std::to_string(handle) + " is not blank");
        }
    }

    // Rows outside the text view change only where the cursor stood when
    // the operation began, or when the page was cleared; a mode 9 page holds
    // colours 0..15 only.
    void check_written(const ScreenImage& image, const std::vector<std::uint8_t>& before, bool may_clear, int start_row)
    {
        const int rows = text_rows(image);
        const std::size_t row_bytes = image.pixels.size() / static_cast<std::size_t>(rows);
        for (int row = 1; row <= rows && !may_clear; ++row) {
            if ((row >= image.top_row && row <= image.bottom_row) || row == start_row) {
                continue;
            }
            const std::size_t first = static_cast<std::size_t>(row - 1) * row_bytes;
            if (std::memcmp(&image.pixels[first], &before[first], row_bytes) != 0) {
                fail(operation,
                    "row " + std::to_string(row) + " outside the text view " + std::to_string(image.top_row) + ".."
                        + std::to_string(image.bottom_row) + " changed; the cursor started on row "
                        + std::to_string(start_row));
            }
        }
        if (image.is_text == 0 && image.is_screen_page) {
            if ((bits_in_use(image.pixels.data(), image.pixels.size()) & ~image.color_mask) != 0) {
                fail(operation, "a pixel outside the colours 0..15");
            }
        }
    }

    void check_cursors()
    {
        const auto& images = runtime->screen.images;
        for (std::size_t handle = 1; handle < images.size(); ++handle) {
            if (const ScreenImage* image = images[handle].get()) {
                check_cursor(*image, handle);
            }
        }
    }

    void check_cursor(const ScreenImage& image, std::size_t handle)
    {
        const int rows = text_rows(image);
        const int columns = text_columns(image);
        const int row = image.cursor_row;
        const int column = image.cursor_column;
        std::string wrong;
        if (image.top_row < 1 || image.top_row > image.bottom_row || image.bottom_row > rows) {
            wrong = "text view " + std::to_string(image.top_row) + ".." + std::to_string(image.bottom_row);
        } else if (column < 1 || column > columns) {
            wrong = "cursor column " + std::to_string(column);
        } else if ((row < image.top_row || row > image.bottom_row) && row != rows) {
            wrong = "cursor row " + std::to_string(row) + " outside the text view " + std::to_string(image.top_row)
                + ".." + std::to_string(image.bottom_row);
        } else if (image.cursor_held != 0 && column != columns) {
            wrong = "cursor held on column " + std::to_string(column);
        }
        if (!wrong.empty()) {
            fail(operation,
                "image " + std::to_string(handle) + " (" + std::to_string(rows) + " × " + std::to_string(columns)
                    + "): " + wrong);
        }
    }

    void check_paper(bool whole_page = false)
    {
        const PrintHead& head = runtime->print_head;
        const ScreenImage* page = runtime->printer.printer_page;
        if (page == nullptr) {
            return;
        }
        std::string wrong;
        if (text_rows(*page) != paper_lines || text_columns(*page) != paper_columns) {
            wrong = std::to_string(text_rows(*page)) + " lines of " + std::to_string(text_columns(*page)) + " columns";
        } else if (page->top_row != 1 || page->bottom_row != paper_lines) {
            wrong = "text view " + std::to_string(page->top_row) + ".." + std::to_string(page->bottom_row);
        } else if (page->cursor_held != 0) {
            wrong = "held cursor";
        } else if (head.printer_column < 1 || head.printer_column > head.printer_width
            || head.printer_width != paper_columns) {
            wrong = "print head on column " + std::to_string(head.printer_column) + " of "
                + std::to_string(head.printer_width);
        }
        // The colours are checked when a page is printed and at the end of
        // the input, which every drawing on the page comes to; a scan of
        // the whole page after every printed text would cost more than the
        // text itself.
        if (wrong.empty() && (head.page_dirty == 0 || whole_page)) {
            const PaperScan scan = scan_paper(page->pixels.data(), page->pixels.size());
            if (!scan.only_ink_and_paper) {
                wrong = "a colour other than black and white";
            } else if (!scan.blank && head.page_dirty == 0) {
                wrong = "text that is not marked to be printed";
            }
        }
        if (!wrong.empty()) {
            fail(operation, "printer page: " + wrong);
        }
    }

    // A zone tab stops at the start of a zone (15, 29, 43, 57) or of a line,
    // or, on the screen, held on the last column.
    void check_zone_start(const ScreenImage* page, const char* name, bool may_hold)
    {
        if (page == nullptr || page->is_text != 0) {
            return;
        }
        const int column = page->cursor_column;
        const bool zone_start = column == 1 || column == 15 || column == 29 || column == 43 || column == 57;
        const bool held = may_hold && page->cursor_held != 0 && column == text_columns(*page);
        if (!zone_start && !held) {
            fail(operation, std::string(name) + " stopped on column " + std::to_string(column));
        }
    }

    std::size_t operation = 0;
    CheckingPrinter printer { operation };
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
    std::vector<ImageCopy>& copies;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(std::span<const std::uint8_t>(data, size));
    static std::vector<ImageCopy> copies;
    TextOutputFuzz fuzz(copies);
    fuzz.run(input);
    return 0;
}
