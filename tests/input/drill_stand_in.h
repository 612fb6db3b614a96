#pragma once
// A runtime with the start-up traps and, as its drill_main, a stand-in for
// the drill's main routine that behaves like the drill's two handlers: the
// exit question ends by popping its return point 0, the error handler by
// resuming. Each records what ran and can be given extra steps.

#include "input/error_report.h"
#include "input/key_input.h"
#include "input/traps.h"
#include "test_platform.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class DrillStandIn : public ::testing::Test {
protected:
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
    std::vector<std::string> ran;
    std::function<void()> exit_question_steps;
    std::function<void()> error_handler_steps;

    void SetUp() override
    {
        reset_traps(*runtime);
        runtime->drill_main = [this](InputRuntime& r) { enter_drill(r); };
    }

    // The drill's own order: trap 1 on, then bound to handler 1.
    void bind_exit_question()
    {
        switch_key_trap(*runtime, 1, trap_action_on);
        set_key_trap(*runtime, 1, 1, 0);
    }

    // What the window thread's trap does with a press of a trap that is on.
    void press_trapped_key(std::size_t trap)
    {
        {
            std::lock_guard lock(runtime->traps.key_traps_lock);
            ++runtime->traps.key_traps[trap].pending;
        }
        runtime->events.pending_event.store(1);
    }

    [[nodiscard]] std::uint8_t pending_presses(std::size_t trap)
    {
        std::lock_guard lock(runtime->traps.key_traps_lock);
        return runtime->traps.key_traps[trap].pending;
    }

    // What the window thread does with a key that no trap takes.
    void put_key(std::uint8_t character, std::uint8_t scan)
    {
        KeyBuffer& buffer = runtime->keyboard.buffer;
        const std::uint8_t tail = buffer.tail.load();
        buffer.slots[tail - key_buffer_first_offset] = character;
        buffer.slots[tail - key_buffer_first_offset + 1] = scan;
        buffer.tail.store(tail + 2 == key_buffer_end_offset ? key_buffer_first_offset : tail + 2);
        wake_drill(runtime->wakeup);
    }

private:
    void enter_drill(InputRuntime& r)
    {
        if (r.traps.trap_entry) {
            r.traps.trap_entry = false;
            ran.push_back("exit question");
            if (exit_question_steps) {
                exit_question_steps();
            }
            EXPECT_EQ(pop_return_point(r), 0U);
            return;
        }
        if (r.error_trap.error_entry) {
            r.error_trap.error_entry = false;
            ran.push_back("error handler " + std::to_string(r.error_trap.error_number));
            EXPECT_TRUE(r.error_trap.in_error_handler);
            if (error_handler_steps) {
                error_handler_steps();
            }
            resume_after_error(r);
            return;
        }
        ADD_FAILURE() << "the drill's main routine entered again without a request";
    }
};
