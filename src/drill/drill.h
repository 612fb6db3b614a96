#pragma once
// The caliper drill: its main routine and the screens it is made of. All of
// it runs on the drill thread.

#include <cstddef>
#include <cstdint>
#include <functional>

struct DrillRuntime;

// The name field: the line whose key wait takes each letter of the name,
// and the most letters it holds (the 21st ends it as Enter does).
inline constexpr std::int32_t name_key_line = 145;
inline constexpr std::size_t name_field_letters = 21;

// The drill's main routine. Entered once at start-up, it never returns by
// itself; entered again by dispatch_events with a trap or error entry set,
// it runs the exit question or the error handler and returns.
void drill_main(DrillRuntime& runtime);

// Makes drill_main the routine that dispatch_events enters.
void install_drill(DrillRuntime& runtime);

// The screens, in the order the drill shows them.
void opening_animation(DrillRuntime& runtime);
void title_name_and_count_screens(DrillRuntime& runtime);
void one_reading(DrillRuntime& runtime);
void statistics_and_report(DrillRuntime& runtime);

// The five-second pause of a reading, called with its return point (1 or 2).
void timed_pause(DrillRuntime& runtime, unsigned return_point);

// The caliper: the overview is drawn in two halves so that a reading can
// make its random draw between them.
void draw_overview_frame(DrillRuntime& runtime, float scale_shift);
void draw_overview_jaw(DrillRuntime& runtime, bool opened);
void draw_magnified_view(DrillRuntime& runtime);
// With a zero error: the closed caliper magnified from the top of a clear
// screen, its vernier's zero standing off the main scale's by the error,
// with the lines that tell its sign; and the reading's magnified view with
// the rule of the zero error over it (without one, the magnified view).
void draw_closed_zero_error_view(DrillRuntime& runtime);
void draw_reading_view(DrillRuntime& runtime);

// A key in a magnified view of a caliper seen in several views: ← and →
// move the view, clear it and call `redraw` (towards an end already in view
// they do nothing), giving true; any other key goes into last_key as
// wait_chars(1) would take it, giving false.
bool take_key_or_move_view(DrillRuntime& runtime, std::int32_t line, const std::function<void()>& redraw);
// Waits for a key that is not a move of the view.
void wait_on_the_view(DrillRuntime& runtime, std::int32_t line, const std::function<void()>& redraw);

// After a wrong answer: the reading shown and spelled out, and what kind
// of mistake the answer looks like.
void explain_reading(DrillRuntime& runtime);

// F1's handler and the drill's error handler.
void exit_question(DrillRuntime& runtime);
void drill_error_handler(DrillRuntime& runtime);
