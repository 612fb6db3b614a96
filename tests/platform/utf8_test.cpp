#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, TextBecomesItsCharacters)
{
    const std::pair<const char*, std::u32string> cases[] = {
        { "calibro.html", U"calibro.html" },
        { "perch\xC3\xA8 \xC3\x88", U"perch\u00E8 \u00C8" },
        { "\xE6\x97\xA5\xF0\x9F\x98\x80", U"\u65E5\U0001F600" },
        { "", U"" },
        // Not UTF-8: a lone continuation byte, a Latin-1 byte, a cut sequence.
        { "a\x80"
          "b",
            U"a\uFFFDb" },
        { "\xF9", U"\uFFFD" },
        { "x\xE6\x97", U"x\uFFFD\uFFFD" },
    };
    for (const auto& [utf8, characters] : cases) {
        EXPECT_TRUE(unicode_of_utf8(utf8) == characters) << utf8;
    }
}

} // namespace
