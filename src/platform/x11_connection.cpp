#include "platform/x11_connection.h"

#include <X11/keysym.h>

// The standard headers come first: Xlibint.h defines min and max as macros.
#include <mutex>

#include <X11/Xlibint.h>

namespace {

// Called for every error that arrives on a private connection; returning
// False tells Xlib the error was dealt with.
Bool drop_error(Display*, XErrorEvent*, xError*) { return False; }

void mark_lost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true, std::memory_order_release); }

// Xlib calls one process-wide handler for a lost connection before the
// display's own exit handler, and the default one ends the process. Ours
// lets private connections go on to mark_lost, and connections given a call
// of their own to it, and hands every other connection to the handler that
// was there before.
std::atomic<XIOErrorHandler> earlier_io_error_handler{nullptr};

struct LostConnectionCall {
    void (*on_lost)(void*);
    void* data;
};

void call_on_lost(Display*, void* call)
{
    const auto& lost = *static_cast<LostConnectionCall*>(call);
    lost.on_lost(lost.data);
}

int on_lost_connection(Display* display)
{
    if (display->exit_handler == mark_lost || display->exit_handler == call_on_lost) {
        return 0;
    }
    const XIOErrorHandler earlier = earlier_io_error_handler.load();
    return earlier != nullptr ? earlier(display) : 0;
}

void install_lost_connection_handler()
{
    static std::once_flag installed;
    std::call_once(installed, [] { earlier_io_error_handler.store(XSetIOErrorHandler(on_lost_connection)); });
}

} // namespace

void call_when_connection_lost(Display* display, void (*on_lost)(void* data), void* data)
{
    install_lost_connection_handler();
    // Lives as long as the connection, which is the process's.
    XSetIOErrorExitHandler(display, call_on_lost, new LostConnectionCall { on_lost, data });
}

PrivateDisplay::PrivateDisplay(const char* name) : lost_(std::make_unique<std::atomic<bool>>(false))
{
    install_lost_connection_handler();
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

unsigned num_lock_modifier_mask(Display* display)
{
    const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) {
        return 0;
    }
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8 && num_lock != 0; ++modifier) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[modifier * map->max_keypermod + k] == num_lock) {
                mask |= 1U << modifier;
            }
        }
    }
    XFreeModifiermap(map);
    return mask;
}
