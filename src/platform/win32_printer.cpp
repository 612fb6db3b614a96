#include "platform/win32_printer.h"

#include "platform/printable_text.h"
#include "platform/win32_text.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The largest printer name GetDefaultPrinterW can give, in characters.
constexpr DWORD printer_name_size = 65536;
// A band's bitmap stays below this size: a few calls a page, none of them
// a bitmap that a driver with little memory must hold whole.
constexpr std::size_t band_bytes = 256 * 1024;

std::string quoted(const wchar_t* name)
{
    return "\"" + printable_text(utf8_of_wide(name)) + "\"";
}

// The page's colours as a DIB colour table and each palette entry's index
// in it: the printer page's two colours (black text on white) as a 1-bit
// table, any other page through its whole palette, 8 bits a pixel.
struct DibColours {
    int bits_per_pixel = 1;
    std::vector<RGBQUAD> table;
    std::array<std::uint8_t, 256> index_of_entry {};
};

RGBQUAD quad_of(std::uint32_t colour)
{
    return RGBQUAD { static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16), 0 };
}

DibColours dib_colours(const PageImage& page)
{
    std::array<bool, 256> used {};
    for (std::size_t i = 0; i < static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height); ++i) {
        used[page.pixels[i]] = true;
    }
    DibColours colours;
    std::vector<std::uint32_t> distinct;
    for (int entry = 0; entry < 256; ++entry) {
        const std::uint32_t colour = page.palette[entry] & 0x00FFFFFFU;
        if (used[static_cast<std::size_t>(entry)]
            && std::find(distinct.begin(), distinct.end(), colour) == distinct.end()) {
            distinct.push_back(colour);
        }
    }
    if (distinct.size() <= 2) {
        distinct.resize(2, distinct.empty() ? 0xFFFFFFU : distinct.front());
        for (int entry = 0; entry < 256; ++entry) {
            const std::uint32_t colour = page.palette[entry] & 0x00FFFFFFU;
            colours.index_of_entry[static_cast<std::size_t>(entry)] = colour == distinct[1] && colour != distinct[0];
        }
        colours.table = { quad_of(distinct[0]), quad_of(distinct[1]) };
        return colours;
    }
    colours.bits_per_pixel = 8;
    for (int entry = 0; entry < 256; ++entry) {
        colours.table.push_back(quad_of(page.palette[entry]));
        colours.index_of_entry[static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(entry);
    }
    return colours;
}

// A printer row of the stretched page into a DIB row of `bits_per_pixel`
// (1: the leftmost pixel in the first byte's top bit; 8: a byte a pixel).
void fill_row(const PageImage& page, int page_row, const std::vector<int>& page_columns, const DibColours& colours,
    std::uint8_t* row, std::size_t stride)
{
    std::fill(row, row + stride, std::uint8_t { 0 });
    const std::uint8_t* source = page.pixels + static_cast<std::size_t>(page_row) * page.width;
    for (std::size_t column = 0; column < page_columns.size(); ++column) {
        const std::uint8_t index = colours.index_of_entry[source[page_columns[column]]];
        if (colours.bits_per_pixel == 8) {
            row[column] = index;
        } else if (index != 0) {
            row[column / 8] |= static_cast<std::uint8_t>(0x80U >> (column % 8));
        }
    }
}

