#pragma once
// Pages go to the printing system from a thread of their own, so that a
// print server that stops answering holds neither the picture nor the drill.
// A page is copied when it is handed over and sent in its turn. A try that
// fails for a reason that may pass (a server that cannot be reached or stops
// answering) is made again after a short pause, for a minute; then the page
// is dropped and reported, as is a page the printing system refuses. A page
// is given up before the next one is tried: what its tries left half-sent
// is settled as its own, never by the next page's tries.
//
// At the end of the program a try under way is the page's last, a page that
// waits between tries gets one more at once, and each page not yet tried
// gets its one try; the end waits for them no longer than `end_bound`: a
// page not printed by then is reported as dropped, and the process may end
// under the thread.

#include "platform/printer.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct SpoolerTimes {
    std::chrono::milliseconds retry_pause { 2000 };
    std::chrono::milliseconds keep_trying { 60000 };
    std::chrono::milliseconds end_bound { 5000 };
};

class PrintSpooler final : public Printer {
public:
    explicit PrintSpooler(PageSender& sender, SpoolerTimes times = {})
        : sender_(sender)
        , times_(times)
    {
    }
    // Waits for the pages as the end of the program does, then for the thread.
    ~PrintSpooler() override;
    PrintSpooler(const PrintSpooler&) = delete;
    PrintSpooler& operator=(const PrintSpooler&) = delete;

    // Any thread: copies the page into the queue and returns at once.
    void print_page(const PageImage& page) override;
    void finish_pages() override;

private:
    struct Page {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
        std::array<std::uint32_t, 256> palette {};
        [[nodiscard]] PageImage image() const { return { width, height, pixels.data(), palette.data() }; }
    };
    void send_pages();
    [[nodiscard]] SendResult send_with_retries(const Page& page);

    PageSender& sender_;
    const SpoolerTimes times_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The page being sent stays at the front until it is printed or dropped.
    std::deque<Page> pages_;
    bool closing_ = false; // the program is ending: no more pauses
    bool abandoned_ = false; // the end stopped waiting; nothing more is reported
    bool stopping_ = false; // the spooler is being destroyed
    std::thread thread_;
};
