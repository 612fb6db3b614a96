/*
 * Asks GLX for the calling thread's current drawable; zero means none.
 */
#include "display/current_x_window.h"

#include <GL/glx.h>

unsigned long current_x_window()
{
    return static_cast<unsigned long>(glXGetCurrentDrawable());
}
