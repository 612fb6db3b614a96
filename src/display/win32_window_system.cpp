// The program on Windows: Windows' message boxes and printing service (from
// the print spooler's thread), and
// the toolkit's window procedure taken over for what the toolkit does not
// do for us: Pause and Break become key codes before it sees them, Ctrl with
// Scroll Lock ends the program, the lock toggles are followed from the
// window's own key messages, and a close request only sets the flag. The
// window thread sleeps in MsgWaitForMultipleObjectsEx until a message or the
// event that frame production sets wakes it.

#include "display/window_system.h"

#include "display/main_loop.h"
#include "input/keyboard.h"
#include "platform/print_spooler.h"
#include "platform/results_writer.h"
#include "platform/system_clock.h"
#include "platform/system_process.h"
#include "platform/win32_keyboard_state.h"
#include "platform/win32_message_box.h"
#include "platform/win32_printer.h"
#include "runtime.h"

#include <windows.h>

class WindowSystem {
public:
    SystemClock clock;
    Win32MessageBoxes message_boxes;
    Win32Printer windows_printer;
    PrintSpooler printer { windows_printer };
    ResultsWriter results { system_results_files(), report_on_standard_error };
    SystemProcess process { printer, &results };
    Win32KeyboardState keyboard;
    Runtime* runtime = nullptr;
    // The toolkit's own window procedure, which gets every other message,
    // through CallWindowProcW whichever character set it takes.
    WNDPROC toolkit_procedure = nullptr;
    // Set by frame production (main-loop thread) when a frame is ready.
    HANDLE frame_ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

namespace {

const wchar_t* const window_system_property = L"calibro.window-system";

LRESULT pass_to_toolkit(WindowSystem& system, HWND window, UINT message, WPARAM w, LPARAM l)
{
    return CallWindowProcW(system.toolkit_procedure, window, message, w, l);
}

bool ctrl_held()
{
    return GetKeyState(VK_CONTROL) < 0;
}

// Pause, Break and Scroll Lock, which the toolkit does not report; true when
// the message was one of them and has been taken.
bool take_key_the_toolkit_misses(Runtime& runtime, WPARAM key, bool pressed)
{
    switch (key) {
    case VK_PAUSE:
        take_pause_or_scroll_lock(runtime, false, ctrl_held(), pressed);
        return true;
    case VK_CANCEL: // what Windows makes of Ctrl with Pause
        take_pause_or_scroll_lock(runtime, false, true, pressed);
        return true;
    case VK_SCROLL:
        take_pause_or_scroll_lock(runtime, true, ctrl_held(), pressed);
        return true;
    default:
        return false;
    }
}

// The characters that TranslateMessage has just posted for a key down,
// taken in UTF-16 before the toolkit's loop could take them with the ANSI
// functions, which turn them into bytes of that code page ('?' for a letter
// it lacks). They come back through the window procedure.
void take_characters_of_the_key(HWND window)
{
    MSG character;
    while (PeekMessageW(&character, window, WM_CHAR, WM_DEADCHAR, PM_REMOVE)
        || PeekMessageW(&character, window, WM_SYSCHAR, WM_SYSDEADCHAR, PM_REMOVE)) {
        DispatchMessageW(&character);
    }
}

LRESULT CALLBACK program_window_procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    auto& system = *static_cast<WindowSystem*>(GetPropW(window, window_system_property));
    Runtime& runtime = *system.runtime;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const bool pressed = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        if (take_key_the_toolkit_misses(runtime, w, pressed)) {
            return 0;
        }
        const LRESULT result = pass_to_toolkit(system, window, message, w, l);
        if (pressed) {
            take_characters_of_the_key(window);
        }
        if (w == VK_CAPITAL || w == VK_NUMLOCK) {
            update_lock_keys(runtime, win32_lock_toggles());
        }
        return result;
    }
    case WM_CHAR:
    case WM_SYSCHAR:
        // The toolkit would narrow the character to a byte of the ANSI code
        // page, which lacks many letters; the wide character is the letter.
        if (w >= 0x80) {
            // Modifiers only turn control codes back into letters.
            if (const auto code = key_code_of_typed_character(static_cast<char32_t>(w), 0)) {
                key_down(runtime, *code);
            }
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // The toggles may have changed while another window had the keyboard.
        update_lock_keys(runtime, win32_lock_toggles());
        break;
    case WM_SYSCOMMAND:
        // A lone Alt or F10 would open the window menu, which takes the next
        // keys away from the drill.
        if ((w & 0xFFF0) == SC_KEYMENU) {
            return 0;
        }
        break;
    case WM_CLOSE:
        // The close box, the window menu and Alt+F4: the program ends
        // through its shutdown, and the window stays until the process ends.
        request_close(runtime);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Logoff or shutdown: Windows ends the process soon after this
        // returns, so it returns only once the shutdown has printed a pending
        // page and ended the process itself.
        if (w != FALSE) {
            request_close(runtime);
            for (;;) {
                Sleep(INFINITE);
            }
        }
        return 0;
    default:
        break;
    }
    return pass_to_toolkit(system, window, message, w, l);
}

} // namespace

WindowSystem& open_window_system(Runtime& runtime)
{
    // Lives until the process ends, which happens without returning; the
    // heap keeps it away from static destructors.
    auto& system = *new WindowSystem;
    system.runtime = &runtime;
    runtime.platform = { &system.message_boxes, &system.clock, &system.printer, &system.process };
    runtime.platform.results = &system.results;
    system.message_boxes.set_break_handler([&runtime] { request_program_end(runtime); });
    // Frame production reads the hook without a lock, so it is set here,
    // before the program's threads start, and never again.
    runtime.wake_window = [&system] { SetEvent(system.frame_ready); };
    return system;
}

std::optional<KeyboardSnapshot> keyboard_at_start(WindowSystem& system)
{
    return system.keyboard.keyboard_snapshot();
}

void attach_window_system(WindowSystem& system, ProgramWindow&)
{
    const HWND window = WindowFromDC(wglGetCurrentDC());
    system.message_boxes.set_owner_window(window);
    if (window != nullptr) {
        SetPropW(window, window_system_property, &system);
        // Ours takes the messages in UTF-16 even where the toolkit's takes
        // them in the ANSI code page.
        system.toolkit_procedure = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(program_window_procedure)));
    }
}

char32_t unicode_of_toolkit_character(unsigned char c)
{
    // The toolkit's byte is of the ANSI code page: a key's release. The
    // characters above ASCII of a press reach the window procedure instead.
    const char byte = static_cast<char>(c);
    wchar_t wide = 0;
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1) != 1) {
        return U'\uFFFD';
    }
    return wide;
}

bool window_events_waiting(WindowSystem&)
{
    // The sleep below wakes at once for messages already in the queue.
    return false;
}

bool sleep_until_event_or_frame(WindowSystem& system)
{
    return MsgWaitForMultipleObjectsEx(1, &system.frame_ready, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE)
        == WAIT_OBJECT_0;
}

void detach_window_system(WindowSystem& system)
{
    system.message_boxes.set_owner_window(nullptr);
}
