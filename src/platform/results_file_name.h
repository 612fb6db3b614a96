#pragma once
// The names of results files: calibro-<date>-<time>-<computer>-<student>.csv,
// made of letters, digits and dashes alone, so that the same name is safe
// in a Windows share and on Linux, whatever the student typed. Accented
// Latin letters lose their accents; everything else that is not a letter or
// a digit separates words.

#include "platform/round_results.h"

#include <cstddef>
#include <string>
#include <string_view>

enum class NameLetters { lower_case, as_given };

// `text` made safe for a file name: ASCII letters and digits, words joined by
// single dashes, at most `max_length` characters, never empty (`if_empty`
// stands in) and never one of Windows' device names (CON, NUL, COM1 …).
[[nodiscard]] std::string file_name_part(
    std::u32string_view text, NameLetters letters, std::string_view if_empty, std::size_t max_length);

[[nodiscard]] std::string student_name_part(std::string_view name_cp437);
[[nodiscard]] std::string computer_name_part(std::string_view name_utf8);

// The file of a round; `counter` 1 gives the plain name, 2 and on the names
// that a taken one moves to ("…-mario-rossi-2.csv").
[[nodiscard]] std::string results_file_name(const RoundStamp& stamp, std::string_view student_cp437, int counter);

// A name the program gives its finished files, and the name of a file it is
// still writing (".calibro-….tmp"), which readers skip.
[[nodiscard]] bool is_results_file_name(std::string_view name);
[[nodiscard]] bool is_temporary_file_name(std::string_view name);
[[nodiscard]] std::string temporary_file_name(std::string_view final_name, std::string_view token);

// The name with its counter moved on: "…-rossi.csv" → "…-rossi-<counter>.csv".
[[nodiscard]] std::string name_with_counter(std::string_view plain_name, int counter);
