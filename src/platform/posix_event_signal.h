#pragma once
// A wake-up that a thread blocked in poll() can wait on beside its other
// descriptors: any thread signals it; the waiting thread drains it.

class EventSignal {
public:
    EventSignal();
    ~EventSignal();
    EventSignal(const EventSignal&) = delete;
    EventSignal& operator=(const EventSignal&) = delete;

    // For poll(): readable while signalled and not yet drained. -1 when the
    // system could not give one.
    [[nodiscard]] int descriptor() const { return descriptor_; }
    void signal();
    // Returns whether it had been signalled.
    bool drain();

private:
    int descriptor_ = -1;
};
