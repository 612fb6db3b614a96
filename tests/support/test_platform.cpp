/*
 * Records what the program asks of its platform and gives the answers a test has set up. Boxes and
 * pages are kept under a mutex, so a test can read them while another thread adds more. The
 * runtime holds only pointers to the doubles, so the TestPlatform must outlive it.
 */
#include "test_platform.h"

MessageBoxResult RecordingMessageBoxes::show_message_box(const MessageBoxRequest& request)
{
    std::unique_lock lock(mutex_);
    // Nothing resets `withdrawn_`: later boxes return at once and are not recorded.
    if (withdrawn_) {
        return MessageBoxResult::not_shown;
    }
    shown_.push_back({ std::string(request.text), std::string(request.caption), request.buttons, request.modality,
        request.owned_by_program_window });
    if (hold_open_) {
        // Waiting releases the mutex, so shown() can already report the open box.
        withdrawn_changed_.wait(lock, [this] { return withdrawn_; });
        return MessageBoxResult::not_shown;
    }
    if (!answers_.empty()) {
        const MessageBoxResult answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return request.buttons == MessageBoxButtons::ok ? MessageBoxResult::ok : MessageBoxResult::yes;
}

void RecordingMessageBoxes::withdraw_all_boxes()
{
    {
        std::lock_guard lock(mutex_);
        withdrawn_ = true;
    }
    withdrawn_changed_.notify_all();
}

void RecordingMessageBoxes::script(MessageBoxResult answer)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<RecordedMessageBox> RecordingMessageBoxes::shown() const
{
    std::lock_guard lock(mutex_);
    return shown_;
}

void ManualClock::advance(std::uint32_t ms)
{
    // The time moves before the wakeup, or the drill could still read the old time.
    milliseconds += ms;
    if (waiting_drill != nullptr) {
        wake_drill(*waiting_drill);
    }
}

std::optional<std::int64_t> ManualClock::wall_seconds()
{
    // Returns the value before the increment: 36000, then 36001.
    return wall.fetch_add(1);
}

std::optional<TimeOfDay> ManualClock::local_time_of_day(std::int64_t)
{
    return start_time;
}

void RecordingPrinter::print_page(const PageImage& page)
{
    // `page` only points at its pixels and palette, hence the full copies.
    RecordedPage copy { page.width, page.height,
        std::vector<std::uint8_t>(page.pixels, page.pixels + static_cast<std::size_t>(page.width) * page.height),
        std::vector<std::uint32_t>(page.palette, page.palette + 256) };
    std::lock_guard lock(mutex_);
    pages_.push_back(std::move(copy));
}

std::vector<RecordedPage> RecordingPrinter::pages() const
{
    std::lock_guard lock(mutex_);
    return pages_;
}

std::unique_ptr<Runtime> make_test_runtime(TestPlatform& platform)
{
    auto runtime = std::make_unique<Runtime>();
    runtime->platform = { &platform.message_boxes, &platform.clock, &platform.printer, &platform.process };
    return runtime;
}
