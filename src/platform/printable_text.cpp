#include "platform/printable_text.h"

namespace {

// The length of the valid UTF-8 sequence that starts `text`, 0 when it is
// not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t utf8_sequence_length(std::string_view text, char32_t& value)
{
    const auto first = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t smallest = 0;
    if (first < 0x80) {
        value = first;
        return 1;
    }
    if ((first & 0xE0) == 0xC0) {
        length = 2;
        value = first & 0x1F;
        smallest = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        value = first & 0x0F;
        smallest = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        value = first & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[index]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (next & 0x3F);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Control characters, and the line separators and direction overrides that
// would break the line or reorder what a reader sees.
bool is_unsafe(char32_t value)
{
    return value < 0x20 || (value >= 0x7F && value <= 0x9F) || value == 0x200E || value == 0x200F
        || (value >= 0x2028 && value <= 0x202E) || (value >= 0x2066 && value <= 0x2069);
}

} // namespace

std::string printable_text(std::string_view text, std::size_t limit)
{
    std::string printable;
    while (!text.empty()) {
        char32_t value = 0;
        const std::size_t length = utf8_sequence_length(text, value);
        const std::size_t taken = length == 0 ? 1 : length;
        const bool kept = length != 0 && !is_unsafe(value);
        if (printable.size() + (kept ? taken : 1) > limit) {
            break;
        }
        if (kept) {
            printable.append(text.substr(0, taken));
        } else {
            printable.push_back('?');
        }
        text.remove_prefix(taken);
    }
    return printable;
}
