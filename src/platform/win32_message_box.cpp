/*
 * Runs MessageBoxW with two hooks on the calling thread, one to catch the box's window and one to
 * see its keys. The window is subclassed and listed in open_boxes_, so that withdraw_all_boxes can
 * reach it from another thread by posting a message. The mutex guards that list and withdrawn_,
 * which once set stays set. The hooks find their box through a thread-local pointer that is valid
 * only while show_message_box runs.
 */
#include "platform/win32_message_box.h"

#include "platform/break_keys.h"

#include "platform/win32_text.h"

#include <windows.h>

#include <algorithm>

namespace {

// Sent to an open box by withdraw_all_boxes: the box ends itself, on its own
// thread, with a result that is no button.
constexpr UINT withdraw_message = WM_APP + 0x43;
constexpr INT_PTR withdrawn_result = 0;
const wchar_t* const previous_procedure_property = L"calibro.previous-procedure";

// The box being opened on this thread, and where its hooks report.
struct OpeningBox {
    Win32MessageBoxes* boxes = nullptr;
    HHOOK creation_hook = nullptr;
    HHOOK key_hook = nullptr;
    HWND box = nullptr;
};
// A hook procedure receives no pointer of the caller's, so it finds its box here; one pointer per
// thread keeps boxes on different threads apart.
thread_local OpeningBox* opening = nullptr;

LRESULT CALLBACK box_procedure(HWND box, UINT message, WPARAM w, LPARAM l)
{
    const auto previous = reinterpret_cast<WNDPROC>(GetPropW(box, previous_procedure_property));
    if (message == withdraw_message) {
        EndDialog(box, withdrawn_result);
        return 0;
    }
    // The last message a window receives: the property goes here, but `previous` was read above
    // and can still take this message.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(box, previous_procedure_property);
    }
    return CallWindowProcW(previous, box, message, w, l);
}

// The box's window, as soon as it exists: it is remembered for withdrawing
// and taught the withdraw message.
LRESULT CALLBACK on_window_creation(int code, WPARAM w, LPARAM l)
{
    // Only the first activation counts. Subclassing again would store box_procedure as its own
    // predecessor, and the call to the previous procedure would recurse without end.
    if (code == HCBT_ACTIVATE && opening != nullptr && opening->box == nullptr) {
        const auto box = reinterpret_cast<HWND>(w);
        opening->box = box;
        // Stored before the procedure is replaced, because box_procedure looks it up from its
        // first message on.
        SetPropW(box, previous_procedure_property, reinterpret_cast<HANDLE>(GetWindowLongPtrW(box, GWLP_WNDPROC)));
        SetWindowLongPtrW(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(box_procedure));
        opening->boxes->box_opened(box);
    }
    return CallNextHookEx(nullptr, code, w, l);
}

bool ctrl_held()
{
    // The high bit of the result means the key is down, which makes the signed value negative.
    return GetKeyState(VK_CONTROL) < 0;
}

// Keys inside the box's modal loop, before the box's buttons see them.
LRESULT CALLBACK on_box_message(int code, WPARAM w, LPARAM l)
{
    if (code == MSGF_DIALOGBOX && opening != nullptr) {
        const MSG& message = *reinterpret_cast<const MSG*>(l);
        const bool key_down = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
        // With Ctrl held, the Pause key arrives as VK_CANCEL, so it is told apart from a plain
        // VK_PAUSE.
        const PauseBlockKey key = message.wParam == VK_CANCEL ? PauseBlockKey::break_key
            : message.wParam == VK_PAUSE                     ? PauseBlockKey::pause
            : message.wParam == VK_SCROLL                    ? PauseBlockKey::scroll_lock
                                                             : PauseBlockKey::other;
        if (key_down && is_break_press(key, ctrl_held())) {
            opening->boxes->break_key_pressed();
            // A nonzero return swallows the key, so the box does not act on it and stays open.
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

MessageBoxResult result_of(int pressed)
{
    switch (pressed) {
    case IDOK:
        return MessageBoxResult::ok;
    case IDYES:
        return MessageBoxResult::yes;
    case IDNO:
        return MessageBoxResult::no;
    default:
        // Takes in 0, which is both the withdrawn result and MessageBoxW's own failure.
        return MessageBoxResult::not_shown;
    }
}

} // namespace

MessageBoxResult Win32MessageBoxes::show_message_box(const MessageBoxRequest& request)
{
    {
        // The lock ends with this block: box_opened takes the same mutex on this thread while
        // MessageBoxW runs, and holding it would deadlock.
        std::lock_guard lock(mutex_);
        if (withdrawn_) {
            return MessageBoxResult::not_shown;
        }
    }
    UINT style = request.buttons == MessageBoxButtons::yes_no ? MB_YESNO : MB_OK;
    style |= request.modality == MessageBoxModality::system_modal ? MB_SYSTEMMODAL : MB_APPLMODAL;
    style |= MB_SETFOREGROUND;
    const HWND owner = request.owned_by_program_window ? static_cast<HWND>(owner_window_.load()) : nullptr;
    const std::wstring text = wide_of_cp437(request.text);
    const std::wstring caption = wide_of_utf8(request.caption);

    OpeningBox box { this };
    opening = &box;
    const DWORD thread = GetCurrentThreadId();
    // Both hooks are bound to this thread, so their procedures run where `opening` points to this
    // box.
    box.creation_hook = SetWindowsHookExW(WH_CBT, on_window_creation, nullptr, thread);
    box.key_hook = SetWindowsHookExW(WH_MSGFILTER, on_box_message, nullptr, thread);
    const int pressed = MessageBoxW(owner, text.c_str(), caption.c_str(), style);
    for (const HHOOK hook : { box.creation_hook, box.key_hook }) {
        // A hook that could not be installed is null, and the box is shown without it.
        if (hook != nullptr) {
            UnhookWindowsHookEx(hook);
        }
    }
    opening = nullptr;
    if (box.box != nullptr) {
        box_closed(box.box);
    }
    std::lock_guard lock(mutex_);
    // A box withdrawn while it was answered counts as unanswered too.
    return withdrawn_ ? MessageBoxResult::not_shown : result_of(pressed);
}

void Win32MessageBoxes::withdraw_all_boxes()
{
    std::lock_guard lock(mutex_);
    withdrawn_ = true;
    for (void* box : open_boxes_) {
        // Posted, not sent: sending would wait for the box's thread while the mutex is held, and
        // that thread may itself be waiting for it in box_opened.
        PostMessageW(static_cast<HWND>(box), withdraw_message, 0, 0);
    }
}

void Win32MessageBoxes::box_opened(void* box)
{
    std::lock_guard lock(mutex_);
    // Listing and the check below share one lock, so a withdrawal either finds the box in the list
    // or is seen here.
    open_boxes_.push_back(box);
    // Withdrawn between the first look and the box's appearance.
    if (withdrawn_) {
        PostMessageW(static_cast<HWND>(box), withdraw_message, 0, 0);
    }
}

void Win32MessageBoxes::box_closed(void* box)
{
    std::lock_guard lock(mutex_);
    std::erase(open_boxes_, box);
}

void Win32MessageBoxes::break_key_pressed() const
{
    // Runs without the mutex, so the handler may itself call withdraw_all_boxes.
    if (break_handler_) {
        break_handler_();
    }
}
