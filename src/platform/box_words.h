#pragma once
// The message box's buttons in the user's language, as Windows' own box
// speaks the user's: Italian where the language is Italian, English
// otherwise. One table for every box the program draws itself (the Linux
// dialogs, the browser tab's).

#include <string_view>

// Latin-1, as the Linux box draws its buttons.
struct BoxWords {
    const char* yes;
    const char* no;
    const char* ok;
};

// `language` is a locale's name ("it_IT.UTF-8", "it@euro", "C") or a
// browser's language tag ("it-IT", "en").
[[nodiscard]] BoxWords box_words_of_language(std::string_view language);

// The desktop's language as a process reads it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty.
[[nodiscard]] BoxWords box_words(const char* lc_all, const char* lc_messages, const char* lang);
