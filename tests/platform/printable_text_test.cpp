#include "platform/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableText, KeepsPrintableCharactersAndMarksEverythingElse)
{
    struct Case {
        std::string text;
        std::string printable;
    };
    const Case cases[] = {
        { "Destination \"closed\" is not accepting jobs.", "Destination \"closed\" is not accepting jobs." },
        { "stampante dell'aula è ferma", "stampante dell'aula è ferma" },
        { "", "" },
        // line breaks and tabs would split the one line
        { "one\ntwo\r\nthree\tfour", "one?two??three?four" },
        // a terminal escape sequence, DEL, and the C1 control CSI as UTF-8
        { "\x1b]0;owned\x07red\x1b[31m", "?]0;owned?red?[31m" },
        { "a\x7f"
          "b\xc2\x9b"
          "31m",
            "a?b?31m" },
        { std::string("nul\0byte", 8), "nul?byte" },
        // line separator and a right-to-left override
        { "x\xe2\x80\xa8y\xe2\x80\xaez", "x?y?z" },
        // bytes that are not UTF-8: a lone continuation, a cut sequence, an overlong slash, a surrogate
        { "\x80"
          "a\xc3",
            "?a?" },
        { "\xc0\xaf\xed\xa0\x80", "?????" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printable_text(c.text), c.printable) << c.text;
    }
}

TEST(PrintableText, IsCutAtTheLimitOnACharacterBoundary)
{
    EXPECT_EQ(printable_text(std::string(500, 'a')), std::string(200, 'a'));
    EXPECT_EQ(printable_text("abcdef", 4), "abcd");
    // "è" takes two bytes: it does not fit in the fourth and fifth
    EXPECT_EQ(printable_text("abcè", 4), "abc");
    EXPECT_EQ(printable_text("a\nb", 2), "a?");
}

} // namespace
