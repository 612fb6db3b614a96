/*
 * Checks the button words picked for a locale name or language tag; only the word for yes differs
 * between Italian and English.
 */
#include "platform/box_words.h"

#include <gtest/gtest.h>

namespace {

TEST(BoxWords, ItalianForAnItalianLocaleOrLanguageTagEnglishOtherwise)
{
    // "it" counts when it stands alone or a separator (_ . @ -) follows, so "italic" stays
    // English, as does the empty string.
    const std::pair<const char*, const char*> cases[] = {
        { "it", "S\xEC" },
        { "it_IT.UTF-8", "S\xEC" },
        { "it_CH", "S\xEC" },
        { "it.UTF-8", "S\xEC" },
        { "it@euro", "S\xEC" },
        { "it-IT", "S\xEC" },
        { "en", "Yes" },
        { "en-US", "Yes" },
        { "C", "Yes" },
        { "", "Yes" },
        { "italic", "Yes" },
        { "i", "Yes" },
    };
    for (const auto& [language, yes] : cases) {
        const BoxWords words = box_words_of_language(language);
        EXPECT_STREQ(words.yes, yes) << language;
        EXPECT_STREQ(words.no, "No") << language;
        EXPECT_STREQ(words.ok, "OK") << language;
    }
}

} // namespace
