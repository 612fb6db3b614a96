/*
 * Tells the window manager what the box is: its title, class, input wish, close protocol, dialog
 * type and starting states. The BoxWindow must already have its window, and receives the two
 * protocol atoms for recognising a close request later. Window managers read the starting states
 * when the window is mapped, so this has to run before that.
 */
#include "platform/x11_box_glyphs.h"
#include "platform/x11_box_window.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

void set_box_properties(BoxWindow& box, const MessageBoxRequest& request, Window owner)
{
    Display* const display = box.display;
    const Window window = box.window;
    const std::string latin1_caption = latin1_of_utf8(request.caption);
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(latin1_caption.data()), static_cast<int>(latin1_caption.size()));
    // The UTF-8 title keeps letters that the Latin-1 one above had to replace; window managers
    // that know this property prefer it.
    XChangeProperty(display, window, atom_of(display, "_NET_WM_NAME"), atom_of(display, "UTF8_STRING"), 8,
        PropModeReplace, reinterpret_cast<const unsigned char*>(request.caption.data()),
        static_cast<int>(request.caption.size()));

    char class_name[] = "calibro";
    char class_class[] = "Calibro";
    XClassHint class_hint { class_name, class_class };
    XSetClassHint(display, window, &class_hint);

    XWMHints wm_hints {};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    XSetWMHints(display, window, &wm_hints);

    box.protocols = atom_of(display, "WM_PROTOCOLS");
    box.delete_window = atom_of(display, "WM_DELETE_WINDOW");
    // With this protocol a click on the close button arrives as a client message, instead of the
    // window manager cutting the connection.
    XSetWMProtocols(display, window, &box.delete_window, 1);

    const Atom dialog_type = atom_of(display, "_NET_WM_WINDOW_TYPE_DIALOG");
    // Format 32 means an array of C longs to Xlib, whatever their size, and an Atom has that type.
    XChangeProperty(display, window, atom_of(display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&dialog_type), 1);

    std::vector<Atom> states;
    // Modal only makes sense towards an owner, so both hints are set together.
    if (owner != 0) {
        XSetTransientForHint(display, window, owner);
        states.push_back(atom_of(display, "_NET_WM_STATE_MODAL"));
    }
    if (request.modality == MessageBoxModality::system_modal) {
        states.push_back(atom_of(display, "_NET_WM_STATE_ABOVE"));
    }
    if (!states.empty()) {
        XChangeProperty(display, window, atom_of(display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
}
