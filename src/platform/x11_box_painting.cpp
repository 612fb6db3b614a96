/*
 * Draws the whole message box from the positions, glyphs and colours already stored in the
 * BoxWindow. paint_box clears the window, draws the text lines and then each button, so a call is
 * a complete repaint. All drawing shares one graphics context, whose colour is set before each use
 * and whose line style is put back after the dashes.
 */
#include "platform/x11_box_window.h"

#include <string>

namespace {

void paint_button(const BoxWindow& box, std::size_t index, bool focused, bool pressed)
{
    Display* const display = box.display;
    const BoxButton& button = box.buttons[index];
    XSetForeground(display, box.gc, pressed ? box.background : box.button_face);
    XFillRectangle(display, box.window, box.gc, button.x, button.y, static_cast<unsigned>(button.width),
        static_cast<unsigned>(button.height));
    XSetForeground(display, box.gc, box.foreground);
    // The focused button has a second border inside the first.
    for (int inset = 0; inset < (focused ? 2 : 1); ++inset) {
        // XDrawRectangle covers one pixel more than the width it is given. A 75 wide button with
        // inset 1 passes 72 and covers 73, one pixel in from each side.
        XDrawRectangle(display, box.window, box.gc, button.x + inset, button.y + inset,
            static_cast<unsigned>(button.width - 1 - 2 * inset), static_cast<unsigned>(button.height - 1 - 2 * inset));
    }
    if (focused) {
        XSetLineAttributes(display, box.gc, 1, LineOnOffDash, CapButt, JoinMiter);
        XDrawRectangle(display, box.window, box.gc, button.x + 4, button.y + 4, static_cast<unsigned>(button.width - 9),
            static_cast<unsigned>(button.height - 9));
        XSetLineAttributes(display, box.gc, 1, LineSolid, CapButt, JoinMiter);
    }
    if (box.font != nullptr) {
        const int length = static_cast<int>(std::char_traits<char>::length(button.label));
        const int label_width = XTextWidth(box.font, button.label, length);
        // Centres ascent plus descent in the button: height 25, ascent 11 and descent 2 give a
        // baseline 17 down, with 6 pixels free above and below.
        const int baseline = button.y + (button.height + box.font->ascent - box.font->descent) / 2;
        XDrawString(
            display, box.window, box.gc, button.x + (button.width - label_width) / 2, baseline, button.label, length);
    }
}

} // namespace

// `pressed` is a button's index; a negative value matches none.
void paint_box(const BoxWindow& box, std::size_t focus, int pressed)
{
    Display* const display = box.display;
    XSetForeground(display, box.gc, box.background);
    XFillRectangle(
        display, box.window, box.gc, 0, 0, static_cast<unsigned>(box.width), static_cast<unsigned>(box.height));
    XSetForeground(display, box.gc, box.foreground);
    if (box.font != nullptr) {
        int baseline = box_margin + box.font->ascent;
        for (const std::vector<XChar2b>& line : box.lines) {
            XDrawString16(
                display, box.window, box.gc, box_margin, baseline, line.data(), static_cast<int>(line.size()));
            baseline += box.line_height;
        }
    }
    for (std::size_t index = 0; index < box.buttons.size(); ++index) {
        paint_button(box, index, index == focus, static_cast<int>(index) == pressed);
    }
    XFlush(display);
}
