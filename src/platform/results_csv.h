#pragma once
// Results as CSV for a spreadsheet under an Italian locale: UTF-8 with a
// byte-order mark (without one it would read the text in its own code
// page), ";" between fields, the decimal comma, CR LF ending each row, and
// a field quoted, with its quotes doubled, where it holds a ";", a quote or
// a line break.
//
// A round's file is one row for the round (date, time, computer, student as
// typed, options, readings, errors, share right) and one row per reading
// (number, right measure, answer as typed, verdict).

#include "platform/round_results.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view utf8_byte_order_mark = "\xEF\xBB\xBF";

[[nodiscard]] std::string csv_field(std::string_view text);
[[nodiscard]] std::string csv_row(const std::vector<std::string>& fields);
// The rows and their fields; nothing when a quoted field never ends. A
// byte-order mark in front is skipped.
[[nodiscard]] std::optional<std::vector<std::vector<std::string>>> read_csv(std::string_view text);

// A number as the drill prints it (" 23.45", " .5", "-.25") with the decimal
// comma and a zero before it: "23,45", "0,5", "-0,25". Any other text keeps
// its characters, points turned to commas.
[[nodiscard]] std::string decimal_comma(std::string_view number);
// The share of right readings with the decimal comma, to three places at most: "0,6", "0,667", "1".
[[nodiscard]] std::string share_right(std::int32_t readings, std::int32_t errors);

[[nodiscard]] std::string stamp_date(const RoundStamp& stamp); // "2027-01-03"
[[nodiscard]] std::string stamp_time(const RoundStamp& stamp); // "09:35:07"

// The round's row: the eight fields a round file starts with and a table row holds.
[[nodiscard]] std::vector<std::string> round_row(const RoundResults& round, const RoundStamp& stamp);
[[nodiscard]] std::string round_file_text(const RoundResults& round, const RoundStamp& stamp);

// The round's row of a file's text when the text is a round file of this
// program (its mark, a round row and as many well-formed reading rows as it
// names); nothing otherwise.
[[nodiscard]] std::optional<std::vector<std::string>> round_row_of_file(std::string_view text);
