// The libpng calls that golden.cpp makes, for the browser's build, which has
// no libpng: golden.cpp builds unchanged against libpng's own header and
// links these instead. Files of 8-bit samples, not interlaced, in any of
// PNG's colour types are read into the one layout golden.cpp asks for
// (BGRA); images are written as RGB or RGBA. The compression is node's own
// zlib, under which the suites run. Anything else fails as libpng fails:
// a message, then the caller's jump or a zero result.

#include <png.h>

#include <emscripten.h>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// clang-format off
EM_JS(int, node_deflate, (const std::uint8_t* data, int size, std::uint8_t* out, int capacity), {
    const packed = require('zlib').deflateSync(HEAPU8.subarray(data, data + size));
    if (packed.length > capacity) return -1;
    HEAPU8.set(packed, out);
    return packed.length;
});
// Returns the number of bytes unpacked, or -1 when the stream is damaged or holds more than
// `capacity` bytes. No JavaScript exception leaves it, so decode needs to look at the count alone.
EM_JS(int, node_inflate, (const std::uint8_t* data, int size, std::uint8_t* out, int capacity), {
    try {
        // With the limit one byte above the capacity, a stream that is too long by one byte passes
        // here and is caught by the length test below; a longer one makes inflateSync throw. Both
        // end as -1.
        const unpacked = require('zlib').inflateSync(HEAPU8.subarray(data, data + size),
                                                     { maxOutputLength: capacity + 1 });
        if (unpacked.length > capacity) return -1;
        HEAPU8.set(unpacked, out);
        return unpacked.length;
    } catch (error) {
        return -1;
    }
});
// clang-format on

constexpr std::array<std::uint8_t, 8> signature { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// What eight shifts make of each possible byte, worked out at compile time, so that chunk_crc
// takes a byte in one step. The polynomial is bit-reversed, so the low bit leaves first: for n =
// 128 seven shifts give 1, and the eighth gives 0xEDB88320.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}();

// The chunk's CRC runs over its type and its data.
std::uint32_t chunk_crc(const std::uint8_t* type_and_data, std::size_t size)
{
    // PNG's CRC starts from all ones and is inverted at the end, so zero bytes at the front change
    // the result too. An IEND chunk without data gives 0xAE426082.
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::size_t i = 0; i < size; ++i) {
        c = crc_table[(c ^ type_and_data[i]) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

// PNG stores its integers with the highest byte first: 0, 0, 1, 2 is 258. Four bytes must be
// readable. Each is widened before its shift, since a byte promoted to int could be shifted into
// the sign bit.
std::uint32_t big_endian(const std::uint8_t* bytes)
{
    return (std::uint32_t { bytes[0] } << 24) | (std::uint32_t { bytes[1] } << 16) | (std::uint32_t { bytes[2] } << 8)
        | std::uint32_t { bytes[3] };
}

// The reverse of big_endian: shifts of 24, 16, 8 and 0 with the cast keeping the low eight bits,
// so 258 becomes 0, 0, 1, 2.
void append_big_endian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void append_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::vector<std::uint8_t>& data)
{
    // The length counts the data alone, not the type or the CRC; a chunk takes 12 bytes more than
    // its data.
    append_big_endian(out, static_cast<std::uint32_t>(data.size()));
    // Kept as an index, not a pointer, because the inserts below may move the vector's storage.
    const std::size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    append_big_endian(out, chunk_crc(out.data() + start, out.size() - start));
}

// Samples per pixel, which at 8 bits is also bytes per pixel. A palette image has one, the index.
// 0 stands for an unknown colour type: read_chunks refuses it.
int channels_of(int colour_type)
{
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

// Picks the neighbour nearest to left + above - above_left. Ties go to left, then above, in that
// order, which must match the encoder's or the pixels come out wrong. With left 10, above 20 and
// above_left 12 the estimate is 18, the distances are 8, 2 and 6, and above is taken.
int paeth(int left, int above, int above_left)
{
    const int estimate = left + above - above_left;
    const int to_left = estimate > left ? estimate - left : left - estimate;
    const int to_above = estimate > above ? estimate - above : above - estimate;
    const int to_above_left = estimate > above_left ? estimate - above_left : above_left - estimate;
    if (to_left <= to_above && to_left <= to_above_left) {
        return left;
    }
    return to_above <= to_above_left ? above : above_left;
}

// Undoes each row's filter in place; rows are `row_bytes` of samples after their filter byte.
bool unfilter(std::vector<std::uint8_t>& data, std::size_t rows, std::size_t row_bytes, std::size_t pixel_bytes)
{
    const std::size_t stride = row_bytes + 1;
    // The rows must go from the top down, since a row's filter refers to the restored bytes of the
    // row above.
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* row = &data[y * stride + 1];
        const std::uint8_t* above = y > 0 ? &data[(y - 1) * stride + 1] : nullptr;
        const std::uint8_t filter = data[y * stride];
        for (std::size_t i = 0; i < row_bytes; ++i) {
            // The same sample of the pixel to the left, above, and above left; outside the image
            // each counts as 0. The left one is already restored, because the loop works in place
            // from the row's start.
            const int a = i >= pixel_bytes ? row[i - pixel_bytes] : 0;
            const int b = above != nullptr ? above[i] : 0;
            const int c = above != nullptr && i >= pixel_bytes ? above[i - pixel_bytes] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                // The sum is taken in int and so keeps its ninth bit: 200 and 100 give 150.
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = paeth(a, b, c);
                break;
            default:
                return false;
            }
            // Filters work modulo 256, and the cast does the wrapping: 250 plus a prediction of 10
            // is stored as 4.
            row[i] = static_cast<std::uint8_t>(row[i] + predicted);
        }
    }
    return true;
}

} // namespace

