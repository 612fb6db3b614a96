#pragma once
// The kinds of mistake a wrong answer can show, each a rule on what the
// student typed, the right measure, the vernier's whole millimetres, its
// coinciding line and the zero error; the first rule of the table that the
// answer fits names it.

#include "drill/caliper.h"

#include <optional>
#include <string_view>

enum class ErrorKind {
    main_scale_off_by_one,
    zero_error_ignored,
    zero_error_added,
    centimetres,
    numbered_mark,
    wrong_least_count,
    zero_tick_counted,
};

struct AnswerFacts {
    double typed = 0;
    double right = 0;
    // Where the vernier stands: the main-scale millimetre left of its zero
    // and the line on a main-scale line (the reading is whole + line × least
    // count, the right measure the reading less the zero error).
    double whole_mm = 0;
    int line = 0;
    double zero_error = 0;
};

[[nodiscard]] std::optional<ErrorKind> kind_of_error(const Caliper& caliper, const AnswerFacts& facts);

// One sentence, in the drill's Italian, that names the mistake.
[[nodiscard]] std::string_view sentence_of(ErrorKind kind);
