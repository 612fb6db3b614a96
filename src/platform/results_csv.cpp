/*
 * Turns a finished round and its stamp into file text, and such text back into fields. Going out,
 * round_row builds the round's fields, round_file_text adds the readings, and csv_row sends each
 * field through csv_field, so quoting is done in one place. Coming in, round_row_of_file has
 * read_csv split the text and checks its shape before handing out the first row. Both directions
 * must agree on field counts, field order and verdict words.
 */
#include "platform/results_csv.h"

#include "platform/cp437.h"

#include <cstdio>

namespace {

constexpr std::size_t round_fields = 8;
constexpr std::size_t reading_fields = 4;

std::string trimmed_blanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool is_whole_number(std::string_view text)
{
    // Nine digits at most keep the value at or below 999999999, which fits even a 32-bit unsigned
    // long, so std::stoul in round_row_of_file cannot throw.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

std::string csv_field(std::string_view text)
{
    if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

std::string csv_row(const std::vector<std::string>& fields)
{
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        row += (i == 0 ? "" : ";") + csv_field(fields[i]);
    }
    return row + "\r\n";
}

std::optional<std::vector<std::vector<std::string>>> read_csv(std::string_view text)
{
    if (text.starts_with(utf8_byte_order_mark)) {
        text.remove_prefix(utf8_byte_order_mark.size());
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at++];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (at < text.size() && text[at] == '"') {
                // Two quotes inside a quoted field stand for one, so "a""b" reads as a"b; the
                // second is stepped over, or it would close the field.
                field += '"';
                ++at;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            // A quote opens a quoted stretch even in mid-field, and text after the closing one
            // joins the same field: ab"c;d"e reads as abc;de.
            quoted = true;
        } else if (c == ';') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' || c == '\n') {
            // CR LF counts as one row end; otherwise the LF would add a row holding one empty
            // field.
            if (c == '\r' && at < text.size() && text[at] == '\n') {
                ++at;
            }
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    // A last row without a line break is still kept, while text that ends in one adds no empty
    // row.
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string decimal_comma(std::string_view number)
{
    std::string text = trimmed_blanks(number);
    for (char& c : text) {
        if (c == '.') {
            c = ',';
        }
    }
    if (text.starts_with(",")) {
        text.insert(0, "0");
    } else if (text.starts_with("-,")) {
        text.insert(1, "0");
    }
    return text;
}

std::string share_right(std::int32_t readings, std::int32_t errors)
{
    if (readings <= 0) {
        return "0";
    }
    const std::int64_t right = std::max<std::int64_t>(0, readings - errors);
    // Rounds half up in whole numbers, in 64 bits because the product can pass 32. With 3 readings
    // and 1 error, right is 2 and (4000 + 3) / 6 gives 667.
    const std::int64_t thousandths = (right * 1000 * 2 + readings) / (2 * static_cast<std::int64_t>(readings));
    std::string text = std::to_string(thousandths / 1000);
    // Adding 1000 keeps the leading zeros: 5 thousandths become "1005" and then "005", where the
    // bare number would give "5".
    std::string places = std::to_string(1000 + thousandths % 1000).substr(1);
    while (!places.empty() && places.back() == '0') {
        places.pop_back();
    }
    return places.empty() ? text : text + "," + places;
}

std::string stamp_date(const RoundStamp& stamp)
{
    char text[32];
    // The remainders hold a nonnegative stamp to ten characters, the length round_row_of_file asks
    // of the date; stamp_time keeps to its eight in the same way.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", stamp.year % 10000, stamp.month % 100, stamp.day % 100);
    return text;
}

std::string stamp_time(const RoundStamp& stamp)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", stamp.hours % 100, stamp.minutes % 100, stamp.seconds % 100);
    return text;
}

std::vector<std::string> round_row(const RoundResults& round, const RoundStamp& stamp)
{
    return { stamp_date(stamp), stamp_time(stamp), stamp.computer, utf8_of_cp437(round.student), round.options,
        std::to_string(round.readings), std::to_string(round.errors), share_right(round.readings, round.errors) };
}

std::string round_file_text(const RoundResults& round, const RoundStamp& stamp)
{
    std::string text(utf8_byte_order_mark);
    text += csv_row(round_row(round, stamp));
    for (const ReadingResult& reading : round.rows) {
        text += csv_row({ std::to_string(reading.number), decimal_comma(reading.right_measure),
            decimal_comma(utf8_of_cp437(reading.answer)), reading.right ? "ESATTA" : "ERRATA" });
    }
    return text;
}

std::optional<std::vector<std::string>> round_row_of_file(std::string_view text)
{
    if (!text.starts_with(utf8_byte_order_mark)) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::vector<std::string>>> rows = read_csv(text);
    if (!rows || rows->empty() || (*rows)[0].size() != round_fields) {
        return std::nullopt;
    }
    const std::vector<std::string>& round = (*rows)[0];
    if (!is_whole_number(round[5]) || !is_whole_number(round[6]) || round[0].size() != 10 || round[1].size() != 8) {
        return std::nullopt;
    }
    const std::size_t readings = std::stoul(round[5]);
    // Catches a file cut short after a whole row: a round that names 10 readings needs 11 rows.
    if (rows->size() != readings + 1) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < rows->size(); ++i) {
        const std::vector<std::string>& reading = (*rows)[i];
        // Readings must count up from 1 without gaps, and comparing as text also refuses "01".
        if (reading.size() != reading_fields || reading[0] != std::to_string(i)
            || (reading[3] != "ESATTA" && reading[3] != "ERRATA")) {
            return std::nullopt;
        }
    }
    return round;
}
