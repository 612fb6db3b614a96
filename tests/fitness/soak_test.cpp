// Ten runs of fifty readings through the running drill with answers drawn
// from a fixed seed: every verdict must follow the measure on the screen, and
// the heap must not grow from one reading to the next.

#include "drill_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CALIBRO_SANITIZED_HEAP 1
// The sanitizers replace malloc, so the allocator's own statistics say nothing.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

std::size_t heap_in_use()
{
#ifdef CALIBRO_SANITIZED_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

struct ReadingState {
    float reading = 0;
    float readings_total = 0;
    float right_count = 0;
    float wrong_count = 0;
    float tens = 0;
    float units = 0;
    float fraction = 0;

    // The measure shown, in hundredths of a millimetre.
    [[nodiscard]] int measure_hundredths() const
    {
        return static_cast<int>(std::lround((static_cast<double>(tens) * 10 + units + fraction) * 100));
    }
};

class Soak : public ::testing::Test {
protected:
    static constexpr int runs = 10;
    static constexpr int readings_per_run = 50;
    // A key that means nothing to the drill's fields: it ends a wait.
    static constexpr KeyCode any_key = 'x';
    // The drill's own strings stay short and allocate nothing; this only
    // leaves room for the allocator's bookkeeping.
    static constexpr std::size_t heap_tolerance = 1024;

    DrillHarness harness;
    std::mt19937 answers { 20240611 };

    // The drill's variables, read while it rests.
    ReadingState look()
    {
        ReadingState state;
        harness.inspect([&](const DrillState& d) {
            state = { d.reading, d.readings_total, d.right_count, d.wrong_count, d.tens, d.units, d.fraction };
        });
        return state;
    }

    void press_all(std::string_view keys)
    {
        for (const char c : keys) {
            harness.press(static_cast<unsigned char>(c));
        }
    }

    void settle()
    {
        ASSERT_TRUE(harness.settle(std::chrono::seconds(30))) << "the drill did not come back to a wait";
    }

    // From the title to the first reading's answer: a key for the title, the
    // name, its confirmation, 50 readings, and two keys that cut the first
    // reading's two five-second pauses short.
    void start_run()
    {
        press_all("xSOAK\rS++++Sxx");
        settle();
    }

    // The answer as the student types it: the right measure, or one off by
    // 0.05 to 1 mm in either direction.
    static std::string answer_text(int hundredths, bool trailing_zero)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d.%02d", hundredths / 100, hundredths % 100);
        std::string answer = text;
        if (!trailing_zero && answer.back() == '0') {
            answer.pop_back();
        }
        return answer.size() < 5 ? answer + '\r' : answer;
    }
};

TEST_F(Soak, FiveHundredReadingsJudgedByTheirMeasureWithoutHeapGrowth)
{
    harness.start();
    ASSERT_TRUE(harness.settle());
    harness.finish_animation();
    harness.press(any_key);

    std::size_t first_run_at_tenth = 0;
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        start_run();
        std::size_t at_tenth = 0;
        int right = 0;
        int wrong = 0;
        for (int reading = 1; reading <= readings_per_run; ++reading) {
            SCOPED_TRACE("reading " + std::to_string(reading));
            const ReadingState state = look();
            ASSERT_EQ(state.reading, static_cast<float>(reading));
            ASSERT_EQ(state.readings_total, static_cast<float>(readings_per_run));
            // The verdict of every reading before this one.
            ASSERT_EQ(state.right_count, static_cast<float>(right));
            ASSERT_EQ(state.wrong_count, static_cast<float>(wrong));
            const int measure = state.measure_hundredths();
            ASSERT_GE(measure, 0);
            ASSERT_LE(measure, 7895);
            ASSERT_EQ(measure % 5, 0);

            if (reading == 10) {
                at_tenth = heap_in_use();
                if (run == 1) {
                    first_run_at_tenth = at_tenth;
                }
            }
            if (reading == readings_per_run) {
                // Measured where the tenth was: at the answer wait, with nothing typed yet.
                const std::size_t at_last = heap_in_use();
                EXPECT_LE(at_last, at_tenth + heap_tolerance) << "heap grew from reading 10 to reading 50";
            }

            const bool answer_right = std::bernoulli_distribution(0.5)(answers);
            int typed = measure;
            if (!answer_right) {
                const int off = std::uniform_int_distribution(1, 20)(answers) * 5;
                typed = measure >= off && std::bernoulli_distribution(0.5)(answers) ? measure - off : measure + off;
            }
            press_all(answer_text(typed, std::bernoulli_distribution(0.5)(answers)));
            press_all("S");
            (answer_right ? right : wrong) += 1;
            // Another seed for the next reading's random draw.
            harness.platform.clock.advance(std::uniform_int_distribution<std::uint32_t>(1, 5000)(answers));
            press_all(reading < readings_per_run ? "xxx" : "x");
            settle();
        }

        // The statistics; the answer lists wait for a key at every answer while their line count is 20.
        for (int attempt = 0; attempt < 8 && look().right_count + look().wrong_count != 0; ++attempt) {
            const ReadingState state = look();
            ASSERT_EQ(state.right_count, static_cast<float>(right));
            ASSERT_EQ(state.wrong_count, static_cast<float>(wrong));
            harness.press('N');
            settle();
        }
        ASSERT_EQ(look().right_count + look().wrong_count, 0.0F) << "the drill did not go back to the title";
    }
    EXPECT_LE(heap_in_use(), first_run_at_tenth + heap_tolerance) << "heap grew over the soak";
    EXPECT_TRUE(harness.platform.message_boxes.shown().empty());
    EXPECT_TRUE(harness.platform.printer.pages().empty());
}

} // namespace
