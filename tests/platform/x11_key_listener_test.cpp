// The key listener on a private X server: Pause and Break typed into the
// watched window, the lock toggles as the keyboard changes them, the
// window's destruction, and an owner that ends while the listener blocks.

// gtest before the X headers, whose None macro it would otherwise meet.
#include <gtest/gtest.h>

#include "platform/x11_connection.h"
#include "platform/x11_key_listener.h"
#include "wait_until.h"
#include "xvfb.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;

namespace {

class Reports {
public:
    void key(PauseKeyEvent event)
    {
        std::lock_guard lock(mutex_);
        keys_.push_back(event);
    }
    void toggles(LockToggles toggles)
    {
        std::lock_guard lock(mutex_);
        toggles_.push_back(toggles);
    }
    [[nodiscard]] std::vector<PauseKeyEvent> keys() const
    {
        std::lock_guard lock(mutex_);
        return keys_;
    }
    [[nodiscard]] std::vector<LockToggles> toggles() const
    {
        std::lock_guard lock(mutex_);
        return toggles_;
    }
    // Whether the last toggles reported are `expected`, waiting for them.
    [[nodiscard]] bool toggles_become(LockToggles expected) const
    {
        return wait_until([&] {
            const auto seen = toggles();
            return !seen.empty() && seen.back() == expected;
        });
    }

    std::atomic<bool> destroyed { false };

private:
    mutable std::mutex mutex_;
    std::vector<PauseKeyEvent> keys_;
    std::vector<LockToggles> toggles_;
};

// A lock key pressed on the server's keyboard itself (not sent to a window),
// which is what changes the keyboard's lock state.
void press_on_keyboard(const std::string& display, const char* key)
{
    ASSERT_EQ(run_on_display(display, { "xdotool", "key", key }).status, 0) << key;
}

TEST(X11KeyListener, ReportsPauseBreakTheLockTogglesAndTheWindowsEnd)
{
    XvfbServer server;
    ASSERT_TRUE(server.running()) << server.failure();
    setenv("DISPLAY", server.display().c_str(), 1);
    PrivateDisplay connection(server.display().c_str());
    ASSERT_TRUE(connection);
    Display* display = connection.get();
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);

    Reports reports;
    auto listener = std::make_unique<X11PauseKeyListener>();
    ASSERT_TRUE(listener->start(
        window, [&](PauseKeyEvent event) { reports.key(event); }, [&] { reports.destroyed = true; },
        [&](LockToggles toggles) { reports.toggles(toggles); }));
    EXPECT_TRUE(reports.toggles_become({ false, false })) << "the toggles as they are at the start";

    press_on_keyboard(server.display(), "Caps_Lock");
    EXPECT_TRUE(reports.toggles_become({ true, false }));
    press_on_keyboard(server.display(), "Num_Lock");
    EXPECT_TRUE(reports.toggles_become({ true, true }));
    press_on_keyboard(server.display(), "Caps_Lock");
    EXPECT_TRUE(reports.toggles_become({ false, true }));

    ASSERT_TRUE(press_keys(server.display(), window, { "Pause", "ctrl+Pause", "ctrl+Scroll_Lock" }));
    ASSERT_TRUE(wait_until([&] { return reports.keys().size() == 6; })) << reports.keys().size() << " key events";
    const std::vector<PauseKeyEvent> keys = reports.keys();
    EXPECT_TRUE(keys[0].pressed && !keys[0].with_ctrl && !keys[0].scroll_lock) << "Pause";
    EXPECT_FALSE(keys[1].pressed);
    EXPECT_TRUE(keys[2].pressed && keys[2].with_ctrl && !keys[2].scroll_lock) << "Ctrl+Pause";
    EXPECT_TRUE(keys[4].pressed && keys[4].with_ctrl && keys[4].scroll_lock) << "Ctrl+Scroll Lock";

    XDestroyWindow(display, window);
    XSync(display, False);
    EXPECT_TRUE(wait_until([&] { return reports.destroyed.load(); }));

    // Its thread blocks until something arrives, yet its owner's end ends it
    // at once; a listener that only noticed on some later event would hang here.
    const auto ending = std::chrono::steady_clock::now();
    listener.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, 5s);
}

} // namespace
