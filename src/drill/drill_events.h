#pragma once
// What the drill tells whoever hosts it, as it happens: the page passes it
// on to a learning platform. Nothing in the drill waits for, or depends on,
// what the host does with it; the desktop hears nothing.

#include <string_view>

enum class DrillEventKind {
    // The name form is empty and waits for the first letter.
    name_asked,
    // A reading's closed caliper is about to be shown.
    reading_started,
    // The verdict on an answer: the answer as typed, the right measure.
    verdict,
    // The statistics of a round are on the screen, for the student named.
    round_ended,
};

struct DrillEvent {
    DrillEventKind kind = DrillEventKind::name_asked;
    std::string_view typed;
    std::string_view right_measure;
    // In the screen's code page, as the drill shows it.
    std::string_view student_name;
    bool right = false;
    int right_count = 0;
    int wrong_count = 0;
};

[[nodiscard]] inline DrillEvent drill_event(DrillEventKind kind)
{
    DrillEvent event;
    event.kind = kind;
    return event;
}

[[nodiscard]] inline DrillEvent verdict_event(std::string_view typed, std::string_view right_measure, bool right)
{
    DrillEvent event = drill_event(DrillEventKind::verdict);
    event.typed = typed;
    event.right_measure = right_measure;
    event.right = right;
    return event;
}

[[nodiscard]] inline DrillEvent round_ended_event(std::string_view student_name, int right_count, int wrong_count)
{
    DrillEvent event = drill_event(DrillEventKind::round_ended);
    event.student_name = student_name;
    event.right_count = right_count;
    event.wrong_count = wrong_count;
    return event;
}
