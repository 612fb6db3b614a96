/*
 * Checks how stored key entries become the program's input. put_key fills the buffer, read_key
 * takes one entry if there is one, and wait_chars goes on until it has the number of keys asked
 * for. Both leave the buffer alone while an error is pending. A wait also dispatches events, so a
 * trap handler can run inside it and read keys first. The last test covers the mark that keeps a
 * rest from missing a wake.
 */
#include "drill_stand_in.h"
#include "test_needs.h"

#include <atomic>
#include <thread>

namespace {

using ReadKey = DrillStandIn;

// A nonzero character gives one byte and its scan code is dropped. A zero character gives two, so
// F1's scan code 59 arrives as a zero and ';'. With both bytes zero a single zero byte comes out,
// which still differs from the empty string that means no key.
TEST_F(ReadKey, EntryBecomesOneByteOrZeroAndScanCode)
{
    struct Case {
        const char* name;
        std::uint8_t character;
        std::uint8_t scan;
        ByteString expected;
    };
    const Case cases[] = {
        {"s", 115, 31, "s"},
        {"F1 without a trap", 0, 59, ByteString{'\0', ';'}},
        {"Ctrl with @", 0, 0, ByteString(1, '\0')},
        {"Alt with S", 0, 31, ByteString{'\0', '\x1f'}},
        {"Ctrl with S", 19, 31, "\x13"},
        {"a character above 127", 0xE8, 0, "\xE8"},
    };
    for (const Case& c : cases) {
        put_key(c.character, c.scan);
        EXPECT_EQ(read_key(*runtime), c.expected) << c.name;
    }
    EXPECT_EQ(read_key(*runtime), "") << "the buffer is empty again";
}

// Offset 60 is the last slot. 'a' goes there and the tail wraps to 30; 'b' then goes to 30 and the
// tail moves to 32. The head takes the same path as the two are read.
TEST_F(ReadKey, HeadWrapsFromTheLastSlotToTheFirst)
{
    runtime->keyboard.buffer.head = 60;
    runtime->keyboard.buffer.tail = 60;
    put_key('a', 30);
    put_key('b', 48);
    EXPECT_EQ(runtime->keyboard.buffer.tail.load(), 32);
    EXPECT_EQ(read_key(*runtime), "a");
    EXPECT_EQ(runtime->keyboard.buffer.head.load(), 30);
    EXPECT_EQ(read_key(*runtime), "b");
    EXPECT_EQ(runtime->keyboard.buffer.head.load(), 32);
}

TEST_F(ReadKey, PendingErrorLeavesTheKeyInTheBuffer)
{
    put_key('s', 31);
    runtime->errors.pending_error = 5;
    EXPECT_EQ(read_key(*runtime), "");
    EXPECT_EQ(runtime->keyboard.buffer.head.load(), 30);
    runtime->errors.pending_error = 0;
    EXPECT_EQ(read_key(*runtime), "s");
}

using WaitChars = DrillStandIn;

// Up counts as one key and gives only its zero byte. Its scan code 72 is lost here, where read_key
// would return both bytes.
TEST_F(WaitChars, TakesTheFirstByteOfEachWaitingKey)
{
    put_key('a', 30);
    put_key(0, 72); // Up
    put_key('b', 48);
    put_key('c', 46);
    EXPECT_EQ(wait_chars(*runtime, 3), (ByteString{'a', '\0', 'b'}));
    EXPECT_EQ(read_key(*runtime), "c");
}

TEST_F(WaitChars, ZeroKeysReturnsAtOnceWithoutDispatching)
{
    bind_exit_question();
    press_trapped_key(1);
    EXPECT_EQ(wait_chars(*runtime, 0), "");
    EXPECT_TRUE(ran.empty());
    // The event is still pending, which shows that no dispatch took it.
    EXPECT_EQ(runtime->events.pending_event.load(), 1);
}

TEST_F(WaitChars, NegativeCountRaisesBadFileNameOrNumber)
{
    put_key('a', 30);
    EXPECT_EQ(wait_chars(*runtime, -1), "");
    EXPECT_EQ(runtime->errors.pending_error, 52);
    EXPECT_EQ(wait_chars(*runtime, 1), "") << "a pending error takes no key";
    EXPECT_EQ(runtime->keyboard.buffer.head.load(), 30);
}

TEST_F(WaitChars, StopEndsTheWaitWithoutParking)
{
    runtime->shutdown.stop_requested = 1;
    (void)wait_chars(*runtime, 2);
    EXPECT_EQ(runtime->program_end.parked_threads.load(), 0U) << "the thread parks at its next dispatch, not here";
}

// The handler runs on the waiting thread and takes 'n'. The window thread stores Down only after
// that, so wait_chars has to keep waiting once the handler has returned, and then gives Down's
// zero byte.
TEST_F(WaitChars, TrapRunsInsideTheWaitWhichThenGoesOnForAKeyOfItsOwn)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    bind_exit_question();
    std::atomic<bool> question_shown{false};
    std::atomic<bool> question_answered{false};
    ByteString answer;
    exit_question_steps = [&] {
        question_shown = true;
        ASSERT_TRUE(wait_until([&] { return !(answer = read_key(*runtime)).empty(); }));
        question_answered = true;
    };
    std::thread window([&] {
        (void)wait_until([&] { return question_shown.load(); });
        put_key('n', 49);
        (void)wait_until([&] { return question_answered.load(); });
        put_key(0, 80); // Down
    });
    press_trapped_key(1);
    const ByteString key = wait_chars(*runtime, 1);
    window.join();
    EXPECT_EQ(ran, std::vector<std::string>{"exit question"});
    EXPECT_EQ(answer, "n");
    EXPECT_EQ(key, ByteString(1, '\0'));
    EXPECT_EQ(runtime->traps.return_count, 0U);
}

TEST(RestUntilWoken, AWakeBetweenTheMarkAndTheRestEndsTheRestAtOnce)
{
    // A key stored after a wait found the buffer empty but before it rested.
    DrillWakeup wakeup;
    // The mark is taken before the wake. A wait that takes its mark before looking at the buffer
    // therefore cannot sleep through a key stored in between.
    const std::uint64_t mark = wake_mark(wakeup);
    wake_drill(wakeup);
    const auto start = std::chrono::steady_clock::now();
    rest_until_woken(wakeup, mark, std::chrono::seconds(2));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    // Without a wake the rest lasts its limit.
    const auto quiet_start = std::chrono::steady_clock::now();
    rest_until_woken(wakeup, wake_mark(wakeup), std::chrono::milliseconds(30));
    EXPECT_GE(std::chrono::steady_clock::now() - quiet_start, std::chrono::milliseconds(30));
}

} // namespace
