// The test's fiber in the browser's build is the page's own (WebFiber), with
// what the body throws carried over to resume()'s caller once the switch is
// over: no exception may pass through a switch under way.

#include "fiber.h"

#include "platform/web_fiber.h"

#include <utility>

Fiber::Fiber(std::function<void()> body)
    : body_(std::move(body))
    , fiber_(std::make_unique<WebFiber>([this] { run_body(); }))
{
}

Fiber::~Fiber() = default;

void Fiber::run_body()
{
    try {
        body_();
    } catch (...) {
        thrown_ = std::current_exception();
    }
}

void Fiber::resume()
{
    fiber_->resume();
    if (thrown_) {
        std::rethrow_exception(std::exchange(thrown_, nullptr));
    }
}

void Fiber::hand_back()
{
    fiber_->hand_back();
}

bool Fiber::finished() const
{
    return fiber_->finished();
}
