#pragma once
// A private X display connection for one user of a thread: a message box, or
// a test helper. X errors on such a connection are dropped there and never
// reach the process-wide error handler (whose default ends the process), so a
// window that vanished under us - the program's window an owned box refers
// to, a window a test inspects - cannot bring the program down. A lost
// connection marks it dead instead of ending the process.

#include <X11/Xlib.h>

#include <atomic>
#include <memory>

class PrivateDisplay {
public:
    // Opens `name`, or the display Xlib picks from DISPLAY when it is null.
    explicit PrivateDisplay(const char* name = nullptr);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    [[nodiscard]] Display* get() const { return display_; }
    [[nodiscard]] explicit operator bool() const { return display_ != nullptr; }
    // True once the server went away; every later call on it does nothing.
    [[nodiscard]] bool lost() const { return lost_->load(std::memory_order_acquire); }

private:
    Display* display_ = nullptr;
    std::unique_ptr<std::atomic<bool>> lost_;
};

// A connection that is not private (the window toolkit's): when its server
// goes away, `on_lost` runs on the thread that found the loss, in place of
// Xlib's message and exit, and must not return: the connection is dead.
void call_when_connection_lost(Display* display, void (*on_lost)(void* data), void* data);

// An atom of the display, interned on first use.
[[nodiscard]] Atom atom_of(Display* display, const char* name);

// The modifier bit that Num Lock sets when it is locked (usually Mod2).
[[nodiscard]] unsigned num_lock_modifier_mask(Display* display);
