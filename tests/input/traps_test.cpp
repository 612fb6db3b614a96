/*
 * Covers the traps that let a key or a timer run a handler, and the stack, pause and stop rules
 * around them. A trapped press or a due timer only marks its trap as pending and raises
 * pending_event; the handler runs later, when the drill thread calls dispatch_events. A dispatch
 * looks at a stop first, then waits out a pause, and only then runs handlers. The timer thread
 * shares the timer traps with the drill, so tests that change them while it runs hold
 * timer_traps_lock.
 */
#include "drill_stand_in.h"
#include "test_needs.h"

#include "input/keyboard.h"
#include "platform/system_clock.h"

#include <atomic>
#include <thread>

namespace {

using KeyTraps = DrillStandIn;

// Traps 1 to 10 follow the function keys, 11 to 14 the arrows, and 30 and 31 the last two function
// keys. Those checked outside these ranges have code 0. Only the arrows have an alt_code. Every
// trap checked starts unbound and off.
TEST_F(KeyTraps, StartUpGivesTheFunctionAndArrowKeysTheirCodes)
{
    struct Case {
        std::size_t trap;
        std::uint32_t code;
        std::uint32_t alt_code;
    };
    const Case cases[] = {
        { 0, 0, 0 },
        { 1, 0x3B00, 0 },
        { 2, 0x3C00, 0 },
        { 10, 0x4400, 0 },
        { 11, 0x4800, 100264 },
        { 12, 0x4B00, 100260 },
        { 13, 0x4D00, 100262 },
        { 14, 0x5000, 100258 },
        { 15, 0, 0 },
        { 29, 0, 0 },
        { 30, 0x8500, 0 },
        { 31, 0x8600, 0 },
    };
    for (const Case& c : cases) {
        const KeyTrap& trap = runtime->traps.key_traps[c.trap];
        EXPECT_EQ(trap.code, c.code) << "trap " << c.trap;
        EXPECT_EQ(trap.alt_code, c.alt_code) << "trap " << c.trap;
        EXPECT_EQ(trap.handler, 0);
        EXPECT_EQ(trap.state, trap_off);
    }
    ASSERT_EQ(runtime->traps.timer_traps.size(), 1U);
    EXPECT_EQ(runtime->traps.timer_traps[0].active, 1);
    EXPECT_EQ(runtime->traps.timer_traps[0].handler, 0);
    EXPECT_EQ(runtime->traps.timer_traps[0].state, trap_off);
    // The size is the room set aside, not the number of entries; return_count holds that.
    EXPECT_EQ(runtime->traps.return_stack.size(), 64U);
    EXPECT_EQ(runtime->traps.return_count, 0U);
}

// Without a press, binding alone runs nothing. After the handler has run, the press is used up,
// the return point is popped and the busy and entry flags are down again, so a later dispatch
// starts from a clean state.
TEST_F(KeyTraps, DueTrapRunsItsHandlerAtTheNextDispatchAndNothingRepeats)
{
    bind_exit_question();
    dispatch_events(*runtime, 40);
    EXPECT_TRUE(ran.empty()) << "a bound trap with no press runs nothing";

    press_trapped_key(1);
    dispatch_events(*runtime, 40);
    EXPECT_EQ(ran, std::vector<std::string> { "exit question" });
    EXPECT_EQ(pending_presses(1), 0);
    EXPECT_EQ(runtime->traps.return_count, 0U);
    EXPECT_FALSE(runtime->traps.key_handler_busy);
    EXPECT_FALSE(runtime->traps.trap_entry);
    EXPECT_EQ(runtime->events.repeat_step, 0);
    EXPECT_EQ(runtime->events.pending_event.load(), 0);
}

// Presses are counted and not merged while the trap is on, and a single dispatch works through
// both of them.
TEST_F(KeyTraps, TwoPressesRunTheHandlerTwice)
{
    bind_exit_question();
    press_trapped_key(1);
    press_trapped_key(1);
    dispatch_events(*runtime, 40);
    EXPECT_EQ(ran, (std::vector<std::string> { "exit question", "exit question" }));
    EXPECT_EQ(pending_presses(1), 0);
}

// key_handler_busy keeps a dispatch made inside the handler from starting it again. The press
// stays counted, and the outer dispatch runs it once the first run has returned.
TEST_F(KeyTraps, PressWhileTheHandlerRunsWaitsUntilItHasReturned)
{
    bind_exit_question();
    std::size_t runs_seen_by_nested_dispatch = 0;
    exit_question_steps = [&] {
        // Only the first run presses again; without this check each run would cause another.
        if (ran.size() == 1) {
            press_trapped_key(1);
            // A step of the question ends and the drill checks its events.
            dispatch_events(*runtime, 2000);
            runs_seen_by_nested_dispatch = ran.size();
            EXPECT_TRUE(runtime->traps.key_handler_busy);
        }
    };
    press_trapped_key(1);
    dispatch_events(*runtime, 40);
    EXPECT_EQ(runs_seen_by_nested_dispatch, 1U) << "the handler must not run inside itself";
    EXPECT_EQ(ran, (std::vector<std::string> { "exit question", "exit question" }));
    EXPECT_EQ(runtime->traps.return_count, 0U);
}

// Trap 2 is bound but never switched on, since binding leaves the state alone. Trap 1 is stopped,
// so its press is remembered without being run.
TEST_F(KeyTraps, OnlyATrapThatIsOnRunsItsHandler)
{
    bind_exit_question();
    set_key_trap(*runtime, 2, 1, 0); // bound but still off
    press_trapped_key(2);
    switch_key_trap(*runtime, 1, trap_action_stop);
    press_trapped_key(1);
    dispatch_events(*runtime, 40);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(pending_presses(1), 1);

    // Switching on raises pending_event for the remembered press. Without that the next dispatch
    // would have no sign that work is waiting.
    switch_key_trap(*runtime, 1, trap_action_on);
    EXPECT_EQ(runtime->events.pending_event.load(), 1);
    dispatch_events(*runtime, 40);
    EXPECT_EQ(ran, std::vector<std::string> { "exit question" });
}

// Stopping cuts 3 counted presses down to 1, and off clears them. Switching on keeps the count and
// raises the event only when it is above zero.
TEST_F(KeyTraps, SwitchingKeepsOrForgetsCountedPresses)
{
    struct Case {
        const char* name;
        std::uint8_t presses;
        std::int32_t action;
        std::uint8_t state_after;
        std::uint8_t presses_after;
        std::int32_t pending_event_after;
    };
    const Case cases[] = {
        { "off forgets", 3, trap_action_off, trap_off, 0, 0 },
        { "stop remembers one", 3, trap_action_stop, trap_stopped, 1, 0 },
        { "stop with none", 0, trap_action_stop, trap_stopped, 0, 0 },
        { "on raises remembered presses", 1, trap_action_on, trap_on, 1, 1 },
        { "on with none", 0, trap_action_on, trap_on, 0, 0 },
    };
    for (const Case& c : cases) {
        runtime->traps.key_traps[5].pending = c.presses;
        // Cleared for each row, or the event raised by one row would show up in the next.
        runtime->events.pending_event = 0;
        switch_key_trap(*runtime, 5, c.action);
        EXPECT_EQ(runtime->traps.key_traps[5].state, c.state_after) << c.name;
        EXPECT_EQ(runtime->traps.key_traps[5].pending, c.presses_after) << c.name;
        EXPECT_EQ(runtime->events.pending_event.load(), c.pending_event_after) << c.name;
    }
}

// Number 0 stands for the whole table, including entry 0 itself. Counts of 2 and 4 both become 1
// on stop, the same rule as for a single trap.
TEST_F(KeyTraps, TrapNumberZeroSwitchesAllTraps)
{
    runtime->traps.key_traps[0].pending = 2;
    runtime->traps.key_traps[31].pending = 4;
    switch_key_trap(*runtime, 0, trap_action_stop);
    for (const KeyTrap& trap : runtime->traps.key_traps) {
        EXPECT_EQ(trap.state, trap_stopped);
    }
    EXPECT_EQ(runtime->traps.key_traps[0].pending, 1);
    EXPECT_EQ(runtime->traps.key_traps[31].pending, 1);
    switch_key_trap(*runtime, 0, trap_action_off);
    EXPECT_EQ(runtime->traps.key_traps[31].pending, 0);
    EXPECT_EQ(runtime->traps.key_traps[17].state, trap_off);
}

// Binding a new handler drops presses counted for the old one, but a stopped trap stays stopped
// until it is switched.
TEST_F(KeyTraps, BindingKeepsTheStateAndClearsCountedPresses)
{
    switch_key_trap(*runtime, 3, trap_action_stop);
    runtime->traps.key_traps[3].pending = 1;
    set_key_trap(*runtime, 3, 1, 77);
    EXPECT_EQ(runtime->traps.key_traps[3].state, trap_stopped);
    EXPECT_EQ(runtime->traps.key_traps[3].pending, 0);
    EXPECT_EQ(runtime->traps.key_traps[3].handler, 1);
    EXPECT_EQ(runtime->traps.key_traps[3].argument, 77U);
}

// Traps 1 to 31 can be bound. Number 0 is an error here, although switching accepts it for all
// traps. The last argument of switch_timer_trap says whether a timer number was given: with true,
// timer 1 is refused because only timer 0 exists.
TEST_F(KeyTraps, BadNumbersRaiseIllegalFunctionCall)
{
    const std::pair<const char*, std::function<void(Runtime&)>> cases[] = {
        { "bind trap 0", [](Runtime& r) { set_key_trap(r, 0, 1, 0); } },
        { "bind trap 32", [](Runtime& r) { set_key_trap(r, 32, 1, 0); } },
        { "switch trap -1", [](Runtime& r) { switch_key_trap(r, -1, trap_action_on); } },
        { "switch trap 32", [](Runtime& r) { switch_key_trap(r, 32, trap_action_on); } },
        { "timer 1", [](Runtime& r) { switch_timer_trap(r, 1, trap_action_on, true); } },
        { "free the main timer", [](Runtime& r) { switch_timer_trap(r, 0, trap_action_free, false); } },
    };
    for (const auto& [name, operation] : cases) {
        // An error left over from the row before would hold the next operation back, and the row
        // would then pass without testing anything.
        runtime->errors.pending_error = 0;
        operation(*runtime);
        EXPECT_EQ(runtime->errors.pending_error, 5) << name;
    }
}

// The operations return without changing anything, and the first error stays in place for whoever
// handles it.
TEST_F(KeyTraps, APendingErrorHoldsTrapOperationsBack)
{
    runtime->errors.pending_error = 9;
    set_key_trap(*runtime, 1, 1, 0);
    switch_key_trap(*runtime, 1, trap_action_on);
    switch_timer_trap(*runtime, 0, trap_action_on, false);
    EXPECT_EQ(runtime->traps.key_traps[1].handler, 0);
    EXPECT_EQ(runtime->traps.key_traps[1].state, trap_off);
    EXPECT_EQ(runtime->traps.timer_traps[0].state, trap_off);
    EXPECT_EQ(runtime->errors.pending_error, 9);
}

TEST_F(KeyTraps, MainTimerSwitchesWithoutANumber)
{
    switch_timer_trap(*runtime, 0, trap_action_on, false);
    EXPECT_EQ(runtime->traps.timer_traps[0].state, trap_on);
    runtime->traps.timer_traps[0].pending = 1;
    runtime->traps.timer_traps[0].last_firing = 12.5;
    // Off also clears the mark and the time of the last firing, so 12.5 goes back to 0.
    switch_timer_trap(*runtime, 7, trap_action_off, false); // the number is not given, so it is ignored
    EXPECT_EQ(runtime->errors.pending_error, 0);
    EXPECT_EQ(runtime->traps.timer_traps[0].state, trap_off);
    EXPECT_EQ(runtime->traps.timer_traps[0].pending, 0);
    EXPECT_EQ(runtime->traps.timer_traps[0].last_firing, 0.0);
}

using ReturnStack = DrillStandIn;

// The points are 0, 1 and 2 in turn, since a pop refuses a number that is no call site. The
// pattern would also show entries lost or moved when the stack is copied.
TEST_F(ReturnStack, GrowsByDoublingAndKeepsItsContents)
{
    // Full at 64, 128, 256, …: each time it doubles.
    for (std::uint32_t i = 0; i < 16384; ++i) {
        push_return_point(*runtime, i % 3);
    }
    // The stack doubles with the push that fills it and not with the next one: after 16384 pushes
    // the room is already 32768.
    EXPECT_EQ(runtime->traps.return_stack.size(), 32768U);
    push_return_point(*runtime, 2);
    EXPECT_EQ(pop_return_point(*runtime), 2U);
    // The decrement inside the condition lets the unsigned counter run from 16383 down to 0
    // without wrapping.
    for (std::uint32_t i = 16384; i-- > 0;) {
        ASSERT_EQ(pop_return_point(*runtime), i % 3) << "entry " << i;
    }
    EXPECT_EQ(runtime->errors.pending_error, 0);
}

// The 0 returned is also a valid return point, so a caller can tell the failure only by
// pending_error. The raised event brings the error to the next dispatch.
TEST_F(ReturnStack, PopFromAnEmptyStackRaisesReturnWithoutCall)
{
    EXPECT_EQ(pop_return_point(*runtime), 0U);
    EXPECT_EQ(runtime->errors.pending_error, 3);
    EXPECT_EQ(runtime->events.pending_event.load(), 1);
}

// A push stores the number unchecked; the pop is what checks it. The bad entry is removed all the
// same, leaving the count at 0.
TEST_F(ReturnStack, PointThatIsNoCallSiteRaisesReturnWithoutCall)
{
    push_return_point(*runtime, 7);
    EXPECT_EQ(pop_return_point(*runtime), 0U);
    EXPECT_EQ(runtime->errors.pending_error, 3);
    EXPECT_EQ(runtime->traps.return_count, 0U);
}

using PauseAndStop = DrillStandIn;

TEST_F(PauseAndStop, PausedDispatchWaitsUntilThePauseIsCleared)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    bind_exit_question();
    press_trapped_key(1);
    runtime->events.paused = true;
    std::atomic<bool> cleared { false };
    std::thread window([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the key goes down, so a dispatch released by that key is certain to find it
        // true.
        cleared = true;
        key_down(*runtime, 'x'); // the key that ends the pause
    });
    dispatch_events(*runtime, 40);
    // Read before the join. Afterwards it would be true even if the dispatch had not waited at
    // all.
    const bool returned_after_clear = cleared.load();
    window.join();
    EXPECT_TRUE(returned_after_clear);
    EXPECT_EQ(ran, std::vector<std::string> { "exit question" }) << "the trap runs once the pause ends";
}

