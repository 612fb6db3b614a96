/*
 * Converts between UTF-8 or code page 437 and UTF-16; both UTF-8 directions call Windows twice,
 * first to measure and then to fill a string of exactly that length.
 */
#include "platform/win32_text.h"

#include "platform/cp437.h"

#include <windows.h>

std::wstring wide_of_utf8(std::string_view text)
{
    // Windows' conversion calls fail on a length of zero, so empty text returns early.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string utf8_of_wide(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring wide_of_cp437(std::string_view text)
{
    std::wstring wide;
    // One unit a byte is only a start: each line feed adds one more, so "a\nb" turns three bytes
    // into four units.
    wide.reserve(text.size());
    for (const char byte : text) {
        if (byte == '\n') {
            wide += L"\r\n";
            continue;
        }
        // Every code point of code page 437 lies in the basic plane.
        wide += static_cast<wchar_t>(unicode_of_cp437(static_cast<unsigned char>(byte)));
    }
    return wide;
}