// Sends the page to an open document on `dc` in bands of bottom-up DIB rows;
// the cause when it fails.
std::optional<std::string> send_bands(HDC dc, const PageImage& page)
{
    const int width = GetDeviceCaps(dc, HORZRES);
    const int height = GetDeviceCaps(dc, VERTRES);
    if (width < 1 || height < 1) {
        return "the printer driver reports no printable area";
    }
    std::vector<int> page_columns(static_cast<std::size_t>(width));
    for (int column = 0; column < width; ++column) {
        page_columns[static_cast<std::size_t>(column)] = nearest_page_index(column, width, page.width);
    }
    const DibColours colours = dib_colours(page);
    const std::size_t stride
        = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(colours.bits_per_pixel) + 31) / 32) * 4;
    const int rows_per_band
        = static_cast<int>(std::clamp<std::size_t>(band_bytes / stride, 1, static_cast<std::size_t>(height)));
    std::vector<std::uint8_t> info_bytes(sizeof(BITMAPINFOHEADER) + colours.table.size() * sizeof(RGBQUAD));
    auto& info = *reinterpret_cast<BITMAPINFO*>(info_bytes.data());
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(colours.bits_per_pixel);
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biClrUsed = static_cast<DWORD>(colours.table.size());
    std::copy(colours.table.begin(), colours.table.end(), info.bmiColors);
    std::vector<std::uint8_t> band(stride * static_cast<std::size_t>(rows_per_band));
    for (int top = 0; top < height; top += rows_per_band) {
        const int rows = std::min(rows_per_band, height - top);
        info.bmiHeader.biHeight = rows;
        // Bottom-up: the band's last row comes first in memory. The rows of
        // one page row are alike, so each is copied from the one built.
        int row_built = -1;
        const std::uint8_t* built = nullptr;
        for (int row = 0; row < rows; ++row) {
            std::uint8_t* target = band.data() + static_cast<std::size_t>(rows - 1 - row) * stride;
            const int page_row = nearest_page_index(top + row, height, page.height);
            if (page_row == row_built) {
                std::copy(built, built + stride, target);
            } else {
                fill_row(page, page_row, page_columns, colours, target, stride);
                row_built = page_row;
            }
            built = target;
        }
        if (SetDIBitsToDevice(dc, 0, top, static_cast<DWORD>(width), static_cast<DWORD>(rows), 0, 0, 0,
                static_cast<UINT>(rows), band.data(), &info, DIB_RGB_COLORS)
            == 0) {
            return "the printer driver refused rows " + std::to_string(top) + " to " + std::to_string(top + rows - 1)
                + " of the page";
        }
    }
    return std::nullopt;
}

// Prints the page on the default printer, named in any language.
SendResult send_to_default_printer(const PageImage& page)
{
    std::vector<wchar_t> name(printer_name_size);
    DWORD size = printer_name_size;
    if (GetDefaultPrinterW(name.data(), &size) == 0) {
        return { SendOutcome::dropped, "no default printer is set (choose one in Windows' printer settings)" };
    }
    const HDC dc = CreateDCW(L"WINSPOOL", name.data(), nullptr, nullptr);
    if (dc == nullptr) {
        return { SendOutcome::try_later, "the default printer " + quoted(name.data()) + " could not be opened" };
    }
    DOCINFOW document {};
    document.cbSize = sizeof document;
    document.lpszDocName = L"Document";
    // Until EndDoc the document can be taken back whole, and another try is
    // safe; a document EndDoc failed on may have been spooled all the same.
    SendResult result;
    if (StartDocW(dc, &document) <= 0) {
        result = { SendOutcome::try_later, "the printer " + quoted(name.data()) + " refused the document" };
    } else if (StartPage(dc) <= 0) {
        result = { SendOutcome::try_later, "the printer " + quoted(name.data()) + " refused the page" };
        AbortDoc(dc);
    } else if (std::optional<std::string> refused = send_bands(dc, page)) {
        result = { SendOutcome::try_later, std::move(*refused) };
        AbortDoc(dc);
    } else {
        const bool page_ended = EndPage(dc) > 0;
        if (!(EndDoc(dc) > 0 && page_ended)) {
            result = { SendOutcome::dropped, "the printing service did not take the page for " + quoted(name.data()) };
        }
    }
    DeleteDC(dc);
    return result;
}

} // namespace

SendResult Win32Printer::send_page(const PageImage& page)
{
    if (page.width < 1 || page.height < 1 || page.pixels == nullptr || page.palette == nullptr) {
        return {};
    }
    return send_to_default_printer(page);
}

void Win32Printer::print_page(const PageImage& page)
{
    send_or_report(*this, page);
}

void Win32Printer::report_not_printed(std::string_view cause)
{
    const HANDLE report = report_ != nullptr ? static_cast<HANDLE>(report_) : GetStdHandle(STD_ERROR_HANDLE);
    if (report == nullptr || report == INVALID_HANDLE_VALUE) {
        return;
    }
    // One write, so that lines from two printing threads never interleave.
    const std::string line = page_not_printed_line(cause);
    DWORD written = 0;
    WriteFile(report, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
