#include "fiber.h"

#ifdef CALIBRO_HAS_FIBER

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALIBRO_FIBER_ASAN 1
#endif
#if __has_feature(thread_sanitizer)
#define CALIBRO_FIBER_TSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CALIBRO_FIBER_ASAN 1
#endif
#if defined(__SANITIZE_THREAD__)
#define CALIBRO_FIBER_TSAN 1
#endif
#ifdef CALIBRO_FIBER_ASAN
#include <sanitizer/asan_interface.h>
#endif
#ifdef CALIBRO_FIBER_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// More than AddressSanitizer's limit for clearing a context's stack on every
// switch (4 MiB), which would otherwise cost a megabyte of shadow each time;
// the pages a fiber never touches cost nothing.
constexpr std::size_t stack_size = std::size_t { 8 } << 20;

thread_local Fiber* starting_fiber = nullptr;

// Pushes the callee-saved registers and the control words of SSE and x87 on
// the stack, stores the stack pointer in *save, and pops the same from the
// stack at `load`, returning where that stack's own switch was called.
extern "C" void calibro_switch_stacks(void** save, void* load);
asm(R"(
    .text
    .globl calibro_switch_stacks
    .type calibro_switch_stacks, @function
calibro_switch_stacks:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size calibro_switch_stacks, .-calibro_switch_stacks
    .section .note.GNU-stack, "", @progbits
    .text
)");

// A new stack laid out as calibro_switch_stacks leaves one, so that the first
// switch to it "returns" into `entry` as if `entry` had been called.
void* first_stack_pointer(void* stack, std::size_t size, void (*entry)())
{
    auto* top = reinterpret_cast<std::uint64_t*>(static_cast<char*>(stack) + size);
    *--top = 0; // the return address of `entry`, which never returns
    *--top = reinterpret_cast<std::uint64_t>(entry);
    for (int saved_register = 0; saved_register < 6; ++saved_register) {
        *--top = 0;
    }
    // The control words as a program starts with them: SSE exceptions masked,
    // round to nearest; x87 likewise, with 64-bit precision.
    *--top = std::uint64_t { 0x1F80 } | (std::uint64_t { 0x037F } << 32);
    return top;
}

// A machine stack, and the fake stack AddressSanitizer kept for the frames
// of the last body that ran on it (null without it, or before its first use).
// Keeping the fake stack saves a new body from faulting in megabytes of fresh
// fake frames when the sanitizer looks for use after return.
struct SpareStack {
    void* stack = nullptr;
    void* fake_stack = nullptr;
};

struct StackStore {
    std::mutex mutex;
    std::vector<SpareStack> spare;
};

StackStore& stack_store()
{
    static StackStore store;
    return store;
}

SpareStack take_stack()
{
    {
        StackStore& store = stack_store();
        std::lock_guard lock(store.mutex);
        if (!store.spare.empty()) {
            SpareStack spare = store.spare.back();
            store.spare.pop_back();
            return spare;
        }
    }
    void* stack = mmap(nullptr, stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) {
        std::perror("fiber stack");
        std::abort();
    }
    return { stack, nullptr };
}

void give_back_stack(SpareStack spare)
{
    StackStore& store = stack_store();
    std::lock_guard lock(store.mutex);
    store.spare.push_back(spare);
}

} // namespace

Fiber::Fiber(std::function<void()> body)
    : body_(std::move(body))
{
    const SpareStack spare = take_stack();
    stack_ = spare.stack;
    notes_.fake_stack = spare.fake_stack;
#ifdef CALIBRO_FIBER_ASAN
    // A stack used before may still carry the poison of frames that a
    // sanitizer report or an abandoned fiber left behind.
    __asan_unpoison_memory_region(stack_, stack_size);
#endif
    body_stack_pointer_ = first_stack_pointer(stack_, stack_size, &Fiber::enter);
#ifdef CALIBRO_FIBER_TSAN
    notes_.body_tsan_fiber = __tsan_create_fiber(0);
#endif
}

Fiber::~Fiber()
{
    if (running_ && !finished_) {
        // Its frames are abandoned; the stack cannot be used again.
        std::fputs("fiber destroyed while its body runs\n", stderr);
        std::abort();
    }
#ifdef CALIBRO_FIBER_TSAN
    __tsan_destroy_fiber(notes_.body_tsan_fiber);
#endif
    give_back_stack({ stack_, notes_.fake_stack });
}

// enter() and switch_to_caller() are still on the stack at a body's last
// switch, so a fake frame of theirs would never be freed: one per body would
// pile up in the kept fake stack until its frames ran out. They are built
// without AddressSanitizer's instrumentation, which they do not need.
#ifdef CALIBRO_FIBER_ASAN
#define CALIBRO_FIBER_NO_FAKE_FRAME __attribute__((no_sanitize_address))
#else
#define CALIBRO_FIBER_NO_FAKE_FRAME
#endif

CALIBRO_FIBER_NO_FAKE_FRAME void Fiber::enter()
{
    Fiber* fiber = starting_fiber;
    starting_fiber = nullptr;
#ifdef CALIBRO_FIBER_ASAN
    // The body starts on the fake stack its machine stack kept, or on a new one.
    __sanitizer_finish_switch_fiber(
        fiber->notes_.fake_stack, &fiber->notes_.caller_stack_bottom, &fiber->notes_.caller_stack_size);
#endif
    fiber->run_body();
    fiber->switch_to_caller();
    // A finished fiber is never resumed.
    std::abort();
}

bool Fiber::finished() const
{
    return finished_;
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
    if (!running_) {
        running_ = true;
        starting_fiber = this;
    }
    switch_to_body();
    if (thrown_) {
        std::rethrow_exception(std::exchange(thrown_, nullptr));
    }
}

void Fiber::hand_back()
{
    switch_to_caller();
}

void Fiber::switch_to_body()
{
#ifdef CALIBRO_FIBER_TSAN
    notes_.caller_tsan_fiber = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(notes_.body_tsan_fiber, 0);
#endif
#ifdef CALIBRO_FIBER_ASAN
    void* fake_stack = nullptr;
    __sanitizer_start_switch_fiber(&fake_stack, stack_, stack_size);
#endif
    calibro_switch_stacks(&caller_stack_pointer_, body_stack_pointer_);
#ifdef CALIBRO_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
}

CALIBRO_FIBER_NO_FAKE_FRAME void Fiber::switch_to_caller()
{
#ifdef CALIBRO_FIBER_TSAN
    __tsan_switch_to_fiber(notes_.caller_tsan_fiber, 0);
#endif
#ifdef CALIBRO_FIBER_ASAN
    // A finished body's fake stack is kept with its machine stack for the next.
    __sanitizer_start_switch_fiber(&notes_.fake_stack, notes_.caller_stack_bottom, notes_.caller_stack_size);
#endif
    calibro_switch_stacks(&body_stack_pointer_, caller_stack_pointer_);
#ifdef CALIBRO_FIBER_ASAN
    __sanitizer_finish_switch_fiber(notes_.fake_stack, &notes_.caller_stack_bottom, &notes_.caller_stack_size);
#endif
}

#endif