// The header as png_set_IHDR gives it.
struct png_info_def {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bit_depth = 0;
    // No valid colour type, so png_write_info refuses an info that png_set_IHDR has not filled.
    int colour_type = -1;
    int interlace = -1;
};

// What the write calls gather, from png_write_info on.
struct png_struct_def {
    // Where fail() jumps to. The caller's setjmp fills it through the pointer from
    // png_set_longjmp_fn, and must have done so before a call that can fail.
    std::jmp_buf jump;
    // Borrowed from the caller: written and flushed here, but not closed.
    std::FILE* file = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // Stays -1 until png_write_info has accepted a header; the row and end calls take a negative
    // value as a call out of order.
    int colour_type = -1;
    // Each row after its filter byte (none), as the image data compresses them.
    std::vector<std::uint8_t> rows;
    // Must equal the height when png_write_end comes.
    png_uint_32 rows_written = 0;
};

// A file read by png_image_begin_read_from_file, until the finish.
struct png_control {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colour_type = 0;
    // The data of the IDAT chunks joined in file order: together they are one zlib stream, which
    // may be cut at any byte.
    std::vector<std::uint8_t> compressed;
    std::vector<std::uint8_t> palette; // red, green, blue per entry
    // One alpha per palette index; it may be shorter than the palette, and the entries past its
    // end are opaque.
    std::vector<std::uint8_t> palette_alpha;
};

