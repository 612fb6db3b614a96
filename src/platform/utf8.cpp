/*
 * Decodes in one forward pass: the lead byte gives the sequence's length and leading bits, and
 * each continuation byte adds six more.
 */
#include "platform/utf8.h"

std::u32string unicode_of_utf8(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6               ? 2
            : (lead >> 4) == 0xE               ? 3
            : (lead >> 3) == 0x1E              ? 4
                                               : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // Checked before the loop, so a sequence cut off by the end of the text is never read past
        // it.
        bool valid = length != 0 && at + length <= text.size();
        for (std::size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        out += valid ? code : U'\uFFFD';
        // A bad sequence costs one byte only, so the next byte is tried as a lead: C3 41 gives
        // U+FFFD, then 'A'.
        at += valid ? length : 1;
    }
    return out;
}
