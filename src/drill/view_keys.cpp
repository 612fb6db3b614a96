// The keys of a magnified view that is seen in several views: ← and → move
// it along the scales, every other key goes on as wait_chars(1) would.

#include "drill/drill.h"
#include "drill/steps.h"
#include "input/key_input.h"
#include "screen/graphics.h"

bool take_key_or_move_view(DrillRuntime& runtime, std::int32_t line, const std::function<void()>& redraw)
{
    DrillState& d = runtime.drill;
    // The arrows' two bytes must be told apart, which wait_chars's one byte cannot.
    ByteString key;
    while (key.empty()) {
        poll_key(runtime, line, key, KeyWait::key_only);
    }
    const ByteString left { '\0', 'K' };
    const ByteString right { '\0', 'M' };
    if (key != left && key != right) {
        step(runtime, line, [&] { d.last_key = key.substr(0, 1); });
        return false;
    }
    // An arrow towards an end already in view does nothing.
    const float views = static_cast<float>(d.caliper.views);
    if ((key == left && d.view == 0) || (key == right && d.view == views - 1)) {
        return true;
    }
    step(runtime, line, [&] { d.view = d.view + (key == left ? -1.0F : 1.0F); });
    // Everything between the header and the answer's row.
    step(runtime, line, [&] {
        draw_line(runtime, 0, 14, 639, as_integer(14 * (d.label_row + 12)) - 1, 0, filled_box, 0,
            first_point_given | line_color_given);
    });
    redraw();
    return true;
}

void wait_on_the_view(DrillRuntime& runtime, std::int32_t line, const std::function<void()>& redraw)
{
    DrillState& d = runtime.drill;
    if (d.caliper.views > 1) {
        while (take_key_or_move_view(runtime, line, redraw)) { }
    } else {
        step(runtime, line, [&] { d.last_key = wait_chars(runtime, 1); });
    }
}
