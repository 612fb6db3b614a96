#include "platform/win32_printer.h"

#include "platform/printable_text.h"

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The largest printer name GetDefaultPrinterA can give.
constexpr DWORD printer_name_size = 65536;

std::string quoted(const char* name)
{
    return "\"" + printable_text(name) + "\"";
}

// The page's colours stretched over a printer row, as a 32-bit DIB row
// (blue, green, red, unused: 0x00RRGGBB in memory order).
void fill_row(
    const PageImage& page, int page_row, const std::vector<int>& page_columns, std::vector<std::uint32_t>& row)
{
    const std::uint8_t* source = page.pixels + static_cast<std::size_t>(page_row) * page.width;
    for (std::size_t column = 0; column < page_columns.size(); ++column) {
        row[column] = page.palette[source[page_columns[column]]] & 0x00FFFFFFU;
    }
}

// Sends the page to an open document on `dc`; the cause when it fails.
std::optional<std::string> send_rows(HDC dc, const PageImage& page)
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
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // One printer row at a time: the rows of one page row are alike, so a
    // row is only built anew when the page row changes.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(width));
    int row_built = -1;
    for (int printer_row = 0; printer_row < height; ++printer_row) {
        const int page_row = nearest_page_index(printer_row, height, page.height);
        if (page_row != row_built) {
            fill_row(page, page_row, page_columns, row);
            row_built = page_row;
        }
        if (SetDIBitsToDevice(
                dc, 0, printer_row, static_cast<DWORD>(width), 1, 0, 0, 0, 1, row.data(), &info, DIB_RGB_COLORS)
            == 0) {
            return "the printer driver refused row " + std::to_string(printer_row) + " of the page";
        }
    }
    return std::nullopt;
}

// Prints the page on the default printer; the cause when it is dropped.
std::optional<std::string> send_page(const PageImage& page)
{
    std::vector<char> name(printer_name_size);
    DWORD size = printer_name_size;
    if (GetDefaultPrinterA(name.data(), &size) == 0) {
        return "no default printer is set (choose one in Windows' printer settings)";
    }
    const HDC dc = CreateDCA("WINSPOOL", name.data(), nullptr, nullptr);
    if (dc == nullptr) {
        return "the default printer " + quoted(name.data()) + " could not be opened";
    }
    DOCINFOA document {};
    document.cbSize = sizeof document;
    document.lpszDocName = "Document";
    std::optional<std::string> dropped;
    if (StartDocA(dc, &document) <= 0) {
        dropped = "the printer " + quoted(name.data()) + " refused the document";
    } else if (StartPage(dc) <= 0) {
        dropped = "the printer " + quoted(name.data()) + " refused the page";
        EndDoc(dc);
    } else if ((dropped = send_rows(dc, page))) {
        AbortDoc(dc);
    } else {
        const bool page_ended = EndPage(dc) > 0;
        if (!(EndDoc(dc) > 0 && page_ended)) {
            dropped = "the printing service did not take the page for " + quoted(name.data());
        }
    }
    DeleteDC(dc);
    return dropped;
}

} // namespace

void Win32Printer::print_page(const PageImage& page)
{
    if (page.width < 1 || page.height < 1 || page.pixels == nullptr || page.palette == nullptr) {
        return;
    }
    const std::optional<std::string> dropped = send_page(page);
    if (!dropped) {
        return;
    }
    const HANDLE report = report_ != nullptr ? static_cast<HANDLE>(report_) : GetStdHandle(STD_ERROR_HANDLE);
    if (report == nullptr || report == INVALID_HANDLE_VALUE) {
        return;
    }
    // One write, so that lines from two printing threads never interleave.
    const std::string line = page_not_printed_line(*dropped);
    DWORD written = 0;
    WriteFile(report, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
