#include "screen/byte_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(FormatNumber, WritesTheShortestOfSevenSignificantDigits)
{
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {12.35F, " 12.35"},
        {0.5F, " .5"},
        {-0.25F, "-.25"},
        {0.0F, " 0"},
        {-0.0F, " 0"},
        {1234567.0F, " 1234567"},
        {12345678.0F, " 1.234568E+07"},
        {-12345678.0F, "-1.234568E+07"},
        {0.0000001F, " .0000001"},
        {0.00000001F, " 1E-08"},
        {0.000123456F, " 1.23456E-04"},
        {1.0F / 3.0F, " .3333333"},
        {2.0F / 3.0F, " .6666667"},
        {0.05F, " .05"},
        {99.95F, " 99.95"},
        {-0.5F, "-.5"},
        {-3.0F, "-3"},
        {100.0F, " 100"},
        {0.1F, " .1"},
        {1000000.0F, " 1000000"},
        {10000000.0F, " 1E+07"},
        {0.000001F, " .000001"},
        // e − d = −9: one digit too many for the fixed form.
        {0.00000015F, " 1.5E-07"},
        {0.00000125F, " 1.25E-06"},
        // The largest float below 1 (0.99999994...) keeps seven nines; a float
        // never lies close enough below a power of ten to round up to it.
        {0.99999994F, " .9999999"},
        {9.999999F, " 9.999999"},
        // Exact ties at the seventh digit go to the even digit, as the C format does.
        {12345675.0F, " 1.234568E+07"},
        {12345685.0F, " 1.234568E+07"},
        {std::numeric_limits<float>::max(), " 3.402823E+38"},
        {-std::numeric_limits<float>::max(), "-3.402823E+38"},
        {std::numeric_limits<float>::min(), " 1.175494E-38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {std::numeric_limits<float>::infinity(), " INF"},
        {-std::numeric_limits<float>::infinity(), "-INF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_number(c.value), c.text) << "value " << c.value;
    }
}

// Every measure the drill can set, summed in floats as a reading does, is
// written as its exact hundredths with a leading space and no zero before the
// point.
TEST(FormatNumber, WritesEveryDrillMeasureAsItsHundredths)
{
    for (int tens = 0; tens <= 7; ++tens) {
        for (int units = 0; units <= 9; ++units) {
            for (int twentieths = 0; twentieths < 20; ++twentieths) {
                const auto fraction = static_cast<float>(twentieths / 20.0);
                const float measure = (static_cast<float>(tens) * 10.0F + static_cast<float>(units)) + fraction;

                const int hundredths = tens * 1000 + units * 100 + twentieths * 5;
                const int whole = hundredths / 100;
                const int cents = hundredths % 100;
                std::string expected = " ";
                if (whole != 0 || cents == 0) {
                    expected += std::to_string(whole);
                }
                if (cents != 0) {
                    expected += "." + std::to_string(cents / 10);
                    if (cents % 10 != 0) {
                        expected += std::to_string(cents % 10);
                    }
                }
                EXPECT_EQ(format_number(measure), expected) << tens << " " << units << " " << twentieths;
            }
        }
    }
}

TEST(ParseNumber, ReadsTheNumberAtTheStartOfTheText)
{
    struct Case {
        const char* text;
        long double value;
    };
    const Case cases[] = {
        {"12.35", 12.35L},
        {"1 2", 12.0L},
        {"0.05", 0.05L},
        {"12,35", 12.0L},
        {"1.2.3", 1.2L},
        {"5-3", 5.0L},
        {"12e-1", 1.2L},
        {"abc", 0.0L},
        {"", 0.0L},
        {".", 0.0L},
        {"-", 0.0L},
        {"0", 0.0L},
        {"007", 7.0L},
        {"1E", 1.0L},
        // The answers a student types in the drill.
        {"7.05", 7.05L},
        {"07.05", 7.05L},
        {"7.051", 7.051L},
        {"7.059", 7.059L},
        {".5", 0.5L},
        {"78.95", 78.95L},
        {"23.45", 23.45L},
        {"0.", 0.0L},
        {"00.00", 0.0L},
        {"100", 100.0L},
        {"100.5", 100.5L},
        {"0.0005", 0.0005L},
        {"0.50", 0.5L},
        // Signs, blanks and the exponent letters.
        {"+7", 7.0L},
        {"-1.5e+2", -150.0L},
        {" - 1 . 5", -1.5L},
        {"\t1\t2", 12.0L},
        {"1 E 2", 100.0L},
        {"1D2", 100.0L},
        {"2d-3", 0.002L},
        {"1E-0005", 0.00001L},
        {"1E0", 1.0L},
        {"1e5e3", 100000.0L},
        {".5.", 0.5L},
        {"E5", 0.0L},
        {"5+3", 5.0L},
        {"-.25", -0.25L},
        {"&H1F", 0.0L},
        {"&", 0.0L},
        {"1&", 1.0L},
        // Eighteen whole digits are still an integer; more go through the decimal conversion.
        {"999999999999999999", 999999999999999999.0L},
        {"12345678901234567890", 12345678901234567890.0L},
        {"-123456789012345678", -123456789012345678.0L},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_number(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(ParseNumber, ExponentsBeyondTheRangeGiveInfinityOrZero)
{
    // At most 18 exponent digits are read; the value is far out of range either way.
    EXPECT_EQ(parse_number("1E99999999999999999999999"), std::numeric_limits<long double>::infinity());
    EXPECT_EQ(parse_number("-1E99999999999999999999999"), -std::numeric_limits<long double>::infinity());
    EXPECT_EQ(parse_number("1E-99999999999999999999999"), 0.0L);
    EXPECT_EQ(parse_number("1E0000000000000000000000002"), 100.0L) << "leading exponent zeros are not counted";
    // 2^64 + 100: read whole, a 64-bit exponent would wrap around to 100.
    EXPECT_EQ(parse_number("1E18446744073709551716"), std::numeric_limits<long double>::infinity());
}

// The right measure's text, read back as the drill reads a typed answer,
// gives the measure itself.
TEST(ParseNumber, ReadsBackEveryDrillMeasure)
{
    for (int hundredths = 0; hundredths <= 7895; hundredths += 5) {
        const auto fraction = static_cast<float>((hundredths % 100) / 5 / 20.0);
        const float measure = static_cast<float>(hundredths / 100) + fraction;
        const ByteString text = format_number(measure);
        EXPECT_EQ(static_cast<float>(parse_number(text)), measure) << '"' << text << '"';
    }
}

} // namespace
