#pragma once
// The program's break keys, one rule for its window and for every message
// box: Break itself (what Windows makes of Ctrl with Pause), and Pause or
// Scroll Lock held with Ctrl. Each system's layer says which key of the
// pause block it saw; the rule says whether the program is to end.

enum class PauseBlockKey { other, pause, scroll_lock, break_key };

[[nodiscard]] constexpr bool is_break_press(PauseBlockKey key, bool ctrl)
{
    return key == PauseBlockKey::break_key
        || (ctrl && (key == PauseBlockKey::pause || key == PauseBlockKey::scroll_lock));
}
