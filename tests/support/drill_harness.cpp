#include "drill_harness.h"

#include "display/startup.h"
#include "screen/screen_mode.h"

#include <mutex>
#include <pthread.h>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The pixel buffers of the last harness's pages, for the next harness's:
// a page in fresh memory faults in its 224,000 bytes again, which a fuzz
// target making a harness for every input would pay hundreds of times a second.
struct SparePixels {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> buffers;
};

SparePixels& spare_pixels()
{
    static SparePixels spare;
    return spare;
}

constexpr std::size_t spare_buffers_kept = 4;

} // namespace

DrillHarness::DrillHarness()
    : runtime(make_test_runtime(platform))
{
    {
        SparePixels& spare = spare_pixels();
        std::lock_guard lock(spare.mutex);
        runtime->screen.spare_pixels = std::move(spare.buffers);
        spare.buffers.clear();
    }
    prepare_runtime(*runtime);
    platform.clock.waiting_drill = &runtime->wakeup;
}

DrillHarness::~DrillHarness()
{
    const auto stop = [this] {
        runtime->program_end.release_parked_threads = true;
        runtime->shutdown.stop_requested = 1;
        runtime->events.pending_event = 1;
        wake_drill(runtime->wakeup);
    };
    if (drill_thread_.joinable()) {
        stop();
        drill_thread_.join();
    }
#ifdef CALIBRO_HAS_FIBER
    // The fiber runs only when resumed: resume it until the stop has
    // unwound it, waking each rest it comes to on the way.
    while (drill_fiber_ && !drill_fiber_->finished()) {
        stop();
        drill_fiber_->resume();
    }
#endif
    SparePixels& spare = spare_pixels();
    std::lock_guard lock(spare.mutex);
    for (const auto& image : runtime->screen.images) {
        if (image != nullptr && image->is_screen_page && image->is_text == 0
            && spare.buffers.size() < spare_buffers_kept) {
            spare.buffers.push_back(std::move(image->pixels));
        }
    }
}

void DrillHarness::run_drill()
{
    try {
        run_drill_thread(*runtime);
    } catch (const ProcessEnded& ended) {
        process_ended = ended.status;
    }
    // A settle() waiting for the drill's next rest learns that none comes.
    std::lock_guard lock(runtime->wakeup.mutex);
    drill_ended_ = true;
    runtime->wakeup.rested.notify_all();
}

void DrillHarness::start()
{
#ifdef __EMSCRIPTEN__
    // The browser's build has one thread: the drill runs on a fiber of the
    // test's, handing it back at each rest, as the page runs it.
    start_here();
#else
    drill_thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "drill");
        run_drill();
    });
#endif
}

#ifdef CALIBRO_HAS_FIBER
void DrillHarness::start_here()
{
    drill_fiber_ = std::make_unique<Fiber>([this] { run_drill(); });
    runtime->platform.hand_back = &fiber_hand_back_;
    runtime->wakeup.hand_back = &fiber_hand_back_;
    drill_fiber_->resume();
}

// The test's clock moves only when moved, and moving it wakes the drill: a
// due time needs nothing more than the wake-up.
void DrillHarness::FiberHandBack::hand_back(std::optional<std::chrono::steady_clock::time_point> /*due*/)
{
    harness_.drill_fiber_->hand_back();
}

bool DrillHarness::settle_here()
{
    for (;;) {
        switch (next_for_settle()) {
        case SettleStep::settled:
            return true;
        case SettleStep::stuck:
            // Nothing else can move it on.
            return false;
        case SettleStep::move_clock:
            platform.clock.advance(100);
            break;
        case SettleStep::run_on:
            // The drill hands the thread back only from a rest.
            drill_fiber_->resume();
            break;
        }
    }
}
#endif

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
#ifdef CALIBRO_HAS_FIBER
    if (drill_fiber_) {
        return settle_here();
    }
#endif
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(runtime->wakeup.mutex);
    for (;;) {
        // What the drill wrote before resting is seen here, as its rest took this lock.
        switch (next_for_settle()) {
        case SettleStep::settled:
            return true;
        case SettleStep::move_clock:
            lock.unlock();
            platform.clock.advance(100);
            lock.lock();
            continue;
        case SettleStep::stuck:
        case SettleStep::run_on:
            break;
        }
        if (runtime->wakeup.rested.wait_until(lock, deadline) == std::cv_status::timeout) {
            return false;
        }
    }
}

DrillHarness::SettleStep DrillHarness::next_for_settle() const
{
    if (drill_ended_ || process_ended != -1 || runtime->program_end.end_requested != 0) {
        return SettleStep::settled;
    }
    // Resting and not woken since: the drill waits (an event it has not
    // dispatched was there before this rest began, in a wait that does not
    // dispatch, such as the last "Press any key").
    const DrillWakeup& wakeup = runtime->wakeup;
    if (!rests_unwoken(wakeup)) {
        return SettleStep::run_on;
    }
    const KeyBuffer& buffer = runtime->keyboard.buffer;
    if (buffer.head.load() == buffer.tail.load()) {
        return SettleStep::settled;
    }
    // Keys wait while the drill rests: it waits for time (the title's half
    // second), so move the clock on until it reads them. Moving the clock wakes it.
    return move_clock_for_waiting_keys ? SettleStep::move_clock : SettleStep::stuck;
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
#if defined(__EMSCRIPTEN__)
    // No clock per thread there, and the drill never has a thread of its own.
    return std::nullopt;
#elif defined(_WIN32)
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
