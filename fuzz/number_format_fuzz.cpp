// Feeds the drill's number formats with arbitrary bit patterns and text.
//
// The first four bytes of an input are the bits of a float (little-endian),
// given to format_number, which every number the drill prints goes through:
// print_number and the printed report append one space, the caliper's labels
// take it without the leading one. The text must have the printed form's
// shape and length, and read back as a number it must be the value rounded
// to seven significant digits. Infinities and NaNs print as their C names
// (INF, NAN) after the sign character, NaN's sign bit included.
//
// The bytes after the first four are a text for parse_number, the reader of
// the student's answer: it must never give NaN, and a plain decimal number
// must read as the C library's correctly rounded conversion reads it.

#include "screen/byte_string.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

namespace {

// Sign, one digit, point, six digits, "E", exponent sign and the two
// exponent digits that every finite float needs.
constexpr std::size_t longest_scientific = 13;
// Sign and seven digits with a point among or before them.
constexpr std::size_t longest_fixed = 9;
constexpr int significant_digits = 7;

[[noreturn]] void fail(const char* what, float x, const ByteString& text)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    std::fprintf(stderr, "number_format_fuzz: %s: value %.9g (bits %08x) gives \"%s\"\n", what, static_cast<double>(x),
        bits, text.c_str());
    std::abort();
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of a printed number: where its first significant digit stands
// (the power of ten), how many significant digits it has, and whether it is
// in the scientific form.
struct PrintedDigits {
    bool scientific = false;
    int exponent = 0;
    int significant = 0;
};

// Checks the body after the sign character and reads its digits. The fixed
// form is an integer without leading zeros, or digits, a point and digits
// without a trailing zero, with no zero before the point when below 1. The
// scientific form is one digit other than 0, optionally a point and up to
// six more digits without a trailing zero, then E, a sign and two digits.
bool read_printed_digits(const std::string& body, PrintedDigits& digits)
{
    const std::size_t e = body.find('E');
    digits.scientific = e != std::string::npos;
    const std::string mantissa = body.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const std::string whole = mantissa.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : mantissa.substr(point + 1);
    for (const std::string* part : { &whole, &fraction }) {
        for (const char c : *part) {
            if (!is_digit(c)) {
                return false;
            }
        }
    }
    if (point != std::string::npos && (fraction.empty() || fraction.back() == '0')) {
        return false;
    }
    if (digits.scientific) {
        const std::string exponent = body.substr(e + 1);
        if (whole.size() != 1 || whole[0] == '0' || fraction.size() > 6 || exponent.size() != 3
            || (exponent[0] != '+' && exponent[0] != '-') || !is_digit(exponent[1]) || !is_digit(exponent[2])) {
            return false;
        }
        digits.exponent = std::atoi(exponent.c_str());
        digits.significant = 1 + static_cast<int>(fraction.size());
        return true;
    }
    if (whole.empty() ? fraction.empty() : (whole[0] == '0' && whole != "0")) {
        return false;
    }
    if (whole == "0" && point != std::string::npos) {
        return false;
    }
    const std::string all = whole + fraction;
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        digits.exponent = 0;
        digits.significant = 0;
        return true;
    }
    const std::size_t last = all.find_last_not_of('0');
    digits.exponent = static_cast<int>(whole.size()) - 1 - static_cast<int>(first);
    digits.significant = static_cast<int>(last - first) + 1;
    return true;
}

void check_not_finite(float x, const ByteString& text)
{
    const char* name = std::isnan(x) ? "NAN" : "INF";
    if (text.size() != 4 || text[0] != (std::signbit(x) ? '-' : ' ') || text.substr(1) != name) {
        fail("not the C name of the value with its sign", x, text);
    }
}

void check_finite(float x, const ByteString& text)
{
    if (text.size() < 2 || text.size() > longest_scientific) {
        fail("length outside 2..13", x, text);
    }
    if (text[0] != (x < 0 ? '-' : ' ')) {
        fail("the first character is not the sign of the value", x, text);
    }
    PrintedDigits digits;
    if (!read_printed_digits(text.substr(1), digits)) {
        fail("not the fixed or scientific form", x, text);
    }
    if (digits.significant > significant_digits) {
        fail("more than seven significant digits", x, text);
    }
    if (!digits.scientific && text.size() > longest_fixed) {
        fail("fixed form longer than 9", x, text);
    }
    // Only zero has no significant digit; the rounding bound below would let tiny values pass as 0.
    if (digits.significant == 0) {
        if (x != 0) {
            fail("a value other than zero printed as 0", x, text);
        }
    } else {
        const bool fits_fixed = digits.exponent <= 6 && digits.exponent - digits.significant >= -8;
        if (digits.scientific == fits_fixed) {
            fail(
                fits_fixed ? "scientific form for a value the fixed form holds" : "fixed form past its reach", x, text);
        }
    }
    // The text is the value rounded to seven significant digits: it lies
    // within half a unit of the seventh digit of the value. A rounding up to
    // the next power of ten is within half a unit of the value's own seventh
    // digit, and so within the text's as well.
    const long double back = std::strtold(text.c_str(), nullptr);
    const long double exact = x;
    const long double half_unit = 0.5L * std::pow(10.0L, digits.exponent - (significant_digits - 1));
    const long double slack = std::fabs(exact) * 1e-15L + 1e-60L;
    if (std::fabs(back - exact) > half_unit + slack) {
        fail("not the value rounded to seven significant digits", x, text);
    }
    // The drill reads a typed answer with parse_number; its own printed numbers must read the same.
    if (parse_number(text) != back) {
        fail("parse_number reads the printed number otherwise than strtold", x, text);
    }
}

// A number strtold reads whole and parse_number reads the same way: a sign,
// digits with at most one point (at least one digit), and an optional
// exponent of E or e, a sign and one to eighteen digits.
bool is_plain_decimal(const ByteString& text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    int mantissa_digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (is_digit(text[i])) {
            ++mantissa_digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (mantissa_digits == 0) {
        return false;
    }
    if (i == text.size()) {
        return true;
    }
    if (text[i] != 'E' && text[i] != 'e') {
        return false;
    }
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    const std::size_t exponent_digits = text.size() - i;
    if (exponent_digits == 0 || exponent_digits > 18) {
        return false;
    }
    for (; i < text.size(); ++i) {
        if (!is_digit(text[i])) {
            return false;
        }
    }
    return true;
}

void check_parse(const ByteString& text)
{
    const long double value = parse_number(text);
    if (std::isnan(value)) {
        std::fprintf(stderr, "number_format_fuzz: parse_number(\"%s\") is NaN\n", text.c_str());
        std::abort();
    }
    if (is_plain_decimal(text)) {
        const long double expected = std::strtold(text.c_str(), nullptr);
        if (value != expected) {
            std::fprintf(stderr, "number_format_fuzz: parse_number(\"%s\") is %.21Lg, strtold reads %.21Lg\n",
                text.c_str(), value, expected);
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    if (input.size() < sizeof(float)) {
        return -1;
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < sizeof bits; ++i) {
        bits |= std::uint32_t { input[i] } << (8 * i);
    }
    float x = 0;
    std::memcpy(&x, &bits, sizeof x);
    const ByteString text = format_number(x);
    if (std::isfinite(x)) {
        check_finite(x, text);
    } else {
        check_not_finite(x, text);
    }
    const auto rest = input.subspan(sizeof(float));
    check_parse(ByteString(rest.begin(), rest.end()));
    return 0;
}
