#include "platform/web_fiber.h"

#include <emscripten/fiber.h>

#include <cstddef>
#include <new>
#include <utility>

namespace {

constexpr std::size_t stack_bytes = 1024 * 1024;
// Room for the frames a switch unwinds: the body's, or the caller's.
constexpr std::size_t unwind_bytes = 256 * 1024;
// Compiled code lays out frames, and a variadic call's arguments, from a
// stack pointer it takes to be 16-byte aligned; the allocator gives 8 (on a
// stack 8 bytes off, printf read its double from the wrong place).
constexpr auto stack_alignment = static_cast<std::align_val_t>(16);

struct FreeStack {
    void operator()(char* stack) const { ::operator delete(stack, stack_alignment); }
};

} // namespace

struct WebFiber::Contexts {
    emscripten_fiber_t caller {};
    emscripten_fiber_t body {};
    std::unique_ptr<char, FreeStack> stack { static_cast<char*>(::operator new(stack_bytes, stack_alignment)) };
    std::unique_ptr<char[]> caller_unwind = std::make_unique<char[]>(unwind_bytes);
    std::unique_ptr<char[]> body_unwind = std::make_unique<char[]>(unwind_bytes);
};

WebFiber::WebFiber(std::function<void()> body)
    : body_(std::move(body))
    , contexts_(std::make_unique<Contexts>())
{
    emscripten_fiber_init(&contexts_->body, &WebFiber::enter, this, contexts_->stack.get(), stack_bytes,
        contexts_->body_unwind.get(), unwind_bytes);
}

WebFiber::~WebFiber() = default;

void WebFiber::enter(void* fiber)
{
    auto& self = *static_cast<WebFiber*>(fiber);
    self.body_();
    self.finished_ = true;
    // An Emscripten fiber's entry must not return; a finished one is never resumed.
    for (;;) {
        self.hand_back();
    }
}

void WebFiber::resume()
{
    if (finished_) {
        return;
    }
    // The caller is whoever resumes now: its stack is where this call stands.
    emscripten_fiber_init_from_current_context(&contexts_->caller, contexts_->caller_unwind.get(), unwind_bytes);
    on_fiber_ = true;
    emscripten_fiber_swap(&contexts_->caller, &contexts_->body);
    on_fiber_ = false;
}

void WebFiber::hand_back()
{
    on_fiber_ = false;
    emscripten_fiber_swap(&contexts_->body, &contexts_->caller);
    on_fiber_ = true;
}