// The program is paused, has a trap due and is asked to stop, all at once. The stop wins: the
// dispatch neither waits for the pause to end nor runs the handler.
TEST_F(PauseAndStop, StopParksTheDrillThreadBeforeAnyTrapRuns)
{
    bind_exit_question();
    press_trapped_key(1);
    runtime->events.paused = true;
    runtime->shutdown.stop_requested = 1;
    // Set beforehand so that parking ends at once with DrillThreadReleased. Otherwise this single
    // thread would sleep with nobody to release it.
    runtime->program_end.release_parked_threads = true;
    EXPECT_THROW(dispatch_events(*runtime, 40), DrillThreadReleased);
    EXPECT_EQ(runtime->program_end.parked_threads.load(), parked_drill);
    EXPECT_TRUE(ran.empty());
}

// Parking records the thread in parked_threads before it sleeps, which is what the test waits for.
// The only way out is the exception thrown on release.
TEST_F(PauseAndStop, ParkedDrillThreadSleepsUntilReleased)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    std::atomic<bool> released { false };
    std::thread drill([&] {
        try {
            park_drill_thread(*runtime);
        } catch (const DrillThreadReleased&) {
            released = true;
        }
    });
    EXPECT_TRUE(wait_until([&] { return runtime->program_end.parked_threads.load() == parked_drill; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_FALSE(released.load()) << "a parked thread stays parked";
    // The flag has to be set before the wake, or the woken thread could find nothing changed and
    // go back to sleep.
    runtime->program_end.release_parked_threads = true;
    wake_drill(runtime->wakeup);
    drill.join();
    EXPECT_TRUE(released.load());
}

using TimerThread = DrillStandIn;

// Takes the timer thread through its life on a clock the test moves by hand: an unbound trap, a
// bound trap not yet due, a due trap, and the stop.
TEST_F(TimerThread, RestsUntilABoundTrapIsDueMarksItAndParksItselfOnStop)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    // The clock counts milliseconds and the traps seconds, so this puts the time at 5.0.
    platform.clock.advance(5000);
    switch_timer_trap(*runtime, 0, trap_action_on, false);
    std::thread timer([&] { run_timer_thread(*runtime); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runtime->events.pending_event.load(), 0) << "the unbound main timer never fires";

    {
        std::lock_guard lock(runtime->traps.timer_traps_lock);
        runtime->traps.timer_traps[0].handler = 3;
        runtime->traps.timer_traps[0].interval_seconds = 10.0;
        runtime->traps.timer_traps[0].last_firing = 0.0;
    }
    // The thread is resting on the old settings and has to be woken to work out the new due time.
    wake_timer_thread(*runtime);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(runtime->events.pending_event.load(), 0) << "5 s of a 10 s interval have passed";
    // The test's clock jumps; a real one would have reached the due time the
    // thread rests until.
    platform.clock.advance(5000);
    // Now 10 s have passed since last_firing at 0.0, which is the full interval, so the trap is
    // due.
    wake_timer_thread(*runtime);
    EXPECT_TRUE(wait_until([&] { return runtime->events.pending_event.load() == 1; }));

    // The stop flag alone does not end a rest, so a wake has to follow it. The thread then records
    // itself as parked and returns, which lets the join finish.
    runtime->shutdown.stop_requested = 1;
    wake_timer_thread(*runtime);
    timer.join();
    EXPECT_EQ(runtime->program_end.parked_threads.load(), parked_timer);
    EXPECT_EQ(runtime->traps.timer_traps[0].pending, 1);
    EXPECT_EQ(runtime->traps.timer_traps[0].last_firing, 10.0);

    runtime->shutdown.stop_requested = 0; // a dispatch would park on the stop
    dispatch_events(*runtime, 40);
    EXPECT_EQ(runtime->traps.timer_traps[0].pending, 0) << "the dispatch takes the mark";
}

// With a real clock nobody wakes the thread: it wakes by itself when the
// trap falls due.
TEST(TimerThreadOnARealClock, WakesWhenABoundTrapFallsDue)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    TestPlatform platform;
    auto runtime = make_test_runtime(platform);
    SystemClock clock;
    runtime->platform.clock = &clock;
    // There is no fixture here to prepare the traps, so this comes before timer_traps[0] is used.
    reset_traps(*runtime);
    {
        std::lock_guard lock(runtime->traps.timer_traps_lock);
        runtime->traps.timer_traps[0].handler = 3;
        runtime->traps.timer_traps[0].interval_seconds = 0.05;
        // Counting starts from the present time, turned into seconds. That makes the trap due 50
        // ms from now and not at once.
        runtime->traps.timer_traps[0].last_firing = clock.process_milliseconds() / 1000.0;
    }
    switch_timer_trap(*runtime, 0, trap_action_on, false);
    std::thread timer([&] { run_timer_thread(*runtime); });
    // The thread gets no wake before this point, so the event can only come from its own timed
    // rest.
    EXPECT_TRUE(wait_until([&] { return runtime->events.pending_event.load() == 1; }));
    runtime->shutdown.stop_requested = 1;
    wake_timer_thread(*runtime);
    timer.join();
    EXPECT_EQ(runtime->program_end.parked_threads.load(), parked_timer);
}

} // namespace
