/*
 * Builds the names of results files and recognises them again, working on text alone. Student and
 * computer names become Unicode first, then file_name_part folds each code point to ASCII and
 * joins the words with dashes. results_file_name sets date, time and both parts together and
 * leaves the counter to name_with_counter. is_results_file_name reads fixed positions, so a change
 * to the front of the name has to be made in both.
 */
#include "platform/results_file_name.h"

#include "platform/cp437.h"
#include "platform/utf8.h"

#include <array>
#include <cstdio>

namespace {

// U+00C0..U+00FF without their accents; the two signs (× and ÷) separate words.
constexpr std::array<std::string_view, 64> latin_1_letters = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I", //
    "D", "N", "O", "O", "O", "O", "O", " ", "O", "U", "U", "U", "U", "Y", "TH", "ss", //
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i", //
    "d", "n", "o", "o", "o", "o", "o", " ", "o", "u", "u", "u", "u", "y", "th", "y", //
};

// U+0100..U+017F, each as its base letter.
constexpr std::string_view latin_extended_letters
    = "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkk"
      "LlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
static_assert(latin_extended_letters.size() == 128);

constexpr std::array<std::string_view, 4> device_names = { "con", "prn", "aux", "nul" };

std::string_view folded(char32_t code)
{
    // The result is a view, so single ASCII characters need storage that outlives the call; this
    // table maps each code to itself.
    static const std::array<char, 128> ascii = [] {
        std::array<char, 128> table {};
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<char>(i);
        }
        return table;
    }();
    if (code < 0x80) {
        return { &ascii[code], 1 };
    }
    if (code >= 0xC0 && code <= 0xFF) {
        // Some entries hold two letters, as U+00DF gives "ss", which is why file_name_part loops
        // over the result.
        return latin_1_letters[code - 0xC0];
    }
    if (code >= 0x100 && code <= 0x17F) {
        return latin_extended_letters.substr(code - 0x100, 1);
    }
    return " ";
}

bool is_letter_or_digit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_device_name(std::string_view part)
{
    std::string low;
    for (const char c : part) {
        low += lower(c);
    }
    for (const std::string_view device : device_names) {
        if (low == device) {
            return true;
        }
    }
    // The size is checked first so that low[3] exists; com0 to com9 match, com10 does not.
    return low.size() == 4 && (low.starts_with("com") || low.starts_with("lpt")) && low[3] >= '0' && low[3] <= '9';
}

bool digits_at(std::string_view text, std::size_t at, std::size_t count)
{
    if (text.size() < at + count) {
        return false;
    }
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

std::string two_digits(int value)
{
    return std::string(1, static_cast<char>('0' + value / 10 % 10)) + static_cast<char>('0' + value % 10);
}

} // namespace

std::string file_name_part(
    std::u32string_view text, NameLetters letters, std::string_view if_empty, std::size_t max_length)
{
    std::string part;
    bool separated = false;
    for (const char32_t code : text) {
        for (const char c : folded(code)) {
            if (!is_letter_or_digit(c)) {
                // A separator is only remembered here. The dash is written when a letter or digit
                // follows, so a run of separators gives one dash and none stands at the front.
                separated = true;
                continue;
            }
            if (part.size() >= max_length) {
                break;
            }
            if (separated && !part.empty()) {
                part += '-';
                // The dash took the last place, so the letter is dropped and the loop further down
                // takes the dash off: "mario rossi" cut at 6 gives "mario".
                if (part.size() >= max_length) {
                    break;
                }
            }
            separated = false;
            part += letters == NameLetters::lower_case ? lower(c) : c;
        }
    }
    while (!part.empty() && part.back() == '-') {
        part.pop_back();
    }
    if (part.empty()) {
        part = if_empty;
    }
    // Checked after the cut and the fallback, since either could yield a device name; "con"
    // becomes "con-0".
    if (is_device_name(part)) {
        part += "-0";
    }
    return part;
}

std::string student_name_part(std::string_view name_cp437)
{
    std::u32string text;
    for (const char byte : name_cp437) {
        text += unicode_of_cp437(static_cast<unsigned char>(byte));
    }
    return file_name_part(text, NameLetters::lower_case, "senza-nome", 40);
}

std::string computer_name_part(std::string_view name_utf8)
{
    return file_name_part(unicode_of_utf8(name_utf8), NameLetters::as_given, "pc", 24);
}

std::string results_file_name(const RoundStamp& stamp, std::string_view student_cp437, int counter)
{
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", stamp.year % 10000, stamp.month % 100, stamp.day % 100);
    // The name holds no seconds, so two rounds of one student on one computer within a minute
    // share it, and the counter tells them apart.
    const std::string plain = "calibro-" + std::string(date) + "-" + two_digits(stamp.hours) + two_digits(stamp.minutes)
        + "-" + computer_name_part(stamp.computer) + "-" + student_name_part(student_cp437) + ".csv";
    return name_with_counter(plain, counter);
}

std::string name_with_counter(std::string_view plain_name, int counter)
{
    if (counter <= 1) {
        return std::string(plain_name);
    }
    std::string_view base = plain_name;
    if (base.ends_with(".csv")) {
        base.remove_suffix(4);
    }
    // A counter already in the name stays and the new one follows it: "x-2.csv" with 2 gives
    // "x-2-2.csv".
    return std::string(base) + "-" + std::to_string(counter) + ".csv";
}

// "calibro-" takes eight characters, which puts the year at 8, the month at 13, the day at 16 and
// the time at 19. Each index read right after digits_at is in range, because a name ending in "v"
// cannot end with the digits just matched. Digits are checked but not their values, so month 99
// passes.
bool is_results_file_name(std::string_view name)
{
    // calibro-YYYY-MM-DD-HHMM-
    return name.starts_with("calibro-") && name.ends_with(".csv") && digits_at(name, 8, 4) && name[12] == '-'
        && digits_at(name, 13, 2) && name[15] == '-' && digits_at(name, 16, 2) && name[18] == '-'
        && digits_at(name, 19, 4) && name.size() > 24 && name[23] == '-';
}

bool is_temporary_file_name(std::string_view name)
{
    return name.starts_with(".calibro-") && name.ends_with(".tmp");
}

std::string temporary_file_name(std::string_view final_name, std::string_view token)
{
    std::string_view base = final_name;
    if (base.ends_with(".csv")) {
        base.remove_suffix(4);
    }
    // The leading dot keeps is_results_file_name from matching: "calibro-a.csv" with token "t"
    // gives ".calibro-a.t.tmp".
    return "." + std::string(base) + "." + std::string(token) + ".tmp";
}
