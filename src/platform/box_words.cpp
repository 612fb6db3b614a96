#include "platform/box_words.h"

BoxWords box_words_of_language(std::string_view language)
{
    const bool italian = language == "it"
        || (language.size() > 2 && language.starts_with("it")
            && std::string_view("_-.@").find(language[2]) != std::string_view::npos);
    if (italian) {
        return { "S\xEC", "No", "OK" };
    }
    return { "Yes", "No", "OK" };
}
