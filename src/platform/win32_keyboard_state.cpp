/*
 * Builds the snapshot from two sources: GetAsyncKeyState for the keys down at the moment of the
 * call, and GetKeyState for the lock toggles as of the messages this thread has taken from its
 * queue.
 */
#include "platform/win32_keyboard_state.h"

#include <windows.h>

namespace {

bool physically_down(int key)
{
    // Only the top bit means down now; the low bit is masked off.
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

} // namespace

LockToggles win32_lock_toggles()
{
    // The low bit is the toggle; the high bit would tell that the key is held.
    return LockToggles { (GetKeyState(VK_CAPITAL) & 1) != 0, (GetKeyState(VK_NUMLOCK) & 1) != 0 };
}

std::optional<KeyboardSnapshot> Win32KeyboardState::keyboard_snapshot()
{
    KeyboardSnapshot snapshot;
    snapshot.scroll_lock_down = physically_down(VK_SCROLL);
    snapshot.left_shift_down = physically_down(VK_LSHIFT);
    snapshot.right_shift_down = physically_down(VK_RSHIFT);
    snapshot.left_ctrl_down = physically_down(VK_LCONTROL);
    snapshot.right_ctrl_down = physically_down(VK_RCONTROL);
    snapshot.left_alt_down = physically_down(VK_LMENU);
    snapshot.right_alt_down = physically_down(VK_RMENU);
    snapshot.toggles = win32_lock_toggles();
    return snapshot;
}
