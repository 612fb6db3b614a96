// When the program's window draws: again after another window lay over it
// and went away (there is no compositor under Xvfb, as on many classroom
// desktops, so nothing but the program can bring the picture back), and
// never while the drill waits with nothing changing on screen.

#include "program_host.h"
#include "window_damage.h"

#include "platform/x11_connection.h"

#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t cover_colour = 0x00FF00; // not one of the drill's sixteen colours

struct Cover {
    int x;
    int y;
    int width;
    int height;
    [[nodiscard]] bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Where the covered capture differs from the title: only inside the cover,
// and there the cover's colour throughout.
::testing::AssertionResult shows_cover_over_title(const RgbImage& captured, const RgbImage& title, const Cover& cover)
{
    if (captured.width != title.width || captured.height != title.height) {
        return ::testing::AssertionFailure() << "size " << captured.width << "x" << captured.height;
    }
    for (int y = 0; y < captured.height; ++y) {
        for (int x = 0; x < captured.width; ++x) {
            const std::size_t i
                = static_cast<std::size_t>(y) * static_cast<std::size_t>(captured.width) + static_cast<std::size_t>(x);
            const std::uint32_t expected = cover.holds(x, y) ? cover_colour : title.pixels[i] & 0xFFFFFFU;
            if ((captured.pixels[i] & 0xFFFFFFU) != expected) {
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << std::hex
                                                     << (captured.pixels[i] & 0xFFFFFFU) << " instead of " << expected;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// What the screen shows where the window is: a capture of the window itself
// would leave out whatever lies over it.
std::optional<RgbImage> screen_over(const std::string& display, const WindowGeometry& where)
{
    PrivateDisplay connection(display.c_str());
    if (!connection) {
        return std::nullopt;
    }
    const std::optional<RgbImage> screen = capture_window(display, DefaultRootWindow(connection.get()));
    if (!screen || where.x < 0 || where.y < 0 || where.x + where.width > screen->width
        || where.y + where.height > screen->height) {
        return std::nullopt;
    }
    RgbImage part { where.width, where.height, {} };
    for (int y = where.y; y < where.y + where.height; ++y) {
        const auto row = screen->pixels.begin() + static_cast<std::ptrdiff_t>(y) * screen->width + where.x;
        part.pixels.insert(part.pixels.end(), row, row + where.width);
    }
    return part;
}

class WindowDrawing : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_program());
        ASSERT_NO_FATAL_FAILURE(reach_title());
    }
};

TEST_F(WindowDrawing, UncoveredWindowShowsTheTitleAgain)
{
    PrivateDisplay connection(server.display().c_str());
    ASSERT_TRUE(connection);
    Display* display = connection.get();
    XWindowAttributes attributes {};
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    // A server that kept the covered pixels itself would make this pass
    // whatever the program does.
    ASSERT_EQ(attributes.backing_store, NotUseful);

    // Override-redirect, so that it lies exactly where it is put.
    const Cover cover { 100, 80, 300, 150 };
    XSetWindowAttributes settings {};
    settings.override_redirect = True;
    settings.background_pixel = cover_colour;
    const Window covering = XCreateWindow(display, DefaultRootWindow(display), cover.x, cover.y,
        static_cast<unsigned>(cover.width), static_cast<unsigned>(cover.height), 0, CopyFromParent, InputOutput,
        CopyFromParent, CWOverrideRedirect | CWBackPixel, &settings);
    XMapRaised(display, covering);
    XSync(display, False);

    RgbImage title;
    ASSERT_TRUE(read_png(std::string(CALIBRO_GOLDEN_DIR) + "/e2e_title.png", title));
    const auto where = window_geometry(server.display(), window);
    ASSERT_TRUE(where);
    std::optional<RgbImage> shown;
    EXPECT_TRUE(wait_until([&] {
        shown = screen_over(server.display(), *where);
        return shown && shows_cover_over_title(*shown, title, cover);
    })) << (shown ? shows_cover_over_title(*shown, title, cover).message() : "no capture");

    // With no backing store and no background, what the cover left stays on
    // the screen until the program draws its picture again.
    XUnmapWindow(display, covering);
    XDestroyWindow(display, covering);
    XSync(display, False);
    EXPECT_TRUE(wait_until([&] {
        shown = screen_over(server.display(), *where);
        return shown && equals_reference(*shown, "e2e_title");
    })) << "the uncovered window does not show the title again";
    if (shown) {
        EXPECT_TRUE(matches_golden("e2e_title", *shown));
    }
}

TEST_F(WindowDrawing, WaitingDrillLeavesTheWindowAloneAndAKeyDrawsAtOnce)
{
    WindowDamage damage(server.display(), window);
    ASSERT_TRUE(damage.watching()) << "no DAMAGE extension";
    // What was under way when the title appeared has had time to end.
    std::this_thread::sleep_for(500ms);
    std::uint64_t before = damage.reports();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(damage.reports() - before, 0U) << "the window was drawn on while the drill waited at the title";

    press({ "space" });
    ASSERT_TRUE(window_shows(server.display(), window, "e2e_name"));
    std::this_thread::sleep_for(500ms);
    before = damage.reports();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(damage.reports() - before, 0U) << "the window was drawn on while the drill waited in the name field";

    // The other way round: a key that changes the field reaches the window.
    before = damage.reports();
    press({ "m" });
    EXPECT_TRUE(damage.wait_for_more_than(before, scaled(5s))) << "a typed letter drew nothing";
}

} // namespace
