/*
 * Matches the language name against Italian and returns string literals, so the result needs no
 * freeing.
 */
#include "platform/box_words.h"

#include <initializer_list>

BoxWords box_words_of_language(std::string_view language)
{
    // Whatever follows "it" must be a separator: "it_IT" and "it-IT" match, while "ita" gets
    // English.
    const bool italian = language == "it"
        || (language.size() > 2 && language.starts_with("it")
            && std::string_view("_-.@").find(language[2]) != std::string_view::npos);
    if (italian) {
        return { "S\xEC", "No", "OK" };
    }
    return { "Yes", "No", "OK" };
}

BoxWords box_words(const char* lc_all, const char* lc_messages, const char* lang)
{
    for (const char* setting : { lc_all, lc_messages, lang }) {
        if (setting != nullptr && *setting != '\0') {
            return box_words_of_language(setting);
        }
    }
    return box_words_of_language("");
}
