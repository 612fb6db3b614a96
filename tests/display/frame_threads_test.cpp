// Frame production and presentation on their own threads while a third
// thread draws and changes the screen mode, as the running program does; and
// the program's own window system waking the window thread for frames made
// while the window is attached. Meant to be run under ThreadSanitizer as well.

#include "display_fixture.h"

#include "display/frame_production.h"
#include "display/presentation_logic.h"
#include "display/program_window.h"
#include "display/window_system.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The drawing thread's side of a screen-mode change.
void change_screen(Runtime& runtime, std::uint16_t width, std::uint16_t height, std::uint8_t colour)
{
    std::atomic<std::int32_t>& lock = runtime.frame_lock.screen_change_lock;
    std::int32_t expected = lock_free;
    lock.compare_exchange_strong(expected, lock_requested);
    while (lock.load() != lock_granted) {
        std::this_thread::yield();
    }
    ScreenImage& page = show_pixel_page(runtime, width, height);
    std::fill(page.pixels.begin(), page.pixels.end(), colour);
    runtime.frame_lock.previous_frame_valid.store(0);
    lock.store(lock_free);
}

// Fills the whole visible page with one colour, as a drawing does.
void fill_page(Runtime& runtime, std::uint8_t colour)
{
    std::lock_guard pixels(runtime.screen.pixel_lock);
    ScreenImage& page = *runtime.screen.images[1];
    std::fill(page.pixels.begin(), page.pixels.end(), colour);
    note_page_written(runtime, page);
}

struct ProgramWindowSystem {
    Runtime runtime;
    WindowSystem& system = open_window_system(runtime);
};

// The program's window system on a runtime of its own. Neither is destroyed,
// as in the program: the system has no close, and its key listener calls
// back into the runtime until the process ends.
ProgramWindowSystem& open_program_window_system()
{
    static auto& kept = *new std::vector<ProgramWindowSystem*>;
    kept.push_back(new ProgramWindowSystem);
    return *kept.back();
}

TEST_F(DisplayTest, FramesStayWholeWhileThePageIsDrawnAndReplaced)
{
    show_pixel_page(*runtime, 160, 100);
    std::atomic<bool> stop { false };
    std::atomic<int> whole_frames { 0 };
    std::atomic<int> torn_frames { 0 };
    std::atomic<int> out_of_order { 0 };

    std::thread producer([&] {
        while (!stop.load()) {
            produce_frame(*runtime);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread presenter([&] {
        std::int64_t last_number = 0;
        while (!stop.load()) {
            const RedrawPlan plan = plan_redraw(*runtime);
            if (plan.draw) {
                const FrameSlot& slot = runtime->frames.frame_ring[static_cast<std::size_t>(plan.slot)];
                const std::int64_t number = slot.sequence.load();
                out_of_order += number < last_number ? 1 : 0;
                last_number = number;
                const bool known_size
                    = (slot.width == 160 && slot.height == 100) || (slot.width == 120 && slot.height == 90);
                const std::uint32_t* pixels = slot.pixels.get();
                const std::uint32_t first = pixels[0];
                const bool uniform = std::all_of(
                    pixels, pixels + slot.width * slot.height, [&](std::uint32_t pixel) { return pixel == first; });
                const std::uint32_t index = first & 0xFF;
                const bool in_palette = index < 16 && first == 0xFF000000 + index * 0x010101U;
                (known_size && uniform && in_palette ? whole_frames : torn_frames) += 1;
                finish_redraw(*runtime);
            }
            std::this_thread::sleep_for(500us);
        }
    });

    // The drawing thread: each fill covers the whole page under the pixel
    // lock, so every frame must be one colour.
    for (int step = 0; step < 300; ++step) {
        const auto colour = static_cast<std::uint8_t>(step % 16);
        if (step % 60 == 30) {
            change_screen(*runtime, step % 120 == 30 ? 120 : 160, step % 120 == 30 ? 90 : 100, colour);
        } else {
            // Row by row with a pause between rows, as a figure is drawn.
            std::lock_guard pixels(runtime->screen.pixel_lock);
            ScreenImage& page = *runtime->screen.images[1];
            for (std::size_t row = 0; row < page.height; ++row) {
                std::fill_n(page.pixels.begin() + static_cast<std::ptrdiff_t>(row * page.width), page.width, colour);
                std::this_thread::yield();
            }
            note_page_written(*runtime, page);
        }
        std::this_thread::sleep_for(100us);
    }
    stop.store(true);
    producer.join();
    presenter.join();

    EXPECT_EQ(torn_frames.load(), 0);
    EXPECT_EQ(out_of_order.load(), 0);
    EXPECT_GT(whole_frames.load(), 10);
    EXPECT_TRUE(platform.message_boxes.shown().empty());
}

// Without a window the sleep waits on the frame signal alone: the toolkit has
// no connection to add to it.
TEST(WindowSystemThreads, AFrameMadeBeforeTheWindowExistsWakesTheWindowThreadsFirstSleep)
{
    ProgramWindowSystem& opened = open_program_window_system();
    show_pixel_page(opened.runtime, 160, 100);
    ASSERT_TRUE(produce_frame(opened.runtime));
    // Without the hook the sleep below would never end.
    ASSERT_TRUE(opened.runtime.wake_window);
    EXPECT_TRUE(sleep_until_event_or_frame(opened.system));
}

// The window thread attaches the window system while the main-loop thread
// makes frames, as at the program's start; every frame made since wakes it.
TEST(WindowSystemThreads, FramesMadeWhileTheWindowIsAttachedWakeTheWindowThread)
{
    ProgramWindowSystem& opened = open_program_window_system();
    Runtime& runtime = opened.runtime;
    show_pixel_page(runtime, 160, 100);
    std::atomic<bool> stop { false };
    std::atomic<int> frames_made { 0 };
    std::thread main_loop([&] {
        for (std::uint8_t colour = 0; !stop.load(); colour = (colour + 1) % 16) {
            fill_page(runtime, colour);
            frames_made += produce_frame(runtime) ? 1 : 0;
            std::this_thread::sleep_for(100us);
        }
    });
    while (frames_made.load() == 0) {
        std::this_thread::yield();
    }

    ProgramWindow window(runtime, opened.system);
    attach_window_system(opened.system, window);
    int frame_wakes = 0;
    int frames_shown = 0;
    for (int sleeps = 0; sleeps < 20; ++sleeps) {
        frame_wakes += sleep_until_event_or_frame(opened.system) ? 1 : 0;
        const RedrawPlan plan = plan_redraw(runtime);
        if (plan.draw) {
            ++frames_shown;
            finish_redraw(runtime);
        }
    }
    stop.store(true);
    main_loop.join();
    EXPECT_EQ(frame_wakes, 20);
    EXPECT_GT(frames_shown, 0);
}

} // namespace
