#pragma once
// Internal consistency alerts of the display path: a modal box captioned
// "Alert" with one OK button and no owner window.

#include <string_view>

struct Runtime;

// Returns when the user presses OK (or at once when no box can be shown).
void show_alert(Runtime& runtime, std::string_view text);
