#include "platform/posix_event_signal.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

EventSignal::EventSignal()
    : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

EventSignal::~EventSignal()
{
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

void EventSignal::signal()
{
    const std::uint64_t one = 1;
    // Only fails when the counter is full, and then it is signalled already.
    static_cast<void>(write(descriptor_, &one, sizeof one));
}

bool EventSignal::drain()
{
    std::uint64_t count = 0;
    return read(descriptor_, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
}
