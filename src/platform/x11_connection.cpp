#include "platform/x11_connection.h"

#include <X11/Xlibint.h>

namespace {

// Called for every error that arrives on a private connection; returning
// False tells Xlib the error was dealt with.
Bool drop_error(Display*, XErrorEvent*, xError*) { return False; }

void mark_lost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true, std::memory_order_release); }

} // namespace

PrivateDisplay::PrivateDisplay(const char* name) : lost_(std::make_unique<std::atomic<bool>>(false))
{
    display_ = XOpenDisplay(name);
    if (display_ == nullptr) {
        return;
    }
    // Xlib keeps one wire-to-error hook per error code on each display; core
    // and extension codes alike pass through it before the global handler.
    for (int code = 1; code < 256; ++code) {
        XESetWireToError(display_, code, drop_error);
    }
    XSetIOErrorExitHandler(display_, mark_lost, lost_.get());
}

PrivateDisplay::~PrivateDisplay()
{
    if (display_ != nullptr) {
        XCloseDisplay(display_);
    }
}

Atom atom_of(Display* display, const char* name) { return XInternAtom(display, name, False); }
