#pragma once
// Test doubles for the platform layers, and a Runtime wired to them.

#include "runtime.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    MessageBoxButtons buttons;
    MessageBoxModality modality;
    bool owned;
};

// Records every box and answers with the scripted results in order; with
// none left it answers the first button (OK or Yes).
class RecordingMessageBoxes final : public MessageBoxes {
public:
    MessageBoxResult show_message_box(const MessageBoxRequest& request) override;
    void withdraw_all_boxes() override;
    void script(MessageBoxResult answer);
    // Boxes stay open (the caller waits) until they are withdrawn.
    void hold_boxes_open() { hold_open_ = true; }
    [[nodiscard]] std::vector<RecordedMessageBox> shown() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable withdrawn_changed_;
    std::vector<RecordedMessageBox> shown_;
    std::deque<MessageBoxResult> answers_;
    std::atomic<bool> hold_open_ { false };
    bool withdrawn_ = false;
};

// A process clock that stands still until the test advances it.
class ManualClock final : public Clock {
public:
    std::uint32_t process_milliseconds() override { return milliseconds.load(); }
    std::optional<std::int64_t> wall_seconds() override;
    std::optional<TimeOfDay> local_time_of_day(std::int64_t wall_seconds) override;
    // Moves the clock on and wakes the drill that waits for it, if any.
    void advance(std::uint32_t ms);
    bool moves_on_its_own() const override { return false; }
    // The drill that advance() wakes: a drill waiting for this clock rests
    // until woken. Set before the drill's thread starts.
    DrillWakeup* waiting_drill = nullptr;

    std::atomic<std::uint32_t> milliseconds { 0 };
    std::atomic<std::int64_t> wall { 36000 }; // advances by one on every read, so a second boundary is found at once
    TimeOfDay start_time { 10, 0, 0 };
};

struct RecordedPage {
    int width;
    int height;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint32_t> palette;
};

class RecordingPrinter final : public Printer {
public:
    void print_page(const PageImage& page) override;
    [[nodiscard]] std::vector<RecordedPage> pages() const;

private:
    mutable std::mutex mutex_;
    std::vector<RecordedPage> pages_;
};

// Thrown by RecordingProcess instead of ending the test process.
struct ProcessEnded {
    int status;
};

class RecordingProcess final : public ProcessControl {
public:
    [[noreturn]] void end_process(int status) override
    {
        ended_with = status;
        throw ProcessEnded { status };
    }
    std::atomic<int> ended_with { -1 };
};

struct TestPlatform {
    RecordingMessageBoxes message_boxes;
    ManualClock clock;
    RecordingPrinter printer;
    RecordingProcess process;
};

// A fresh runtime wired to the doubles of `platform`.
[[nodiscard]] std::unique_ptr<Runtime> make_test_runtime(TestPlatform& platform);
