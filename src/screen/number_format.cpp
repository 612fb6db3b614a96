// The printed form of the drill's single-precision numbers and the reading
// of a number from text. Both go through decimal text and the C library's
// conversions, which are correctly rounded on glibc: a float is printed from
// its exact value with 7 significant digits, and read text becomes the
// nearest extended-precision value.

#include "screen/byte_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// x rounded to 7 significant digits: the digits without trailing zeros and
// the decimal exponent of the first one.
struct DecimalForm {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

DecimalForm decimal_form(float x)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "% .6E", static_cast<double>(x));
    // buffer is "sd.ddddddE±ee": sign, one digit, point, six digits, exponent.
    DecimalForm form;
    form.negative = buffer[0] == '-';
    form.digits.push_back(buffer[1]);
    form.digits.append(buffer + 3, 6);
    form.exponent = static_cast<int>(std::strtol(buffer + 10, nullptr, 10));
    const std::size_t last = form.digits.find_last_not_of('0');
    form.digits.resize(last == std::string::npos ? 0 : last + 1);
    return form;
}

std::string fixed_notation(const DecimalForm& form)
{
    const int count = static_cast<int>(form.digits.size());
    if (form.exponent < 0) {
        // Below 1 the zero before the point is left out: ".05", not "0.05".
        return "." + std::string(static_cast<std::size_t>(-form.exponent - 1), '0') + form.digits;
    }
    const int whole_count = form.exponent + 1;
    if (count <= whole_count) {
        return form.digits + std::string(static_cast<std::size_t>(whole_count - count), '0');
    }
    return form.digits.substr(0, static_cast<std::size_t>(whole_count)) + "."
        + form.digits.substr(static_cast<std::size_t>(whole_count));
}

std::string scientific_notation(const DecimalForm& form)
{
    std::string text(1, form.digits.front());
    if (form.digits.size() > 1) {
        text += "." + form.digits.substr(1);
    }
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", form.exponent < 0 ? '-' : '+', std::abs(form.exponent));
    return text + exponent;
}

} // namespace

ByteString format_number(float x)
{
    if (!std::isfinite(x)) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "% E", static_cast<double>(x));
        return buffer;
    }
    const DecimalForm form = decimal_form(x);
    if (form.digits.empty()) {
        return " 0";
    }
    const int count = static_cast<int>(form.digits.size());
    const bool fixed = form.exponent <= 6 && form.exponent - count >= -8;
    const std::string body = fixed ? fixed_notation(form) : scientific_notation(form);
    return (form.negative ? "-" : " ") + body;
}

namespace {

enum class ScanState { start, whole_part, fraction, exponent_letter, exponent_digits };

constexpr int max_exponent_digits = 18;
constexpr int max_integer_digits = 18;

struct ScannedNumber {
    bool negative = false;
    bool exponent_negative = false;
    std::string significant;
    int whole_digits = 0;
    // Fraction zeros before the first significant digit.
    int skipped_zeros = 0;
    std::int64_t exponent_value = 0;
    int exponent_digits = 0;
};

bool is_digit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// Reads the number at the start of text; returns false for the "&" forms,
// which give 0.
bool scan_number(const ByteString& text, ScannedNumber& number)
{
    ScanState state = ScanState::start;
    for (const char byte : text) {
        if (byte == ' ' || byte == '\t') {
            continue;
        }
        if (byte == '+' || byte == '-') {
            if (state == ScanState::start) {
                number.negative = byte == '-';
                state = ScanState::whole_part;
            } else if (state == ScanState::exponent_letter) {
                number.exponent_negative = byte == '-';
                state = ScanState::exponent_digits;
            } else {
                break;
            }
        } else if (byte == '.') {
            if (state != ScanState::start && state != ScanState::whole_part) {
                break;
            }
            state = ScanState::fraction;
        } else if (byte == 'E' || byte == 'e' || byte == 'D' || byte == 'd') {
            if (state != ScanState::start && state != ScanState::whole_part && state != ScanState::fraction) {
                break;
            }
            state = ScanState::exponent_letter;
        } else if (is_digit(byte)) {
            if (state == ScanState::start || state == ScanState::whole_part) {
                state = ScanState::whole_part;
                if (byte != '0' || !number.significant.empty()) {
                    number.significant.push_back(byte);
                    ++number.whole_digits;
                }
            } else if (state == ScanState::fraction) {
                if (byte == '0' && number.significant.empty()) {
                    ++number.skipped_zeros;
                } else {
                    number.significant.push_back(byte);
                }
            } else {
                state = ScanState::exponent_digits;
                if (byte == '0' && number.exponent_digits == 0) {
                    continue;
                }
                if (number.exponent_digits == max_exponent_digits) {
                    break;
                }
                number.exponent_value = number.exponent_value * 10 + (byte - '0');
                ++number.exponent_digits;
            }
        } else if (byte == '&' && state == ScanState::start) {
            return false;
        } else {
            break;
        }
    }
    return true;
}

} // namespace

long double parse_number(const ByteString& text)
{
    ScannedNumber number;
    if (!scan_number(text, number) || number.significant.empty()) {
        return 0.0L;
    }
    const int count = static_cast<int>(number.significant.size());
    if (number.exponent_value == 0 && count == number.whole_digits && count <= max_integer_digits) {
        const long long value = std::strtoll(number.significant.c_str(), nullptr, 10);
        return static_cast<long double>(number.negative ? -value : value);
    }
    // The value is d.ddd × 10^k. It is handed to strtold as the integer dddd
    // with the exponent k − (count − 1), the same value without a decimal
    // point, so the locale's point cannot get in the way.
    const std::int64_t exponent = number.exponent_negative ? -number.exponent_value : number.exponent_value;
    const std::int64_t k = exponent + number.whole_digits - number.skipped_zeros - 1;
    const std::string decimal
        = (number.negative ? "-" : "") + number.significant + "E" + std::to_string(k - (count - 1));
    return std::strtold(decimal.c_str(), nullptr);
}
