#pragma once
// A second stack on the calling thread: resume() runs the fiber's body until
// it hands the thread back (or ends), and the body's hand_back() returns to
// whoever resumed it. Switching is a few hundred nanoseconds where waking a
// thread and waiting for its answer costs tens of microseconds, which is what
// a fuzz target that hands the drill thousands of keys a second cannot pay.
//
// Stacks are kept for the next fiber: a fresh one would fault in its pages
// again for every fuzz input. AddressSanitizer and ThreadSanitizer are told
// of each switch. The switch saves what the x86-64 System V calling
// convention asks a callee to keep, and the floating-point control words;
// unlike the C library's context switch it makes no system call to keep the
// signal mask, which nothing here changes. Linux on x86-64 here; in the
// browser's build (web_fiber.cpp) the fiber is Emscripten's, whose switch
// unwinds one stack and rewinds the other through Asyncify.

#if (defined(__x86_64__) && !defined(_WIN32)) || defined(__EMSCRIPTEN__)
#define CALIBRO_HAS_FIBER 1

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

class WebFiber;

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
    [[nodiscard]] bool finished() const;

private:
    void run_body();

    std::function<void()> body_;
    std::exception_ptr thrown_;
#if defined(__EMSCRIPTEN__)
    std::unique_ptr<WebFiber> fiber_;
#else
    [[noreturn]] static void enter();
    void switch_to_body();
    void switch_to_caller();

    // Each side's stack pointer while the other runs.
    void* caller_stack_pointer_ = nullptr;
    void* body_stack_pointer_ = nullptr;
    void* stack_ = nullptr;
    bool running_ = false;
    bool finished_ = false;
    // What the sanitizers need to follow the switches (unused without them).
    struct SanitizerNotes {
        void* fake_stack = nullptr;
        const void* caller_stack_bottom = nullptr;
        std::size_t caller_stack_size = 0;
        void* caller_tsan_fiber = nullptr;
        void* body_tsan_fiber = nullptr;
    } notes_;
#endif
};

#endif
