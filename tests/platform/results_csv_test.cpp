// The results as CSV: each field written and read back, the byte-order
// mark, the separator, the decimal comma and the quoting a name may need;
// and a round's file as a spreadsheet reads it.

#include "platform/results_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Each field is checked alone first, then all of them go into a single row, so the reader must
// also tell a line break or separator inside quotes from one that ends a row or field.
TEST(ResultsCsv, FieldsAreQuotedWhereTheyNeedItAndReadBackAsWritten)
{
    struct Case {
        std::string field;
        std::string written;
    };
    // The separator is the semicolon, so "23,45" stays bare. A quote inside a field is doubled and
    // the field is then enclosed: a lone quote is written as four.
    const Case cases[] = {
        { "MARIO", "MARIO" },
        { "", "" },
        { "23,45", "23,45" },
        { "ROSSI; MARIO", "\"ROSSI; MARIO\"" },
        { "IL \"MAGO\"", "\"IL \"\"MAGO\"\"\"" },
        { "\"", "\"\"\"\"" },
        { "a\r\nb", "\"a\r\nb\"" },
        { "Niccol\xC3\xB2", "Niccol\xC3\xB2" },
        { " blank ", " blank " },
    };
    std::vector<std::string> fields;
    for (const Case& c : cases) {
        EXPECT_EQ(csv_field(c.field), c.written) << c.field;
        fields.push_back(c.field);
    }
    // The second, shorter row shows that reading goes on properly after the first, and the mark in
    // front must not end up in the first field.
    const std::string text = std::string(utf8_byte_order_mark) + csv_row(fields) + csv_row({ "2", "x" });
    EXPECT_EQ(read_csv(text), (Rows { fields, { "2", "x" } }));
    EXPECT_EQ(read_csv("a;\"b\r\n"), std::nullopt) << "a quote that never ends";
}

TEST(ResultsCsv, NumbersTakeTheDecimalCommaAndAZeroBeforeIt)
{
    struct Case {
        std::string printed;
        std::string written;
    };
    // The zero goes after the sign, so "-.25" gives "-0,25". The text is not checked to be a
    // number: ".." has both points turned into commas.
    const Case cases[] = {
        { " 23.45", "23,45" },
        { " .5", "0,5" },
        { "-.25", "-0,25" },
        { " 0 ", "0" },
        { " 78.95 ", "78,95" },
        { "1.", "1," },
        { "..", "0,," },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decimal_comma(c.printed), c.written) << c.printed;
    }
    // Readings come first, then errors: (30 - 10) / 30 is rounded to three decimals, and a whole
    // result has no comma. No readings at all gives 0 instead of a division by zero.
    EXPECT_EQ(share_right(10, 4), "0,6");
    EXPECT_EQ(share_right(30, 10), "0,667");
    EXPECT_EQ(share_right(50, 0), "1");
    EXPECT_EQ(share_right(10, 10), "0");
    EXPECT_EQ(share_right(0, 0), "0");
}

TEST(ResultsCsv, ARoundsFileIsItsRowThenOneRowPerReading)
{
    RoundResults round;
    round.student = "ROSSI; \"MARIO\" NICCOL\x95"; // ò in code page 437
    round.options = "NONIO VENTESIMALE";
    round.readings = 3;
    round.errors = 1;
    // The one false row has to agree with errors = 1, which makes the share (3 - 1) / 3, or 0,667.
    round.rows = { { 1, " 23.45", "23.45", true }, { 2, " .5", ".55", false }, { 3, " 78.95", "78.95", true } };
    const RoundStamp stamp { 2027, 1, 3, 9, 5, 7, "LAB1-PC07" };
    const std::string text = round_file_text(round, stamp);
    ASSERT_TRUE(text.starts_with(utf8_byte_order_mark));
    // The mark takes three bytes. With the first line feed at index n, the n - 2 bytes from index
    // 3 run up to and including it.
    EXPECT_EQ(text.substr(3, text.find('\n') - 2),
        "2027-01-03;09:05:07;LAB1-PC07;\"ROSSI; \"\"MARIO\"\" NICCOL\xC3\xB2\";NONIO VENTESIMALE;3;1;0,667\r\n");
    const Rows expected = {
        { "2027-01-03", "09:05:07", "LAB1-PC07", "ROSSI; \"MARIO\" NICCOL\xC3\xB2", "NONIO VENTESIMALE", "3", "1",
            "0,667" },
        { "1", "23,45", "23,45", "ESATTA" },
        { "2", "0,5", "0,55", "ERRATA" },
        { "3", "78,95", "78,95", "ESATTA" },
    };
    EXPECT_EQ(read_csv(text), expected);
    EXPECT_EQ(round_row_of_file(text), expected[0]);
}

TEST(ResultsCsv, OnlyAWholeRoundFileGivesItsRow)
{
    RoundResults round;
    round.student = "ANNA";
    round.options = "NONIO DECIMALE";
    round.readings = 2;
    round.errors = 0;
    round.rows = { { 1, " 1.5", "1.5", true }, { 2, " 2", "2", true } };
    const std::string whole = round_file_text(round, { 2027, 1, 3, 10, 0, 0, "PC" });
    // Without this check, a function that refused every text would pass all the cases below.
    ASSERT_TRUE(round_row_of_file(whole));
    // Cutting five bytes leaves the last row ending in "ESA". Cutting after the first row leaves
    // good CSV, but it announces two readings and none follow.
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        { "cut in its last row", whole.substr(0, whole.size() - 5) },
        { "cut after its first row", whole.substr(0, whole.find('\n') + 1) },
        { "empty", "" },
        { "without its mark", whole.substr(3) },
        { "a stranger's table", std::string(utf8_byte_order_mark) + "nome;voto\r\nanna;8\r\n" },
        { "cut inside a quoted name", whole.substr(0, 30) + "\"AN" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_row_of_file(c.text), std::nullopt) << c.why;
    }
}

} // namespace
