/*
 * Finds the mistake a wrong answer looks like by working out the value each mistake would have
 * produced and comparing it with the typed one. The rules are tried in table order and the first
 * that fits is returned, or nothing when none does. The same table supplies the sentence for a
 * kind, so a new kind needs a row there and a case in the test.
 */
#include "drill/error_kinds.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace {

// The least counts a student may take instead of the caliper's.
constexpr std::array<double, 4> other_least_counts { 0.1, 0.05, 0.02, 0.01 };

struct Rule {
    ErrorKind kind;
    const char* sentence;
};

// Order decides between rules that meet: with a zero error of plus one least count, ignoring it
// and counting the zero tick give the same value, and the earlier row names the mistake.
constexpr std::array<Rule, 7> rules { {
    { ErrorKind::main_scale_off_by_one, "MILLIMETRI SBAGLIATI DI UNO: PRENDI LA TACCA SUBITO A SINISTRA DELLO ZERO." },
    { ErrorKind::zero_error_ignored, "NON HAI TOLTO L'ERRORE DI ZERO DALLA LETTURA." },
    { ErrorKind::zero_error_added, "HAI SOMMATO L'ERRORE DI ZERO INVECE DI SOTTRARLO." },
    { ErrorKind::centimetres, "HAI SCRITTO CENTIMETRI INVECE DI MILLIMETRI." },
    { ErrorKind::numbered_mark, "HAI PRESO IL NUMERO DEL NONIO PER DECIMI O CENTESIMI: CONTA LE SUE DIVISIONI." },
    { ErrorKind::wrong_least_count, "HAI MOLTIPLICATO LE DIVISIONI PER UN VALORE CHE NON E' QUELLO DEL NONIO." },
    { ErrorKind::zero_tick_counted, "HAI CONTATO LA TACCA DELLO ZERO DEL NONIO COME UNA DIVISIONE." },
} };

bool fits(ErrorKind kind, const Caliper& caliper, const AnswerFacts& f)
{
    // Closer than the verdict's tolerance, and not by a hair's breadth at
    // it: an answer exactly that far from a rule's value (7.2 from 7.15 on
    // the 1/10 mm vernier) is not taken for it, whichever way the binary
    // sums round.
    const double tolerance = static_cast<double>(caliper.tolerance) - 1e-6;
    const double least_count = static_cast<double>(caliper.least_count);
    const auto near = [&](double value) {
        return std::fabs(f.typed - value) < tolerance && std::fabs(f.right - value) >= tolerance;
    };
    const auto any_near = [&](std::initializer_list<double> values) {
        for (const double value : values) {
            if (near(value)) {
                return true;
            }
        }
        return false;
    };
    switch (kind) {
    case ErrorKind::main_scale_off_by_one:
        return any_near({ f.right - 1, f.right + 1 });
    case ErrorKind::zero_error_ignored:
        // The right measure already has the error taken off: reading 12.3 with error 0.2 gives
        // 12.1, so forgetting the error gives 12.3 and adding it gives 12.5.
        return f.zero_error != 0 && near(f.right + f.zero_error);
    case ErrorKind::zero_error_added:
        return f.zero_error != 0 && near(f.right + 2 * f.zero_error);
    case ErrorKind::centimetres:
        return near(f.right / 10);
    case ErrorKind::numbered_mark: {
        // The numbers at or beside the coinciding line, read as tenths or hundredths.
        const double every = static_cast<double>(caliper.numbered_every);
        for (const double number : { std::floor(f.line / every), std::ceil(f.line / every) }) {
            if (any_near({ f.whole_mm + number / 10 - f.zero_error, f.whole_mm + number / 100 - f.zero_error })) {
                return true;
            }
        }
        return false;
    }
    case ErrorKind::wrong_least_count:
        for (const double other : other_least_counts) {
            if (std::fabs(other - least_count) > 1e-9 && near(f.whole_mm + f.line * other - f.zero_error)) {
                return true;
            }
        }
        return false;
    case ErrorKind::zero_tick_counted:
        return near(f.right + least_count);
    }
    return false;
}

} // namespace

std::optional<ErrorKind> kind_of_error(const Caliper& caliper, const AnswerFacts& facts)
{
    for (const Rule& rule : rules) {
        if (fits(rule.kind, caliper, facts)) {
            return rule.kind;
        }
    }
    return std::nullopt;
}

std::string_view sentence_of(ErrorKind kind)
{
    for (const Rule& rule : rules) {
        if (rule.kind == kind) {
            return rule.sentence;
        }
    }
    return {};
}
