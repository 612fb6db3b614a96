/*
 * Asks GLX for the display and drawable current on the calling thread, so the answers hold only
 * where the toolkit's context is current.
 */
#include "display/x11_current_window.h"

#include "platform/x11_connection.h"

#include <GL/glx.h>

unsigned long current_x_window()
{
    return static_cast<unsigned long>(glXGetCurrentDrawable());
}

int x_connection_descriptor()
{
    Display* display = glXGetCurrentDisplay();
    // poll() skips an entry whose descriptor is negative, so -1 simply leaves X out.
    return display != nullptr ? ConnectionNumber(display) : -1;
}

bool x_events_waiting()
{
    Display* display = glXGetCurrentDisplay();
    return display != nullptr && XEventsQueued(display, QueuedAfterFlush) > 0;
}

void use_xlib_from_many_threads()
{
    XInitThreads();
}

void when_toolkit_display_lost(void (*on_lost)(void* data), void* data)
{
    if (Display* display = glXGetCurrentDisplay()) {
        call_when_connection_lost(display, on_lost, data);
    }
}
