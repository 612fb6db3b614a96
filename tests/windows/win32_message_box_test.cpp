// Windows' message boxes as the program shows them: on a thread of their own
// (as the drill thread shows the error report), found and answered from the
// test's thread through the box's own window and buttons.
#include <gtest/gtest.h>

#include "platform/win32_message_box.h"
#include "wait_until.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Results by name in failure messages.
static void PrintTo(MessageBoxResult result, std::ostream* out)
{
    constexpr const char* names[] = { "ok", "yes", "no", "not_shown" };
    *out << names[static_cast<int>(result)];
}

namespace {

using namespace std::chrono_literals;

// Windows created on the current thread, counted by a hook of the test's own:
// a box that is "not shown" must not have made any window at all.
thread_local int windows_created = 0;

LRESULT CALLBACK count_window_creation(int code, WPARAM w, LPARAM l)
{
    if (code == HCBT_CREATEWND) {
        ++windows_created;
    }
    return CallNextHookEx(nullptr, code, w, l);
}

struct BoxOutcome {
    MessageBoxResult result = MessageBoxResult::not_shown;
    int windows_created = 0;
};

// Under Wine on an X server without a window manager, every box took about
// 2 s to go away, answered or withdrawn; on Windows it is at once.
constexpr auto closing_time = 5s;

// One show_message_box call, on a thread of its own or on the program
// window's thread.
struct BoxCall {
    std::thread thread; // none when on the program window's thread
    std::shared_future<BoxOutcome> outcome;

