// One writer thread presses keys while one reader thread drains the slots:
// every entry arrives once, in order, with both bytes of the same press.
// Meant to run under ThreadSanitizer as well.

#include "input/keyboard.h"

#include "key_buffer_reading.h"
#include "test_needs.h"
#include "test_platform.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(KeyBufferThreads, ReaderSeesEveryPressInOrder)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    TestPlatform platform;
    auto runtime = make_test_runtime(platform);
    reset_keyboard(*runtime);
    KeyBuffer& buffer = runtime->keyboard.buffer;

    // Lower-case letters and their scan codes, pressed over and over.
    const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
    const std::vector<int> scans
        = { 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50 };
    constexpr int presses = 20000;

    std::thread writer([&] {
        for (int i = 0; i < presses; ++i) {
            // A full buffer would drop the press; wait for the reader to make room.
            while (next_buffer_offset(buffer.tail.load(std::memory_order_relaxed))
                == buffer.head.load(std::memory_order_acquire))
                std::this_thread::yield();
            key_down(*runtime, static_cast<unsigned char>(letters[static_cast<std::size_t>(i) % letters.size()]));
        }
    });
    std::vector<BufferedKey> received;
    received.reserve(presses);
    std::thread reader([&] {
        while (received.size() < static_cast<std::size_t>(presses)) {
            if (const auto key = take_buffered_key(buffer))
                received.push_back(*key);
            else
                std::this_thread::yield();
        }
    });
    writer.join();
    reader.join();

    ASSERT_EQ(received.size(), static_cast<std::size_t>(presses));
    for (std::size_t i = 0; i < received.size(); ++i) {
        const std::size_t letter = i % letters.size();
        ASSERT_EQ(received[i], (BufferedKey { static_cast<unsigned char>(letters[letter]), scans[letter] }))
            << "entry " << i;
    }
    EXPECT_EQ(buffer.head.load(), buffer.tail.load());
}

} // namespace
