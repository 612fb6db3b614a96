#pragma once
// Real windows in tests: a private X server for the test's lifetime, and the
// few things a test does with windows on it - run a command against it, find
// a window by its title, read its geometry, capture it, type into it, ask it
// to close. Nothing here reads the DISPLAY of the environment.

#include "golden.h"
#include "wait_until.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

// The size of the server's one screen, 24 bits deep.
struct ScreenSize {
    int width = 1280;
    int height = 1024;
};

// Xvfb on a display number it picks itself (-displayfd), with one screen of
// the given size, no TCP, no reset when the last client leaves. It also ends
// when the thread that started it ends, so a crashed test leaves no server
// behind. Started by the constructor; stopped and waited for by the
// destructor.
class XvfbServer {
public:
    explicit XvfbServer(ScreenSize size = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // True once the server answers a connection.
    [[nodiscard]] bool running() const { return process_ > 0 && !display_.empty(); }
    // ":N", for DISPLAY or XOpenDisplay.
    [[nodiscard]] const std::string& display() const { return display_; }
    // Why the server did not start, for the test's failure message.
    [[nodiscard]] const std::string& failure() const { return failure_; }
    // The server's process, for measuring what it spends.
    [[nodiscard]] pid_t process() const { return process_; }
    // Stops the server now (its clients lose their connection).
    void stop();

private:
    pid_t process_ = -1;
    std::string display_;
    std::string failure_;
};

struct CommandOutput {
    int status = -1; // exit status, or -1 when it did not run or was killed
    bool timed_out = false;
    std::string output; // standard output
    std::string errors; // standard error
};

// Runs `command` (looked up in PATH) with DISPLAY set to `display`, or
// without DISPLAY when it is empty, and waits for it, killing it after `timeout`.
[[nodiscard]] CommandOutput run_on_display(const std::string& display, const std::vector<std::string>& command,
    std::chrono::milliseconds timeout = scaled(std::chrono::seconds(10)));

using WindowId = unsigned long;

// The first viewable window whose title (_NET_WM_NAME, else WM_NAME) is
// exactly `title`, waiting up to `timeout` for it to appear.
[[nodiscard]] std::optional<WindowId> find_window_by_title(const std::string& display, std::string_view title,
    std::chrono::milliseconds timeout = scaled(std::chrono::seconds(5)));

// Waits up to `timeout` until no viewable window has the title `title`.
[[nodiscard]] bool wait_until_no_window_titled(const std::string& display, std::string_view title,
    std::chrono::milliseconds timeout = scaled(std::chrono::seconds(5)));

struct WindowGeometry {
    int x = 0; // of the window's inside, in root coordinates
    int y = 0;
    int width = 0;
    int height = 0;
};

[[nodiscard]] std::optional<WindowGeometry> window_geometry(const std::string& display, WindowId window);

// The window's pixels as they are on the screen now.
[[nodiscard]] std::optional<RgbImage> capture_window(const std::string& display, WindowId window);

// Types keys into the window with xdotool ("Return", "n", "shift+Tab", ...).
// The window may close on the last key.
[[nodiscard]] bool press_keys(const std::string& display, WindowId window, const std::vector<std::string>& keys);

// Gives the window the input focus and types keys (none: only the focus)
// as real key events (XTEST), one after another: what a program that
// ignores sent events, such as one under Wine, takes.
[[nodiscard]] bool type_into_focused_window(
    const std::string& display, WindowId window, const std::vector<std::string>& keys);

// Clicks the first mouse button at a point inside the window.
[[nodiscard]] bool click_at(const std::string& display, WindowId window, int x, int y);

// Sends WM_DELETE_WINDOW, as a window manager does when the user closes it.
[[nodiscard]] bool request_window_close(const std::string& display, WindowId window);
