#pragma once
// A second stack on the page's one thread, on Emscripten's fibers: resume()
// runs the body until it hands the thread back or ends, and hand_back(), on
// the body, returns to whoever resumed it. A switch unwinds the running
// stack into its context's save area and rewinds the other one (Asyncify),
// so no JavaScript exception may pass through while one is under way.

#include <functional>
#include <memory>

class WebFiber {
public:
    explicit WebFiber(std::function<void()> body);
    ~WebFiber();
    WebFiber(const WebFiber&) = delete;
    WebFiber& operator=(const WebFiber&) = delete;

    // Runs the body until it hands back or returns; nothing once it returned.
    void resume();
    // On the body: gives the thread back to resume()'s caller.
    void hand_back();
    [[nodiscard]] bool finished() const { return finished_; }
    // Whether the body runs now (the caller of this is on the fiber).
    [[nodiscard]] bool on_fiber() const { return on_fiber_; }

private:
    struct Contexts;
    static void enter(void* fiber);

    std::function<void()> body_;
    std::unique_ptr<Contexts> contexts_;
    bool finished_ = false;
    bool on_fiber_ = false;
};
