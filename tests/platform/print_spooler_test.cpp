#include "platform/print_spooler.h"

#include "wait_until.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A printing system that answers each try with the next outcome of its
// script (the last one again once the script runs out), and can be held in
// the middle of a try until the test lets it go.
class ScriptedSender final : public PageSender {
public:
    explicit ScriptedSender(std::vector<SendOutcome> script)
        : script_(std::move(script))
    {
    }

    SendResult send_page(const PageImage& page) override
    {
        std::unique_lock lock(mutex_);
        tries_.push_back({ std::this_thread::get_id(), page.pixels[0], std::chrono::steady_clock::now() });
        changed_.notify_all();
        changed_.wait(lock, [this] { return !held_; });
        const SendOutcome outcome = script_[std::min(next_, script_.size() - 1)];
        ++next_;
        events_.push_back("try " + std::to_string(page.pixels[0]));
        if (outcome == SendOutcome::printed) {
            printed_.push_back(page.pixels[0]);
        }
        return { outcome, "the server said no to page " + std::to_string(page.pixels[0]) };
    }

    // A give-up that finds the page arrived after all, or adds to its cause.
    SendResult give_up_page(SendResult last_try) override
    {
        std::lock_guard lock(mutex_);
        events_.push_back("give up: " + last_try.cause);
        if (give_up_finds_printed_) {
            return {};
        }
        last_try.cause += "; given up";
        return last_try;
    }
    void give_up_finds_printed(bool found)
    {
        std::lock_guard lock(mutex_);
        give_up_finds_printed_ = found;
    }

    void report_not_printed(std::string_view cause) override
    {
        std::lock_guard lock(mutex_);
        reports_.emplace_back(cause);
    }