namespace {

// The jump runs no destructors, so it must not pass over a frame that still holds a vector or the
// like. That is why write_file returns its message and png_write_end, which has no such locals,
// calls this.
[[noreturn]] void fail(png_struct& png, const char* message)
{
    std::fprintf(stderr, "png: %s\n", message);
    std::longjmp(png.jump, 1);
}

std::size_t row_bytes_of(const png_struct& png)
{
    return static_cast<std::size_t>(png.width) * static_cast<std::size_t>(channels_of(png.colour_type));
}

// The whole file; null when all went well.
const char* write_file(png_struct& png)
{
    std::vector<std::uint8_t> header;
    append_big_endian(header, png.width);
    append_big_endian(header, png.height);
    // The header's last five bytes: 8 bits per sample, the colour type, then zeros for the
    // compression method, the filter method and no interlacing. With the two sizes that makes 13
    // bytes.
    header.insert(header.end(), { 8, static_cast<std::uint8_t>(png.colour_type), 0, 0, 0 });
    // Stored blocks bound what deflate can make of incompressible data.
    std::vector<std::uint8_t> compressed(png.rows.size() + png.rows.size() / 1000 + 64);
    // For 100,000 bytes of rows the buffer has room for 100,164. A result that would not fit comes
    // back as -1 and is not cut short.
    const int packed = node_deflate(
        png.rows.data(), static_cast<int>(png.rows.size()), compressed.data(), static_cast<int>(compressed.size()));
    if (packed < 0) {
        return "compression failed";
    }
    // Cut to what deflate produced, or the IDAT chunk would carry the unused end of the buffer.
    compressed.resize(static_cast<std::size_t>(packed));
    std::vector<std::uint8_t> file(signature.begin(), signature.end());
    append_chunk(file, "IHDR", header);
    append_chunk(file, "IDAT", compressed);
    append_chunk(file, "IEND", {});
    // The file is put together in memory and written at once. The flush is part of the test
    // because buffered bytes can still fail to reach the disk after fwrite has counted them.
    if (std::fwrite(file.data(), 1, file.size(), png.file) != file.size() || std::fflush(png.file) != 0) {
        return "cannot write the file";
    }
    return nullptr;
}

void set_image_error(png_image& image, const char* message)
{
    image.warning_or_error = PNG_IMAGE_ERROR;
    // The message has a fixed size in the image; snprintf cuts a longer text and still ends it
    // with a zero.
    std::snprintf(image.message, sizeof image.message, "%s", message);
}

// Reads the chunks up to the image's end; null when all went well.
const char* read_chunks(const char* path, png_control& control)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return "cannot open the file";
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> block {};
    std::size_t count = 0;
    while ((count = std::fread(block.data(), 1, block.size(), file)) > 0) {
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    // Closed before the parsing starts, so the many returns below have nothing to clean up.
    std::fclose(file);
    // The size comes first: memcmp would read past the end of a file shorter than eight bytes.
    if (bytes.size() < signature.size() || std::memcmp(bytes.data(), signature.data(), signature.size()) != 0) {
        return "not a PNG file";
    }
    bool have_header = false;
    for (std::size_t at = signature.size();;) {
        // `at` never passes the end, so the subtraction cannot wrap. 12 bytes are the smallest
        // chunk: length, type and CRC without data.
        if (bytes.size() - at < 12) {
            return "the file ends inside a chunk";
        }
        const std::uint32_t length = big_endian(&bytes[at]);
        // Compared by subtraction, since adding a length from the file to `at` could overflow.
        // With 40 bytes left, the data may take 28 at most.
        if (length > bytes.size() - at - 12) {
            return "the file ends inside a chunk";
        }
        const std::uint8_t* type = &bytes[at + 4];
        const std::uint8_t* data = type + 4;
        if (chunk_crc(type, length + 4) != big_endian(data + length)) {
            return "a chunk's CRC does not match";
        }
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        // Moves on before the chunk is handled; `type` and `data` still point at this one, as
        // `bytes` does not change any more.
        at += 12 + length;
        if (name == "IHDR" && length == 13) {
            control.width = big_endian(data);
            control.height = big_endian(data + 4);
            control.colour_type = data[9];
            // The header's bytes 8 to 12 are bit depth, colour type, compression, filter and
            // interlace methods. channels_of gives 0 for a colour type it does not know, and no
            // later step meets one.
            if (data[8] != 8 || channels_of(control.colour_type) == 0 || data[10] != 0 || data[11] != 0
                || data[12] != 0) {
                return "only 8-bit samples, not interlaced";
            }
            // unfilter and decode take the address of the first row's first sample, so neither
            // side may be zero.
            if (control.width == 0 || control.height == 0 || control.width > 0x10000 || control.height > 0x10000) {
                return "an image size out of range";
            }
            have_header = true;
        } else if (!have_header) {
            return "the header is not the first chunk";
        } else if (name == "PLTE") {
            control.palette.assign(data, data + length);
        } else if (name == "tRNS") {
            control.palette_alpha.assign(data, data + length);
        } else if (name == "IDAT") {
            // Appended, where the palette chunks are assigned: image data may come in several
            // pieces.
            control.compressed.insert(control.compressed.end(), data, data + length);
        } else if (name == "IEND") {
            // The only way to success; bytes after this chunk are not looked at. A file without
            // image data gets this far and is refused by decode's size test.
            return nullptr;
        } else if ((type[0] & 0x20U) == 0) {
            // An upper-case first letter: a chunk that must be understood.
            return "an unknown critical chunk";
        }
    }
}

// The image as 0xAARRGGBB words into `buffer`, rows `row_stride` bytes apart
// (0: packed; negative: the bottom row first); null when all went well.
const char* decode(const png_control& control, std::uint8_t* buffer, png_int_32 row_stride)
{
    const std::size_t channels = static_cast<std::size_t>(channels_of(control.colour_type));
    const std::size_t width = control.width;
    const std::size_t height = control.height;
    const std::size_t row_bytes = width * channels;
    std::vector<std::uint8_t> data(height * (row_bytes + 1));
    const int size = node_inflate(control.compressed.data(), static_cast<int>(control.compressed.size()), data.data(),
        static_cast<int>(data.size()));
    // The stream must fill the buffer exactly; -1 from a failed inflate fails the same test. An
    // RGB image of 2 by 2 needs 2 * (6 + 1) = 14 bytes.
    if (size != static_cast<int>(data.size())) {
        return "the image data is damaged or of the wrong size";
    }
    if (!unfilter(data, height, row_bytes, channels)) {
        return "an unknown row filter";
    }
    if (control.colour_type == PNG_COLOR_TYPE_PALETTE && control.palette.size() < 3) {
        return "a palette image without its palette";
    }
    const std::size_t stride
        = row_stride == 0 ? width * 4 : static_cast<std::size_t>(row_stride < 0 ? -row_stride : row_stride);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = &data[y * (row_bytes + 1) + 1];
        // `buffer` is the lowest address even for a negative stride, so the row is chosen by
        // counting from the end: of three rows, the first goes into slot 2.
        std::uint8_t* out = buffer + (row_stride < 0 ? height - 1 - y : y) * stride;
        for (std::size_t x = 0; x < width; ++x, in += channels, out += 4) {
            // Grey is the default: one sample for all three colours. For a palette image this is
            // the index, which its case replaces.
            std::uint8_t red = in[0];
            std::uint8_t green = in[0];
            std::uint8_t blue = in[0];
            std::uint8_t alpha = 0xFF;
            switch (control.colour_type) {
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                alpha = in[1];
                break;
            case PNG_COLOR_TYPE_RGB:
            case PNG_COLOR_TYPE_RGB_ALPHA:
                green = in[1];
                blue = in[2];
                alpha = channels == 4 ? in[3] : 0xFF;
                break;
            case PNG_COLOR_TYPE_PALETTE: {
                const std::size_t entry = in[0];
                // Tests the entry's last byte. A palette of 6 bytes holds entries 0 and 1: entry 1
                // ends at byte 5, and entry 2 would need byte 8.
                if (entry * 3 + 2 >= control.palette.size()) {
                    return "a colour index past the palette";
                }
                red = control.palette[entry * 3];
                green = control.palette[entry * 3 + 1];
                blue = control.palette[entry * 3 + 2];
                alpha = entry < control.palette_alpha.size() ? control.palette_alpha[entry] : 0xFF;
                break;
            }
            default:
                break;
            }
            // Blue first in memory makes 0xAARRGGBB when the four bytes are read as a
            // little-endian word, as WebAssembly reads them.
            out[0] = blue;
            out[1] = green;
            out[2] = red;
            out[3] = alpha;
        }
    }
    return nullptr;
}

} // namespace

