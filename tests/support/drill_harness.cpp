#include "drill_harness.h"

#include "display/startup.h"
#include "screen/screen_mode.h"

#include <pthread.h>
#ifdef _WIN32
#include <windows.h>
#endif

DrillHarness::DrillHarness()
    : runtime(make_test_runtime(platform))
{
    prepare_runtime(*runtime);
    platform.clock.waiting_drill = &runtime->wakeup;
}

DrillHarness::~DrillHarness()
{
    if (drill_thread_.joinable()) {
        runtime->shutdown.release_parked_threads = true;
        runtime->shutdown.stop_requested = 1;
        runtime->events.pending_event = 1;
        wake_drill(runtime->wakeup);
        drill_thread_.join();
    }
}

void DrillHarness::start()
{
    drill_thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "drill");
        try {
            run_drill_thread(*runtime);
        } catch (const ProcessEnded& ended) {
            process_ended = ended.status;
        }
        // A settle() waiting for the drill's next rest learns that none comes.
        std::lock_guard lock(runtime->wakeup.mutex);
        drill_ended_ = true;
        runtime->wakeup.rested.notify_all();
    });
}

void DrillHarness::press(KeyCode code)
{
    key_down(*runtime, code);
    key_up(*runtime, code);
}

void DrillHarness::type(std::string_view text)
{
    for (const char c : text) {
        press(static_cast<unsigned char>(c));
        (void)settle();
    }
}

bool DrillHarness::settle(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const KeyBuffer& buffer = runtime->keyboard.buffer;
    DrillWakeup& wakeup = runtime->wakeup;
    std::unique_lock lock(wakeup.mutex);
    for (;;) {
        if (drill_ended_ || process_ended != -1 || runtime->shutdown.end_requested != 0) {
            return true;
        }
        // Resting and not woken since: the drill waits (an event it has not
        // dispatched was there before this rest began, in a wait that does
        // not dispatch, such as the last "Press any key"). What it wrote
        // before resting is seen here, as its rest took this lock.
        if (wakeup.resting && wakeup.generation == wakeup.resting_past) {
            if (buffer.head.load() == buffer.tail.load()) {
                return true;
            }
            // Keys wait while the drill rests: it waits for time (the
            // title's half second), so move the clock on until it reads
            // them. Moving the clock wakes it.
            if (move_clock_for_waiting_keys) {
                lock.unlock();
                platform.clock.advance(100);
                lock.lock();
                continue;
            }
        }
        if (wakeup.rested.wait_until(lock, deadline) == std::cv_status::timeout) {
            return false;
        }
    }
}

void DrillHarness::advance_clock(std::uint32_t milliseconds)
{
    platform.clock.advance(milliseconds);
    (void)settle();
}

void DrillHarness::finish_animation()
{
    for (int frame = 0; frame < 16; ++frame) {
        (void)settle();
        advance_clock(55);
    }
    (void)settle();
}

RgbImage DrillHarness::snapshot()
{
    std::lock_guard lock(runtime->screen.pixel_lock);
    return image_of_page(*visible_image(*runtime));
}

RgbImage DrillHarness::snapshot_active()
{
    std::lock_guard lock(runtime->screen.pixel_lock);
    return image_of_page(*destination_image(runtime->screen));
}

std::optional<std::chrono::duration<double>> DrillHarness::drill_cpu_time()
{
    if (!drill_thread_.joinable()) {
        return std::nullopt;
    }
#ifdef _WIN32
    FILETIME created {};
    FILETIME ended {};
    FILETIME kernel {};
    FILETIME user {};
    if (GetThreadTimes(pthread_gethandle(drill_thread_.native_handle()), &created, &ended, &kernel, &user) == 0) {
        return std::nullopt;
    }
    const auto hundreds_of_nanoseconds = [](const FILETIME& time) {
        return static_cast<double>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    };
    return std::chrono::duration<double>((hundreds_of_nanoseconds(kernel) + hundreds_of_nanoseconds(user)) / 1e7);
#else
    clockid_t clock {};
    timespec used {};
    if (pthread_getcpuclockid(drill_thread_.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0) {
        return std::nullopt;
    }
    return std::chrono::duration<double>(static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9);
#endif
}