    void hold()
    {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

    struct Try {
        std::thread::id thread;
        std::uint8_t first_pixel;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Try> tries() const
    {
        std::lock_guard lock(mutex_);
        return tries_;
    }
    std::vector<std::uint8_t> printed() const
    {
        std::lock_guard lock(mutex_);
        return printed_;
    }
    std::vector<std::string> reports() const
    {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    // Each try and give-up in their order.
    std::vector<std::string> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SendOutcome> script_;
    std::size_t next_ = 0;
    bool held_ = false;
    std::vector<Try> tries_;
    std::vector<std::uint8_t> printed_;
    std::vector<std::string> reports_;
    std::vector<std::string> events_;
    bool give_up_finds_printed_ = false;
};

// A small page whose first pixel tells it apart.
struct TestPage {
    explicit TestPage(std::uint8_t mark) { pixels[0] = mark; }
    [[nodiscard]] PageImage image() const { return { 4, 2, pixels.data(), palette.data() }; }
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(8, 15);
    std::vector<std::uint32_t> palette = std::vector<std::uint32_t>(256, 0xFFFFFFFFU);
};

constexpr SpoolerTimes quick_times { 20ms, 300ms, 5000ms };

TEST(PrintSpooler, EachPageEndsPrintedOrReportedOnceAfterTheTriesItsOutcomesAllow)
{
    using enum SendOutcome;
    struct Case {
        const char* name;
        std::vector<SendOutcome> script;
        std::size_t least_tries;
        bool printed;
    };
    const Case cases[] = {
        { "printed at once", { printed }, 1, true },
        { "refused: no second try", { dropped }, 1, false },
        { "a server back after two tries", { try_later, try_later, printed }, 3, true },
        { "refused after a quiet spell", { try_later, dropped }, 2, false },
        // 300 ms of tries with 20 ms pauses between them.
        { "never back: given up after keep_trying", { try_later }, 5, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSender sender(c.script);
        {
            PrintSpooler spooler(sender, quick_times);
            const TestPage page(7);
            spooler.print_page(page.image());
            ASSERT_TRUE(wait_until([&] { return !sender.printed().empty() || !sender.reports().empty(); }, 5s));
        }
        const std::size_t tries = sender.tries().size();
        EXPECT_GE(tries, c.least_tries);
        if (c.script.back() != try_later) {
            EXPECT_EQ(tries, c.least_tries);
        }
        EXPECT_EQ(sender.printed(), c.printed ? std::vector<std::uint8_t> { 7 } : std::vector<std::uint8_t> {});
        const std::vector<std::string> reports = sender.reports();
        if (c.printed) {
            EXPECT_TRUE(reports.empty());
            continue;
        }
        ASSERT_EQ(reports.size(), 1U);
        EXPECT_TRUE(reports[0].starts_with("the server said no to page 7")) << reports[0];
        if (tries > 1) {
            EXPECT_NE(reports[0].find(" (" + std::to_string(tries) + " tries over "), std::string::npos) << reports[0];
        }
    }
}

// What a page's tries left half-sent is settled as the page's own before
// the next page is tried; what the give-up finds is the page's outcome.
TEST(PrintSpooler, APageNotPrintedIsGivenUpBeforeTheNextPageIsTried)
{
    using enum SendOutcome;
    struct Case {
        const char* name;
        SendOutcome first_page;
        bool give_up_finds_printed;
    };
    const Case cases[] = {
        { "out of tries, found printed", try_later, true },
        { "out of tries, not printed", try_later, false },
        { "refused", dropped, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSender sender({ c.first_page, printed });
        sender.give_up_finds_printed(c.give_up_finds_printed);
        {
            // One try a page: no time is left for a second.
            PrintSpooler spooler(sender, { 20ms, 0ms, 5s });
            const TestPage first(1);
            const TestPage second(2);
            spooler.print_page(first.image());
            spooler.print_page(second.image());
            ASSERT_TRUE(wait_until([&] { return sender.printed().size() == 1; }));
        }
        EXPECT_EQ(
            sender.events(), (std::vector<std::string> { "try 1", "give up: the server said no to page 1", "try 2" }));
        EXPECT_EQ(sender.printed(), std::vector<std::uint8_t> { 2 });
        EXPECT_EQ(sender.reports(),
            c.give_up_finds_printed ? std::vector<std::string> {}
                                    : std::vector<std::string> { "the server said no to page 1; given up" });
    }
}

TEST(PrintSpooler, TheCallerGoesOnWhilePagesWaitAndTheyAreSentInOrderFromACopy)
{
    ScriptedSender sender({ SendOutcome::printed });
    PrintSpooler spooler(sender, quick_times);
    sender.hold();
    TestPage page(1);
    spooler.print_page(page.image());
    ASSERT_TRUE(wait_until([&] { return sender.tries().size() == 1; }));
    // The first try hangs; the caller hands over two more pages meanwhile
    // and changes its own page at once, as the drill clears it.
    for (std::uint8_t mark : { 2, 3 }) {
        page.pixels[0] = mark;
        spooler.print_page(page.image());
    }
    page.pixels[0] = 99;
    EXPECT_EQ(sender.tries().size(), 1U);
    sender.release();
    ASSERT_TRUE(wait_until([&] { return sender.printed().size() == 3; }));
    EXPECT_EQ(sender.printed(), (std::vector<std::uint8_t> { 1, 2, 3 }));
    for (const ScriptedSender::Try& one_try : sender.tries()) {
        EXPECT_NE(one_try.thread, std::this_thread::get_id());
    }
}

TEST(PrintSpooler, TheEndGivesAWaitingPageOneMoreTryAtOnce)
{
    // A pause far longer than the test: the page's second try can only
    // come from the end.
    ScriptedSender sender({ SendOutcome::try_later });
    PrintSpooler spooler(sender, { 60s, 600s, 5s });
    const TestPage page(5);
    spooler.print_page(page.image());
    ASSERT_TRUE(wait_until([&] { return sender.tries().size() == 1; }));
    spooler.finish_pages();
    EXPECT_EQ(sender.tries().size(), 2U);
    const std::vector<std::string> reports = sender.reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_NE(reports[0].find("page 5 (2 tries over "), std::string::npos) << reports[0];
}

// The page handed over just before the end (the shutdown prints the pending
// page, then waits for it): the try under way when the end comes is its
// last, so the end waits for one time-out, not two.
TEST(PrintSpooler, ATryUnderWayWhenTheEndComesIsThePagesLast)
{
    ScriptedSender sender({ SendOutcome::try_later });
    PrintSpooler spooler(sender, { 20ms, 600s, 5s });
    sender.hold();
    const TestPage page(6);
    spooler.print_page(page.image());
    ASSERT_TRUE(wait_until([&] { return sender.tries().size() == 1; }));
    std::thread end([&] { spooler.finish_pages(); });
    // Time for the end to be told before the try comes back.
    std::this_thread::sleep_for(200ms);
    sender.release();
    end.join();
    EXPECT_EQ(sender.tries().size(), 1U);
    const std::vector<std::string> reports = sender.reports();
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_EQ(reports[0], "the server said no to page 6; given up");
}

TEST(PrintSpooler, TheEndWaitsForAHungTryNoLongerThanItsBound)
{
    ScriptedSender sender({ SendOutcome::printed });
    auto spooler = std::make_unique<PrintSpooler>(sender, SpoolerTimes { 20ms, 300ms, 200ms });
    sender.hold();
    const TestPage first(1);
    const TestPage second(2);
    spooler->print_page(first.image());
    spooler->print_page(second.image());
    ASSERT_TRUE(wait_until([&] { return sender.tries().size() == 1; }));

    const auto start = std::chrono::steady_clock::now();
    spooler->finish_pages();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 200ms);
    const std::vector<std::string> reports = sender.reports();
    ASSERT_EQ(reports.size(), 2U) << "one line for each page not printed";
    for (const std::string& report : reports) {
        EXPECT_EQ(report, "the printer had not taken it when the program ended, 0 seconds after it was asked to");
    }
    // The hung try ends after all: nothing more is said about the pages.
    sender.release();
    spooler.reset();
    EXPECT_EQ(sender.reports().size(), 2U);
}

} // namespace
