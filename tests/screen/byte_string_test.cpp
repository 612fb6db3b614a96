/*
 * Checks the byte-text helpers in two groups. The plain tests call functions that need no runtime
 * and compare whole byte strings, so embedded zero bytes and bytes above 127 count too. The
 * fixture tests cover the two conversions between a code and a byte, which answer bad input with
 * an empty text or 0 and leave error 5 pending in the runtime, so those tests read the result
 * first and then the runtime's pending error.
 */
#include "screen/byte_string.h"

#include "test_platform.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

TEST(ByteString, SpacesAndLeftPartClampTheirCounts)
{
    EXPECT_EQ(spaces(3), "   ");
    EXPECT_EQ(spaces(0), "");
    EXPECT_EQ(spaces(-3), "");

    struct Case {
        std::int64_t count;
        const char* part;
    };
    // A count of -1 acts like 0, and 9 on a four-byte text gives the four bytes there are.
    const Case cases[] = {{-1, ""}, {0, ""}, {2, "ab"}, {4, "abcd"}, {9, "abcd"}};
    for (const Case& c : cases) {
        EXPECT_EQ(left_part("abcd", c.count), c.part) << c.count;
    }
    // The s suffix keeps the literal's full length; without it the text would stop at the zero
    // byte and be just "a".
    EXPECT_EQ(left_part("a\0b"s, 3), "a\0b"s);
}

TEST(ByteString, ToUpperChangesOnlyTheLettersAToZ)
{
    // 0x81 ü, 0x82 é, 0xA4 ñ and 0xE1 ß are letters of the code page; 0xE1 and 0xC1 have bit 5 set.
    const ByteString text = "az{`@AZ09 \x81\x82\xA4\xE1\xC1"s;
    // The brace follows z and the backquote precedes a, so a letter range one code too wide at
    // either end would change them.
    EXPECT_EQ(to_upper(text), "AZ{`@AZ09 \x81\x82\xA4\xE1\xC1"s);
    EXPECT_EQ(to_upper("s"), "S");
    EXPECT_EQ(to_upper(""), "");
}

TEST(ByteString, TrimLeftRemovesOnlyLeadingSpaces)
{
    struct Case {
        ByteString text;
        ByteString trimmed;
    };
    const Case cases[] = {
        {"  x y ", "x y "},
        {"   ", ""},
        {"", ""},
        {" \tx", "\tx"},
        {"\xFFx", "\xFFx"}, // byte 255 is blank on screen but not a space
        {" \0x"s, "\0x"s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_left(c.text), c.trimmed) << '"' << c.text << '"';
    }
}

TEST(ByteString, TextEqualComparesLengthAndEveryByte)
{
    struct Case {
        ByteString a;
        ByteString b;
        std::int32_t result;
    };
    // Equal texts give -1 and unequal ones 0. The pair ending in b and c differs only after a zero
    // byte, so a comparison that stopped there would call it equal.
    const Case cases[] = {
        {"S", "S", -1},
        {"", "", -1},
        {"s", "S", 0},
        {"a", "a ", 0},
        {"a\0b"s, "a\0c"s, 0},
        {"a\0b"s, "a\0b"s, -1},
        {"a"s, "a\0"s, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_equal(c.a, c.b), c.result) << '"' << c.a << "\" \"" << c.b << '"';
    }
}

class RaisingByteString : public ::testing::Test {
protected:
    TestPlatform platform;
    // Made from platform, so it must stay declared below it: members are built in this order and
    // destroyed in reverse.
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
};

TEST_F(RaisingByteString, CharStringGivesOneByteForCodesUpTo255)
{
    EXPECT_EQ(char_string(*runtime, 0), "\0"s);
    EXPECT_EQ(char_string(*runtime, 13), "\r");
    EXPECT_EQ(char_string(*runtime, 167), "\xA7");
    EXPECT_EQ(char_string(*runtime, 255), "\xFF");
    EXPECT_EQ(runtime->errors.pending_error, 0);
}

TEST_F(RaisingByteString, CharStringOutsideTheByteRangeRaisesFive)
{
    // Cut down to one byte, these codes would pass as 255, 0 and 65 (65601 - 65536), so the range
    // check has to see the full number.
    for (const std::int64_t code : {-1LL, 256LL, 65601LL}) {
        // The first pending error holds, so a 5 left by the previous code would hide a missing
        // raise.
        runtime->errors.pending_error = 0;
        runtime->events.pending_event = 0;
        EXPECT_EQ(char_string(*runtime, code), "") << code;
        EXPECT_EQ(runtime->errors.pending_error, 5) << code;
        EXPECT_EQ(runtime->events.pending_event, 1) << code;
    }
}

TEST_F(RaisingByteString, FirstCodeIsTheUnsignedValueOfTheFirstByte)
{
    EXPECT_EQ(first_code(*runtime, "8"), 56);
    // Read as a signed char this byte would be 233 - 256 = -23.
    EXPECT_EQ(first_code(*runtime, "\xE9x"), 233);
    EXPECT_EQ(first_code(*runtime, "\xFF"), 255);
    EXPECT_EQ(first_code(*runtime, "\0"s), 0);
    EXPECT_EQ(runtime->errors.pending_error, 0);
}

TEST_F(RaisingByteString, FirstCodeOfAnEmptyTextRaisesFive)
{
    EXPECT_EQ(first_code(*runtime, ""), 0);
    EXPECT_EQ(runtime->errors.pending_error, 5);
    EXPECT_EQ(runtime->events.pending_event, 1);
}

TEST_F(RaisingByteString, AnEarlierErrorOfTheStepWins)
{
    raise_error(*runtime, 9);
    // Either call would raise 5 on its own; both still return their fallback values while 9 stays
    // pending.
    EXPECT_EQ(char_string(*runtime, 300), "");
    EXPECT_EQ(first_code(*runtime, ""), 0);
    EXPECT_EQ(runtime->errors.pending_error, 9);
    // The pure operations still compute while an error is pending.
    EXPECT_EQ(char_string(*runtime, 65), "A");
    EXPECT_EQ(first_code(*runtime, "A"), 65);
}

} // namespace
