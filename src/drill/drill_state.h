#pragma once
// The drill's own variables. Every number is a 32-bit float starting at 0;
// texts are byte strings starting empty. Drill thread only: the exit
// question and the error handler run as nested calls on the same thread and
// share all of it.

#include "drill/caliper.h"
#include "screen/byte_string.h"

#include <array>
#include <cstdint>

inline constexpr int drill_list_size = 101;
using DrillList = std::array<ByteString, drill_list_size>;

struct DrillState {
    // The caliper of the readings, whether each has a zero error and
    // whether a wrong answer is explained, set before the drill starts.
    Caliper caliper;
    bool zero_error = false;
    bool explain = false;
    // The magnified view shown of a caliper seen in several (0 the first).
    float view = 0;
    // What the screen shows, named for whoever cannot see it (the page's
    // canvas), in the drill's Italian; set as each screen begins, read by the
    // display between the drill's steps. No step of the drill reads it.
    const char* view_name = "";
    float screen_mode = 0;
    float object_colour = 0;
    float outline_colour = 0;
    float scale_top = 0;
    float label_row = 0;
    float form_row = 0;
    float form_col = 0;
    ByteString blank_field;
    float readings_total = 0;
    float choice = 0;
    float prev_choice = 0;
    float zoom_angle = 0;
    float zoom_width = 0;
    float zoom_height = 0;
    float frame_count = 0;
    float draw_page = 0;
    float show_page = 0;
    float wait_start = 0;
    float origin_x = 0;
    float origin_y = 0;
    float tick = 0;
    float opening_px = 0;
    float lens_x = 0;
    float lens_y = 0;
    float vernier_x = 0;
    float vernier_y = 0;
    ByteString intro_key;
    float wrong_count = 0;
    float right_count = 0;
    ByteString last_key;
    ByteString typed_text;
    ByteString reply_key;
    ByteString student_name;
    float label_shift = 0;
    float reading = 0;
    float units = 0;
    float tens = 0;
    float fraction = 0;
    float loop_index = 0;
    float units_px = 0;
    ByteString label_text;
    float label_base = 0;
    float zero_x = 0;
    ByteString right_text;
    float answer_value = 0;
    float list_lines = 0;
    DrillList wrong_answers;
    DrillList right_measures;
    DrillList right_answers;
    // The reading each answer belongs to, so that the statistics pair every
    // answer with its own measure (entry i of an answer list → reading number).
    std::array<float, drill_list_size> right_answer_reading{};
    std::array<float, drill_list_size> wrong_answer_reading{};
};
