#pragma once
// The message box's window on its own display connection: its font and
// colours, the text's lines and the buttons laid out, centred over its owner
// and sized for good. The window is made at once and destroyed with the
// record; it is shown by the event loop (x11_message_box.cpp).

#include "platform/box_words.h"
#include "platform/message_box.h"

#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

// Around the text and the buttons, and between them.
inline constexpr int box_margin = 16;

struct BoxButton {
    MessageBoxResult answer;
    const char* label;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] bool contains(int px, int py) const
    {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
};

struct BoxWindow {
    BoxWindow(Display* display, const MessageBoxRequest& request, Window owner, const BoxWords& words);
    ~BoxWindow();
    BoxWindow(const BoxWindow&) = delete;
    BoxWindow& operator=(const BoxWindow&) = delete;

    // The button under a point of the window; -1 for none.
    [[nodiscard]] int button_at(int x, int y) const;

    Display* display;
    int screen;
    // 0 once the server has destroyed it.
    Window window = 0;
    GC gc = nullptr;
    // Null when the server has no font at all: the box is then drawn without text.
    XFontStruct* font = nullptr;
    bool font_loaded = false;
    unsigned long background = 0;
    unsigned long foreground = 0;
    unsigned long button_face = 0;
    std::vector<std::vector<XChar2b>> lines;
    std::vector<BoxButton> buttons;
    int line_height = 0;
    int width = 0;
    int height = 0;
    // The window manager's close request: a WM_PROTOCOLS message naming WM_DELETE_WINDOW.
    Atom protocols = 0;
    Atom delete_window = 0;
};

// The window manager's view of the box: its title, class, a dialog that
// takes the keyboard, transient for and modal to its owner, kept above the
// others when system-modal, closed by the close button through a message.
void set_box_properties(BoxWindow& box, const MessageBoxRequest& request, Window owner);

// Paints the whole box: its text and its buttons, the focused one with an
// inner border and a dotted frame, a pressed one sunk.
void paint_box(const BoxWindow& box, std::size_t focus, int pressed);
