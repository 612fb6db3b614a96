// The end of the Windows process: at once, with its status, running no
// library's detach code. That code runs after the other threads have been
// ended where they stood, so it can wait for ever on a lock one of them held.

#include "platform/system_process.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Where the library's detach code says that it ran (a file: the ended
// process's standard error does not reach the test under Wine).
std::string detach_mark()
{
    return CALIBRO_TEST_OUTPUT_DIR "/process_end_detach_ran";
}

// Loads detach_probe.dll, from beside this program, and arms its detach
// code: at the end of the process it waits five seconds and leaves its mark.
void load_waiting_detach_code()
{
    using Arm = void (*)(const char*);
    HMODULE probe = LoadLibraryA("detach_probe.dll");
    // Through void (*)(): GetProcAddress's type fits no function.
    const FARPROC found = probe != nullptr ? GetProcAddress(probe, "arm_detach_probe") : nullptr;
    const auto arm = reinterpret_cast<Arm>(reinterpret_cast<void (*)()>(found));
    if (arm == nullptr) {
        std::fputs("detach_probe.dll not loaded\n", stderr);
        std::_Exit(99);
    }
    arm(detach_mark().c_str());
}

class ProcessEndDeathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::filesystem::create_directories(CALIBRO_TEST_OUTPUT_DIR);
        std::filesystem::remove(detach_mark());
    }
    static bool detach_ran() { return std::filesystem::exists(detach_mark()); }
};

TEST_F(ProcessEndDeathTest, EndsAtOnceWithItsStatusPastDetachCode)
{
    EXPECT_EXIT(
        {
            // A thread in the middle of its work, as the drill's is.
            CreateThread(nullptr, 0, [](LPVOID) -> DWORD { Sleep(INFINITE); return 0; }, nullptr, 0, nullptr);
            load_waiting_detach_code();
            end_process_at_once(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_FALSE(detach_ran()) << "the end ran the detach code";
}

// The detach code above does run where a process ends the usual way: the
// case above would see it if the end ran it.
TEST_F(ProcessEndDeathTest, TheUsualEndRunsTheDetachCode)
{
    EXPECT_EXIT(
        {
            load_waiting_detach_code();
            ExitProcess(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(detach_ran());
}

} // namespace
