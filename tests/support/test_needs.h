#pragma once
// What a test needs beyond what every build of the suites has, said in the
// test itself: a build that lacks it skips the test and says why, and no
// list of test names elsewhere has to follow the tests. The browser's build
// runs the suites on one thread: std::thread's constructor throws, no mutex
// is ever held against anyone, and the drill runs only when a test settles it.

#include <gtest/gtest.h>

enum class TestNeed {
    threads_of_its_own, // it starts threads
    drill_running_beside_it, // it lets the drill run on by itself and looks at what it did meanwhile
    drill_thread_cpu_clock, // it reads the CPU clock of the drill's thread
    mutex_held_against_another, // it holds a mutex so that another's attempt to take it fails
};

#if defined(__EMSCRIPTEN__)
inline constexpr bool suites_have_threads = false;
#else
inline constexpr bool suites_have_threads = true;
#endif

[[nodiscard]] constexpr const char* test_need_text(TestNeed need)
{
    switch (need) {
    case TestNeed::threads_of_its_own:
        return "threads of its own";
    case TestNeed::drill_running_beside_it:
        return "the drill running beside it";
    case TestNeed::drill_thread_cpu_clock:
        return "the drill thread's CPU clock";
    case TestNeed::mutex_held_against_another:
        return "a mutex held against another thread";
    }
    return "";
}

// The first line of a test's body that needs more than one thread.
#define CALIBRO_TEST_NEEDS(need)                                                                                       \
    if (suites_have_threads) {                                                                                         \
    } else                                                                                                             \
        GTEST_SKIP() << "one thread here; it needs " << test_need_text(TestNeed::need)