// The version and the error callbacks are ignored: problems go to stderr and through the jump. The
// caller owns the result and gives it back with png_destroy_write_struct.
png_structp png_create_write_struct(png_const_charp, png_voidp, png_error_ptr, png_error_ptr)
{
    return new png_struct;
}

png_infop png_create_info_struct(png_const_structrp)
{
    return new png_info;
}

// What png_jmpbuf calls to find the buffer for setjmp. The caller's jump function is ignored,
// since fail() calls longjmp itself; a buffer of another size gets null.
jmp_buf* png_set_longjmp_fn(png_structrp png, png_longjmp_ptr, size_t jmp_buf_size)
{
    return jmp_buf_size == sizeof(std::jmp_buf) ? &png->jump : nullptr;
}

// Either argument may be null. The caller's pointers are cleared, so a second call deletes
// nothing.
void png_destroy_write_struct(png_structpp png, png_infopp info)
{
    if (png != nullptr) {
        delete *png;
        *png = nullptr;
    }
    if (info != nullptr) {
        delete *info;
        *info = nullptr;
    }
}

void png_init_io(png_structrp png, png_FILE_p file)
{
    png->file = file;
}

// Stores the values unchecked; png_write_info judges them. The compression and filter methods are
// dropped, as write_file writes 0 for both.
void png_set_IHDR(png_const_structrp, png_inforp info, png_uint_32 width, png_uint_32 height, int bit_depth,
    int colour_type, int interlace, int, int)
{
    *info = { width, height, bit_depth, colour_type, interlace };
}

