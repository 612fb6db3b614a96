#pragma once
// Where the drill takes the student's name, for a host whose text comes in
// whole words (a paste, a phone keyboard's word): the host gives the drill
// the letters of such a word only while the name field takes them, so that
// none of them answers the questions that follow it.

#include <atomic>
#include <cstdint>

struct Runtime;

struct NameFieldWatch {
    // The numbered line of the drill's last step; written on the drill's
    // thread, read by the host's.
    std::atomic<std::int32_t> last_line { 0 };
};

// Records the line of every step of the drill, besides what the step
// observer already did.
void watch_name_field(Runtime& runtime, NameFieldWatch& watch);

// The letters the name field still takes: 0 unless the drill waits for a
// key of the name. Read while the drill rests.
[[nodiscard]] int name_field_room(const Runtime& runtime, const NameFieldWatch& watch);
