#pragma once
// A second stack on the calling thread: resume() runs the fiber's body until
// it hands the thread back (or ends), and the body's hand_back() returns to
// whoever resumed it. Switching is a few hundred nanoseconds where waking a
// thread and waiting for its answer costs tens of microseconds, which is what
// a fuzz target that hands the drill thousands of keys a second cannot pay.
//
// Stacks are kept for the next fiber: a fresh one would fault in its pages
// again for every fuzz input. AddressSanitizer and ThreadSanitizer are told
// of each switch. Linux only (ucontext).

#include <cstddef>
#include <exception>
#include <functional>
#include <ucontext.h>

class Fiber {
public:
    explicit Fiber(std::function<void()> body);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the body until it hands back or returns; rethrows what it threw.
    void resume();
    // On the fiber: hands the thread back to resume()'s caller.
    void hand_back();
    [[nodiscard]] bool finished() const { return finished_; }

private:
    static void enter();
    void switch_to_body();
    void switch_to_caller();

    std::function<void()> body_;
    ucontext_t caller_context_ {};
    ucontext_t body_context_ {};
    void* stack_ = nullptr;
    bool running_ = false;
    bool finished_ = false;
    std::exception_ptr thrown_;
    // What the sanitizers need to follow the switches (unused without them).
    struct SanitizerNotes {
        void* fake_stack = nullptr;
        const void* caller_stack_bottom = nullptr;
        std::size_t caller_stack_size = 0;
        void* caller_tsan_fiber = nullptr;
        void* body_tsan_fiber = nullptr;
    } notes_;
};