void png_write_info(png_structrp png, png_const_inforp info)
{
    if (info->bit_depth != 8 || info->interlace != PNG_INTERLACE_NONE
        || (info->colour_type != PNG_COLOR_TYPE_RGB && info->colour_type != PNG_COLOR_TYPE_RGB_ALPHA)) {
        fail(*png, "only 8-bit RGB or RGBA, not interlaced, is written");
    }
    if (info->width == 0 || info->height == 0 || png->file == nullptr) {
        fail(*png, "an empty image, or no file");
    }
    // Copied, so the rows no longer depend on `info`. The width and colour type must be set before
    // the reserve below, which works out the row size from them.
    png->width = info->width;
    png->height = info->height;
    png->colour_type = info->colour_type;
    png->rows.reserve(static_cast<std::size_t>(png->height) * (row_bytes_of(*png) + 1));
}

// Gathers the row in memory; nothing reaches the file before png_write_end. The row is copied, so
// the caller may reuse its buffer.
void png_write_row(png_structrp png, png_const_bytep row)
{
    if (png->colour_type < 0 || png->rows_written == png->height) {
        fail(*png, "a row outside the image");
    }
    // Filter 0, none, so the samples follow as they are. An RGB row of two pixels takes 7 bytes.
    png->rows.push_back(0);
    png->rows.insert(png->rows.end(), row, row + row_bytes_of(*png));
    ++png->rows_written;
}

void png_write_end(png_structrp png, png_inforp)
{
    if (png->colour_type < 0 || png->rows_written != png->height) {
        fail(*png, "the image ends before its last row");
    }
    if (const char* problem = write_file(*png)) {
        fail(*png, problem);
    }
}

// On success the image owns what was read, through `opaque`, until the finish or png_image_free.
// On failure the unique_ptr frees it and `opaque` is left as it was.
int png_image_begin_read_from_file(png_imagep image, const char* file_name)
{
    if (image == nullptr || image->version != PNG_IMAGE_VERSION) {
        return 0;
    }
    auto control = std::make_unique<png_control>();
    if (const char* problem = read_chunks(file_name, *control)) {
        set_image_error(*image, problem);
        return 0;
    }
    const int type = control->colour_type;
    image->width = control->width;
    image->height = control->height;
    // Describes the file, not the coming output: a palette image gets both the colour and the
    // colormap flag. The caller has to set PNG_FORMAT_BGRA before the finish, which takes no other
    // format.
    image->format = ((type & PNG_COLOR_MASK_COLOR) != 0 ? PNG_FORMAT_FLAG_COLOR : 0U)
        | ((type & PNG_COLOR_MASK_ALPHA) != 0 || !control->palette_alpha.empty() ? PNG_FORMAT_FLAG_ALPHA : 0U)
        | (type == PNG_COLOR_TYPE_PALETTE ? PNG_FORMAT_FLAG_COLORMAP : 0U);
    image->flags = 0;
    image->colormap_entries = static_cast<png_uint_32>(control->palette.size() / 3);
    image->opaque = control.release();
    return 1;
}

int png_image_finish_read(png_imagep image, png_const_colorp, void* buffer, png_int_32 row_stride, void*)
{
    // A null `opaque` also stops a second finish, as the first one has freed the data.
    if (image == nullptr || image->opaque == nullptr) {
        return 0;
    }
    const char* problem = image->format != PNG_FORMAT_BGRA ? "only BGRA is read" : nullptr;
    if (problem == nullptr) {
        problem = decode(*image->opaque, static_cast<std::uint8_t*>(buffer), row_stride);
    }
    // As libpng does, the finish frees what the beginning kept.
    png_image_free(image);
    if (problem != nullptr) {
        // Possible after the free because the problem is a string literal, not part of what was
        // freed.
        set_image_error(*image, problem);
        return 0;
    }
    return 1;
}

void png_image_free(png_imagep image)
{
    if (image != nullptr) {
        delete image->opaque;
        image->opaque = nullptr;
    }
}
