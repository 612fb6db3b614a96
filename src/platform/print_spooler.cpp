#include "platform/print_spooler.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using SteadyClock = std::chrono::steady_clock;

std::string seconds_text(SteadyClock::duration duration)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
}

} // namespace

PrintSpooler::~PrintSpooler()
{
    finish_pages();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void PrintSpooler::print_page(const PageImage& page)
{
    if (page.width < 1 || page.height < 1 || page.pixels == nullptr || page.palette == nullptr) {
        return;
    }
    Page copy;
    copy.width = page.width;
    copy.height = page.height;
    copy.pixels.assign(page.pixels, page.pixels + static_cast<std::size_t>(page.width) * page.height);
    std::copy(page.palette, page.palette + copy.palette.size(), copy.palette.begin());
    {
        std::lock_guard lock(mutex_);
        pages_.push_back(std::move(copy));
        if (!thread_.joinable()) {
            // Started with the first page: a program that never prints never
            // has the thread, and the printing system's settings are read
            // where the page is sent.
            thread_ = std::thread([this] { send_pages(); });
        }
    }
    changed_.notify_all();
}

void PrintSpooler::finish_pages()
{
    std::unique_lock lock(mutex_);
    closing_ = true;
    changed_.notify_all();
    // An end that has already waited its bound does not wait again.
    if (abandoned_ || changed_.wait_for(lock, times_.end_bound, [this] { return pages_.empty(); })) {
        return;
    }
    abandoned_ = true;
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        sender_.report_not_printed("the printer had not taken it when the program ended, "
            + seconds_text(times_.end_bound) + " seconds after it was asked to");
    }
}

void PrintSpooler::send_pages()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !pages_.empty(); });
        if (stopping_) {
            return;
        }
        const Page& page = pages_.front();
        lock.unlock();
        SendResult result = send_with_retries(page);
        if (result.outcome != SendOutcome::printed) {
            result = sender_.give_up_page(std::move(result));
        }
        lock.lock();
        if (result.outcome != SendOutcome::printed && !abandoned_) {
            sender_.report_not_printed(result.cause);
        }
        pages_.pop_front();
        changed_.notify_all();
    }
}

SendResult PrintSpooler::send_with_retries(const Page& page)
{
    const SteadyClock::time_point first_try = SteadyClock::now();
    int tries = 0;
    bool final_try = false;
    for (;;) {
        SendResult result = sender_.send_page(page.image());
        ++tries;
        bool again = false;
        if (result.outcome == SendOutcome::try_later && !final_try) {
            std::unique_lock lock(mutex_);
            // No more tries once the end has come (a try under way when it
            // came was the page's last) or the minute is over.
            if (!closing_ && !stopping_ && SteadyClock::now() - first_try < times_.keep_trying) {
                // The end coming while the page waits gives it one more try, at once.
                final_try = changed_.wait_for(lock, times_.retry_pause, [this] { return closing_ || stopping_; });
                again = true;
            }
        }
        if (again) {
            continue;
        }
        if (result.outcome != SendOutcome::printed && tries > 1) {
            result.cause += " (" + std::to_string(tries) + " tries over " + seconds_text(SteadyClock::now() - first_try)
                + " seconds)";
        }
        return result;
    }
}
