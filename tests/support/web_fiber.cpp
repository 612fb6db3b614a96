// The fiber of the browser's build, on Emscripten's fibers: a switch unwinds
// the running stack into its context's save area and rewinds the other one
// (Asyncify), so no JavaScript exception may pass through while one is under
// way. The body catches what it throws and resume() rethrows it once the
// caller's stack stands again.

#include "fiber.h"

#include <emscripten/fiber.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// As the page gives its drill.
constexpr std::size_t stack_bytes = 1024 * 1024;
// Room for the frames a switch unwinds: the body's, or the test's from main down.
constexpr std::size_t unwind_bytes = 256 * 1024;
// The compiler lays out frames, and the arguments of a variadic call, from a
// stack pointer it takes to be 16-byte aligned: on a stack 8 bytes off,
// snprintf reads its double from the wrong place. malloc and new char[] give
// only 8 here.
constexpr auto stack_alignment = static_cast<std::align_val_t>(16);

struct FreeStack {
    void operator()(char* stack) const { ::operator delete(stack, stack_alignment); }
};

} // namespace

struct Fiber::Contexts {
    emscripten_fiber_t caller {};
    emscripten_fiber_t body {};
    std::unique_ptr<char, FreeStack> stack { static_cast<char*>(::operator new(stack_bytes, stack_alignment)) };
    std::unique_ptr<char[]> caller_unwind = std::make_unique<char[]>(unwind_bytes);
    std::unique_ptr<char[]> body_unwind = std::make_unique<char[]>(unwind_bytes);
};

Fiber::Fiber(std::function<void()> body)
    : body_(std::move(body))
    , contexts_(std::make_unique<Contexts>())
{
    emscripten_fiber_init(&contexts_->body, &Fiber::enter, this, contexts_->stack.get(), stack_bytes,
        contexts_->body_unwind.get(), unwind_bytes);
}

Fiber::~Fiber()
{
    if (running_ && !finished_) {
        // Its frames are abandoned; nothing could resume them.
        std::fputs("fiber destroyed while its body runs\n", stderr);
        std::abort();
    }
}

void Fiber::enter(void* fiber)
{
    auto& self = *static_cast<Fiber*>(fiber);
    self.run_body();
    // An Emscripten fiber's entry must not return; a finished one is never resumed.
    for (;;) {
        self.hand_back();
    }
}

void Fiber::run_body()
{
    try {
        body_();
    } catch (...) {
        thrown_ = std::current_exception();
    }
    finished_ = true;
}

void Fiber::resume()
{
    if (finished_) {
        return;
    }
    running_ = true;
    // The caller is whoever resumes now: its stack is where this call stands.
    emscripten_fiber_init_from_current_context(&contexts_->caller, contexts_->caller_unwind.get(), unwind_bytes);
    emscripten_fiber_swap(&contexts_->caller, &contexts_->body);
    if (thrown_) {
        std::rethrow_exception(std::exchange(thrown_, nullptr));
    }
}

void Fiber::hand_back()
{
    emscripten_fiber_swap(&contexts_->body, &contexts_->caller);
}