    // Waits up to `timeout` for the call to return.
    [[nodiscard]] bool returned(std::chrono::milliseconds timeout = closing_time) const
    {
        return outcome.wait_for(timeout) == std::future_status::ready;
    }
};

std::wstring window_text(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring class_of(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::vector<HWND> children_of(HWND box)
{
    std::vector<HWND> children;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// The box's message: the texts of its static controls that hold any (the
// icon, when there is one, holds none).
std::vector<std::wstring> message_of(HWND box)
{
    std::vector<std::wstring> texts;
    for (const HWND child : children_of(box)) {
        if (_wcsicmp(class_of(child).c_str(), L"Static") == 0 && IsWindowVisible(child)) {
            if (auto text = window_text(child); !text.empty()) {
                texts.push_back(std::move(text));
            }
        }
    }
    return texts;
}

// The control identifiers of the box's visible buttons, in ascending order.
std::vector<int> buttons_of(HWND box)
{
    std::vector<int> ids;
    for (const HWND child : children_of(box)) {
        if (_wcsicmp(class_of(child).c_str(), L"Button") == 0 && IsWindowVisible(child)) {
            ids.push_back(GetDlgCtrlID(child));
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The visible box of this process with this caption, once it is there (a
// busy machine may take seconds over a thread's first window under Wine).
HWND box_titled(const std::wstring& caption, std::chrono::milliseconds timeout = 15s)
{
    HWND found = nullptr;
    const bool shown = wait_until(
        [&] {
            found = FindWindowW(L"#32770", caption.c_str());
            DWORD process = 0;
            if (found != nullptr) {
                GetWindowThreadProcessId(found, &process);
            }
            return found != nullptr && process == GetCurrentProcessId() && IsWindowVisible(found);
        },
        timeout);
    return shown ? found : nullptr;
}

std::wstring wide_of(const char* ascii)
{
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

// A person's click on a button of the box.
bool click(HWND box, int button)
{
    const HWND control = GetDlgItem(box, button);
    return control != nullptr && PostMessageW(control, BM_CLICK, 0, 0) != 0;
}

bool is_topmost(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Real key strokes, through the system's input queue to the foreground
// window's focus: each key goes down in order and comes up in reverse.
void press(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> inputs;
    const auto stroke = [&](WORD key, DWORD flags) {
        INPUT input {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = flags;
        inputs.push_back(input);
    };
    for (const WORD key : keys) {
        stroke(key, 0);
    }
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        stroke(*key, KEYEVENTF_KEYUP);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The program's window, as the window thread keeps it: a plain window with
// its own message loop on a thread of its own.
class ProgramWindow {
public:
    ProgramWindow()
    {
        std::promise<HWND> made;
        auto window = made.get_future();
        std::promise<DWORD> thread_id;
        auto id = thread_id.get_future();
        thread_ = std::thread([&made, &thread_id] {
            MSG message;
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue, for WM_QUIT
            thread_id.set_value(GetCurrentThreadId());
            WNDCLASSW window_class {};
            window_class.lpfnWndProc = [](HWND window, UINT message, WPARAM w, LPARAM l) -> LRESULT {
                if (message == run_message) {
                    const std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(l));
                    (*work)();
                    return 0;
                }
                return DefWindowProcW(window, message, w, l);
            };
            window_class.hInstance = GetModuleHandleW(nullptr);
            window_class.lpszClassName = L"calibro-test-program-window";
            RegisterClassW(&window_class);
            const HWND created = CreateWindowExW(0, window_class.lpszClassName, L"calibro", WS_OVERLAPPEDWINDOW, 100,
                80, 400, 300, nullptr, nullptr, window_class.hInstance, nullptr);
            ShowWindow(created, SW_SHOW);
            made.set_value(created);
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        });
        window_ = window.get();
        thread_id_ = id.get();
    }

    // Ends the loop even when no window could be made; the window goes with its thread.
    ~ProgramWindow()
    {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }

    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    [[nodiscard]] HWND handle() const { return window_; }

    // Runs `work` in the window's procedure, as the toolkit's callbacks run.
    void run(std::function<void()> work) const
    {
        PostMessageW(window_, run_message, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
    }

private:
    static constexpr UINT run_message = WM_APP + 1;
    std::thread thread_;
    DWORD thread_id_ = 0;
    HWND window_ = nullptr;
};

enum class ShownOn { own_thread, program_window_thread };

class Win32MessageBox : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(program.handle(), nullptr) << "no window could be made: is there a display?"; }

    // Any box a failed test left open is answered, so that no box thread
    // outlives its test; one that cannot be ended would hang the whole run.
    void TearDown() override
    {
        for (BoxCall& call : calls) {
            for (int attempt = 0; attempt < 50 && !call.returned(100ms); ++attempt) {
                EnumWindows(
                    [](HWND window, LPARAM) {
                        DWORD process = 0;
                        GetWindowThreadProcessId(window, &process);
                        if (process == GetCurrentProcessId() && class_of(window) == L"#32770") {
                            click(window, GetDlgItem(window, IDNO) != nullptr ? IDNO : IDOK);
                        }
                        return TRUE;
                    },
                    0);
            }
            if (!call.returned(0ms)) {
                ADD_FAILURE() << "a message box could not be ended; stopping the test program";
                std::fflush(stdout);
                TerminateProcess(GetCurrentProcess(), 1);
            }
            if (call.thread.joinable()) {
                call.thread.join();
            }
        }
    }

    // Shows a box on a new thread, as the drill thread shows the error
    // report, or on the program window's thread, as an alert is shown from
    // inside the toolkit. The texts are copied: the request only points at them.
    BoxCall& show(Win32MessageBoxes& on, std::string text, std::string caption, MessageBoxButtons buttons,
        MessageBoxModality modality = MessageBoxModality::modal, bool owned = false,
        ShownOn thread = ShownOn::own_thread)
    {
        auto promise = std::make_shared<std::promise<BoxOutcome>>();
        BoxCall& call = calls.emplace_back();
        call.outcome = promise->get_future().share();
        auto work = [&on, text, caption, buttons, modality, owned, promise] {
            windows_created = 0;
            const HHOOK hook = SetWindowsHookExW(WH_CBT, count_window_creation, nullptr, GetCurrentThreadId());
            const MessageBoxResult result = on.show_message_box({ text, caption, buttons, modality, owned });
            UnhookWindowsHookEx(hook);
            promise->set_value({ result, windows_created });
        };
        if (thread == ShownOn::own_thread) {
            call.thread = std::thread(work);
        } else {
            program.run(work);
        }
        return call;
    }

    BoxCall& show(std::string text, std::string caption, MessageBoxButtons buttons,
        MessageBoxModality modality = MessageBoxModality::modal, bool owned = false)
    {
        return show(boxes, std::move(text), std::move(caption), buttons, modality, owned);
    }

    // Declared before the calls, so that the window and the boxes outlive
    // every box thread.
    ProgramWindow program;
    std::deque<Win32MessageBoxes> more_boxes;
    Win32MessageBoxes boxes;
    std::deque<BoxCall> calls;
};

TEST_F(Win32MessageBox, ShowsWhatWasAskedAndAnswersTheButtonPressed)
{
    boxes.set_owner_window(program.handle());
    struct Case {
        std::string text;
        std::string caption;
        MessageBoxButtons buttons;
        MessageBoxModality modality;
        bool owned;
        std::wstring shown_text;
        std::wstring shown_caption;
        std::vector<int> shown_buttons;
        int pressed;
        MessageBoxResult expected;
    };
    const Case cases[] = {
        { "Line: 3 (in main module)\nIllegal function call\nContinue?", "Unhandled Error #5 - calibro",
            MessageBoxButtons::yes_no, MessageBoxModality::system_modal, true,
            L"Line: 3 (in main module)\r\nIllegal function call\r\nContinue?", L"Unhandled Error #5 - calibro",
            { IDYES, IDNO }, IDNO, MessageBoxResult::no },
        { "Line: 3 (in main module)\nIllegal function call\nContinue?", "Unhandled Error #6 - calibro",
            MessageBoxButtons::yes_no, MessageBoxModality::modal, false,
            L"Line: 3 (in main module)\r\nIllegal function call\r\nContinue?", L"Unhandled Error #6 - calibro",
            { IDYES, IDNO }, IDYES, MessageBoxResult::yes },
        // The text in code page 437, not Latin-1: 0x85 is à, 0x8A è, 0x9C £, 0xE1 ß, 0xC9 ╔, 0xF8 °. The
        // caption in UTF-8, for the file name in it may be any.
        { "Perch\x8A non va?\nCitt\x85: 3 \x9C, 25\xF8 \xE1 \xC9",
            "Unhandled Error #5 - perch\xC3\xA8 \xC3\x88 \xE6\x97\xA5 \xF0\x9F\x98\x80.exe", MessageBoxButtons::ok,
            MessageBoxModality::modal, true, L"Perch\u00E8 non va?\r\nCitt\u00E0: 3 \u00A3, 25\u00B0 \u00DF \u2554",
            L"Unhandled Error #5 - perch\u00E8 \u00C8 \u65E5 \U0001F600.exe", { IDOK }, IDOK, MessageBoxResult::ok },
        { "Division by zero", "Critical Error", MessageBoxButtons::ok, MessageBoxModality::system_modal, false,
            L"Division by zero", L"Critical Error", { IDOK }, IDOK, MessageBoxResult::ok },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        BoxCall& call = show(c.text, c.caption, c.buttons, c.modality, c.owned);
        const HWND box = box_titled(c.shown_caption);
        ASSERT_NE(box, nullptr) << "no box titled as asked";
        EXPECT_EQ(window_text(box), c.shown_caption);
        EXPECT_EQ(message_of(box), std::vector<std::wstring> { c.shown_text });
        EXPECT_EQ(buttons_of(box), c.shown_buttons);
        EXPECT_EQ(GetWindow(box, GW_OWNER), c.owned ? program.handle() : nullptr);
        EXPECT_EQ(is_topmost(box), c.modality == MessageBoxModality::system_modal);
        // A box of the program's window keeps the window from input until it is answered.
        EXPECT_EQ(IsWindowEnabled(program.handle()) == 0, c.owned);
        EXPECT_FALSE(call.returned(100ms)) << "the box waits for its answer";
        ASSERT_TRUE(click(box, c.pressed));
        ASSERT_TRUE(call.returned());
        EXPECT_EQ(call.outcome.get().result, c.expected);
        EXPECT_TRUE(wait_until([&] { return IsWindow(box) == 0; }));
        EXPECT_TRUE(wait_until([&] { return IsWindowEnabled(program.handle()) != 0; }));
    }
}

TEST_F(Win32MessageBox, OwnedBoxWithoutAProgramWindowHasNoOwner)
{
    BoxCall& call
        = show("Division by zero", "Critical Error", MessageBoxButtons::ok, MessageBoxModality::system_modal, true);
    const HWND box = box_titled(L"Critical Error");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    ASSERT_TRUE(click(box, IDOK));
    ASSERT_TRUE(call.returned());
    EXPECT_EQ(call.outcome.get().result, MessageBoxResult::ok);
}

TEST_F(Win32MessageBox, WithdrawnBoxClosesUnansweredAndLaterOnesAreNotShown)
{
    struct Case {
        const char* text;
        const char* caption;
        MessageBoxButtons buttons;
        MessageBoxModality modality;
        bool owned;
        ShownOn thread;
    };
    const Case cases[] = {
        { "Line: 3 (in main module)\nIllegal function call\nContinue?", "Unhandled Error #5 - calibro",
            MessageBoxButtons::yes_no, MessageBoxModality::system_modal, true, ShownOn::own_thread },
        { "Division by zero", "Critical Error", MessageBoxButtons::ok, MessageBoxModality::modal, false,
            ShownOn::own_thread },
        // The window's thread has the window active when its box comes up.
        { "Cannot create the frame texture", "Alert", MessageBoxButtons::ok, MessageBoxModality::modal, false,
            ShownOn::program_window_thread },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        Win32MessageBoxes& fresh = more_boxes.emplace_back();
        fresh.set_owner_window(program.handle());
        BoxCall& open = show(fresh, c.text, c.caption, c.buttons, c.modality, c.owned, c.thread);
        const HWND box = box_titled(wide_of(c.caption));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(GetWindowThreadProcessId(box, nullptr) == GetWindowThreadProcessId(program.handle(), nullptr),
            c.thread == ShownOn::program_window_thread);
        ASSERT_FALSE(open.returned(100ms));

        fresh.withdraw_all_boxes();
        ASSERT_TRUE(open.returned()) << "the withdrawn box is still waiting";
        EXPECT_EQ(open.outcome.get().result, MessageBoxResult::not_shown);
        EXPECT_EQ(IsWindow(box), 0);
        EXPECT_TRUE(wait_until([&] { return IsWindowEnabled(program.handle()) != 0; }))
            << "the program's window is left without input";

        BoxCall& later = show(fresh, "Out of memory", "Alert", MessageBoxButtons::ok, MessageBoxModality::modal, true);
        ASSERT_TRUE(later.returned(1s)) << "a box after the withdrawal is waiting";
        const BoxOutcome outcome = later.outcome.get();
        EXPECT_EQ(outcome.result, MessageBoxResult::not_shown);
        EXPECT_EQ(outcome.windows_created, 0);
    }
}

TEST_F(Win32MessageBox, OneWithdrawalClosesTheBoxesOfTwoThreads)
{
    boxes.set_owner_window(program.handle());
    BoxCall& report = show("Illegal function call\nContinue?", "Unhandled Error #5 - calibro",
        MessageBoxButtons::yes_no, MessageBoxModality::system_modal, true);
    BoxCall& alert = show("Cannot create the frame texture", "Alert", MessageBoxButtons::ok);
    const HWND report_box = box_titled(L"Unhandled Error #5 - calibro");
    const HWND alert_box = box_titled(L"Alert");
    ASSERT_NE(report_box, nullptr);
    ASSERT_NE(alert_box, nullptr);
    EXPECT_NE(GetWindowThreadProcessId(report_box, nullptr), GetWindowThreadProcessId(alert_box, nullptr));

    boxes.withdraw_all_boxes();
    ASSERT_TRUE(report.returned());
    ASSERT_TRUE(alert.returned());
    EXPECT_EQ(report.outcome.get().result, MessageBoxResult::not_shown);
    EXPECT_EQ(alert.outcome.get().result, MessageBoxResult::not_shown);
    EXPECT_EQ(IsWindow(report_box), 0);
    EXPECT_EQ(IsWindow(alert_box), 0);
}

// The program may end at any moment while a box is on its way up: wherever
// the withdrawal falls, the call returns unanswered and no box is left.
TEST_F(Win32MessageBox, WithdrawalWhileTheBoxOpensStillEndsIt)
{
    for (const auto delay : { 0ms, 1ms, 3ms, 10ms, 30ms, 100ms, 300ms }) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::to_string(delay.count()) + " ms, round " + std::to_string(round));
            Win32MessageBoxes& fresh = more_boxes.emplace_back();
            BoxCall& call = show(
                fresh, "Division by zero", "Critical Error", MessageBoxButtons::ok, MessageBoxModality::system_modal);
            std::this_thread::sleep_for(delay);
            fresh.withdraw_all_boxes();
            ASSERT_TRUE(call.returned()) << "the box was not withdrawn";
            EXPECT_EQ(call.outcome.get().result, MessageBoxResult::not_shown);
            // The call has returned; the box's window goes as a closed box
            // goes (under Wine, some time later).
            EXPECT_TRUE(wait_until([] { return FindWindowW(L"#32770", L"Critical Error") == nullptr; }, closing_time));
        }
    }
}

TEST_F(Win32MessageBox, BreakKeysGoToTheBreakHandlerAndLeaveTheBoxOpen)
{
    std::atomic<int> breaks { 0 };
    boxes.set_break_handler([&] { ++breaks; });
    struct Case {
        const char* name;
        std::initializer_list<WORD> keys;
        int expected;
    };
    // A keyboard's Ctrl+Pause reaches a program as VK_CANCEL (Ctrl+Break);
    // keys sent as VK_PAUSE stay VK_PAUSE, so both ways are pressed.
    const Case cases[] = {
        { "Ctrl+Pause", { VK_CONTROL, VK_PAUSE }, 1 },
        { "Ctrl+Break", { VK_CONTROL, VK_CANCEL }, 1 },
        { "Ctrl+Scroll Lock", { VK_CONTROL, VK_SCROLL }, 1 },
        // Scroll Lock goes down twice in all, so its light ends as it began.
        { "Pause", { VK_PAUSE }, 0 },
        { "Scroll Lock", { VK_SCROLL }, 0 },
        { "Ctrl+F4", { VK_CONTROL, VK_F4 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        breaks = 0;
        BoxCall& call = show("Line: 3 (in main module)\nIllegal function call\nContinue?",
            "Unhandled Error #5 - calibro", MessageBoxButtons::yes_no, MessageBoxModality::system_modal);
        const HWND box = box_titled(L"Unhandled Error #5 - calibro");
        ASSERT_NE(box, nullptr);
        SetForegroundWindow(box);
        ASSERT_TRUE(wait_until([&] { return GetForegroundWindow() == box; })) << "the box is not in front";
        press(c.keys);
        if (c.expected > 0) {
            EXPECT_TRUE(wait_until([&] { return breaks.load() >= c.expected; }, closing_time));
        }
        EXPECT_FALSE(call.returned(100ms)) << "the box stays open";
        // Tab to No and Space press it: once the box is answered, every key
        // before has been through it.
        press({ VK_TAB });
        press({ VK_SPACE });
        ASSERT_TRUE(call.returned());
        EXPECT_EQ(call.outcome.get().result, MessageBoxResult::no);
        EXPECT_EQ(breaks.load(), c.expected);
        ASSERT_TRUE(wait_until([&] { return IsWindow(box) == 0; }));
    }
}

} // namespace
