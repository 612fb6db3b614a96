/*
 * Builds and takes down the message box's X resources. The constructor picks buttons and colours,
 * loads a font, measures text and buttons to get the box's size, then creates the window in its
 * place and sets its properties. The steps share the BoxWindow and depend on that order: measuring
 * needs the buttons and the font, and creation needs the size and colours. The window is not
 * mapped here.
 */
#include "platform/x11_box_window.h"

#include "platform/x11_box_glyphs.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr int margin = box_margin;
constexpr int button_gap = 12;
constexpr int minimum_button_width = 75;
constexpr int minimum_content_width = 220;

// Fonts tried in order: a Unicode font draws every code page 437 glyph; the
// server's built-in "fixed" is Latin-1 and always there.
constexpr const char* font_names[] = {
    "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1",
    "-*-*-medium-r-normal--*-120-*-*-*-*-iso10646-1",
    "fixed",
};

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// font_loaded records that the font was opened here, which decides how the destructor releases it.
// The last resort only queries the default graphics context's font, and may still leave null; the
// other functions check for that.
void load_font(BoxWindow& box)
{
    for (const char* name : font_names) {
        box.font = XLoadQueryFont(box.display, name);
        if (box.font != nullptr) {
            box.font_loaded = true;
            return;
        }
    }
    box.font = XQueryFont(box.display, XGContextFromGC(DefaultGC(box.display, box.screen)));
}

// X colour channels have 16 bits, so 0xEE is written 0xEEEE. When the colour map has no room, the
// fallback pixel is used.
unsigned long colour(
    const BoxWindow& box, unsigned short red, unsigned short green, unsigned short blue, unsigned long fallback)
{
    XColor wanted {};
    wanted.red = red;
    wanted.green = green;
    wanted.blue = blue;
    if (XAllocColor(box.display, DefaultColormap(box.display, box.screen), &wanted) == 0) {
        return fallback;
    }
    return wanted.pixel;
}

void lay_out(BoxWindow& box, std::string_view text)
{
    XFontStruct* const font = box.font;
    const int ascent = font != nullptr ? font->ascent : 10;
    const int descent = font != nullptr ? font->descent : 3;
    box.line_height = ascent + descent + 3;

    int text_width = 0;
    for (const std::string_view line : lines_of(text)) {
        box.lines.push_back(font != nullptr ? glyphs_of(*font, line) : std::vector<XChar2b> {});
        if (font != nullptr) {
            text_width = std::max(
                text_width, XTextWidth16(font, box.lines.back().data(), static_cast<int>(box.lines.back().size())));
        }
    }

    int button_width = minimum_button_width;
    for (const BoxButton& button : box.buttons) {
        const int label_width = font != nullptr
            ? XTextWidth(font, button.label, static_cast<int>(std::char_traits<char>::length(button.label)))
            : 0;
        // The widest label sets the width of all buttons, with 12 pixels free on each side.
        button_width = std::max(button_width, label_width + 24);
    }
    const int button_height = ascent + descent + 12;
    const int count = static_cast<int>(box.buttons.size());
    // Two buttons of 75 need 2 * 75 + 12 = 162 pixels.
    const int buttons_width = count * button_width + (count - 1) * button_gap;

    const int content_width = std::max({ text_width, buttons_width, minimum_content_width });
    // Limited to the screen; text wider than that is cut off at the window's edge, not wrapped.
    box.width = std::min(content_width + 2 * margin, DisplayWidth(box.display, box.screen));
    const int text_height = static_cast<int>(box.lines.size()) * box.line_height;
    box.height
        = std::min(margin + text_height + margin + button_height + margin, DisplayHeight(box.display, box.screen));

    // The row is centred, and each button starts one width and one gap after the last: 87 pixels
    // for buttons of 75.
    int x = (box.width - buttons_width) / 2;
    for (BoxButton& button : box.buttons) {
        button.x = x;
        button.y = box.height - margin - button_height;
        button.width = button_width;
        button.height = button_height;
        x += button_width + button_gap;
    }
}

// Centred over the owner when there is one that can still be asked, else on
// the screen; kept on the screen either way.
Geometry placement(const BoxWindow& box, Window owner)
{
    Display* const display = box.display;
    int centre_x = DisplayWidth(display, box.screen) / 2;
    int centre_y = DisplayHeight(display, box.screen) / 2;
    XWindowAttributes owner_attributes {};
    int owner_x = 0;
    int owner_y = 0;
    Window child = 0;
    // The owner's own x and y are relative to its parent, often a window manager's frame, so its
    // corner is translated to root coordinates. That also fails for an owner on another screen.
    if (owner != 0 && XGetWindowAttributes(display, owner, &owner_attributes) != 0
        && XTranslateCoordinates(display, owner, RootWindow(display, box.screen), 0, 0, &owner_x, &owner_y, &child)
            != 0) {
        centre_x = owner_x + owner_attributes.width / 2;
        centre_y = owner_y + owner_attributes.height / 2;
    }
    Geometry geometry { centre_x - box.width / 2, centre_y - box.height / 2, box.width, box.height };
    // On a screen 1920 wide, a box of 400 centred at 1900 would start at 1700 and is moved to
    // 1520. The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    geometry.x = std::clamp(geometry.x, 0, std::max(0, DisplayWidth(display, box.screen) - box.width));
    geometry.y = std::clamp(geometry.y, 0, std::max(0, DisplayHeight(display, box.screen) - box.height));
    return geometry;
}

// The window comes first, since the graphics context, the event mask and the properties all refer
// to it.
void create_window(BoxWindow& box, const MessageBoxRequest& request, Window owner)
{
    Display* const display = box.display;
    const Geometry at = placement(box, owner);
    box.window = XCreateSimpleWindow(display, RootWindow(display, box.screen), at.x, at.y,
        static_cast<unsigned>(at.width), static_cast<unsigned>(at.height), 0, box.foreground, box.background);
    XSelectInput(display, box.window,
        ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    box.gc = XCreateGC(display, box.window, 0, nullptr);
    if (box.font != nullptr) {
        XSetFont(display, box.gc, box.font->fid);
    }

    XSizeHints* size = XAllocSizeHints();
    if (size != nullptr) {
        // USPosition presents the place as the user's choice, which window managers tend to
        // respect more than a program's. Equal minimum and maximum sizes make the box fixed in
        // size.
        size->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
        size->x = at.x;
        size->y = at.y;
        size->width = size->min_width = size->max_width = at.width;
        size->height = size->min_height = size->max_height = at.height;
        XSetWMNormalHints(display, box.window, size);
        XFree(size);
    }
    set_box_properties(box, request, owner);
}

} // namespace

BoxWindow::BoxWindow(Display* display, const MessageBoxRequest& request, Window owner, const BoxWords& words)
    : display(display)
    , screen(DefaultScreen(display))
{
    if (request.buttons == MessageBoxButtons::yes_no) {
        buttons = { BoxButton { MessageBoxResult::yes, words.yes }, BoxButton { MessageBoxResult::no, words.no } };
    } else {
        buttons = { BoxButton { MessageBoxResult::ok, words.ok } };
    }
    background = colour(*this, 0xEEEE, 0xEEEE, 0xEEEE, WhitePixel(display, screen));
    button_face = colour(*this, 0xD8D8, 0xD8D8, 0xD8D8, WhitePixel(display, screen));
    foreground = BlackPixel(display, screen);
    load_font(*this);
    lay_out(*this, request.text);
    create_window(*this, request, owner);
}

// Each resource is released only if it was obtained; the display connection is left open for its
// owner.
BoxWindow::~BoxWindow()
{
    if (gc != nullptr) {
        XFreeGC(display, gc);
    }
    if (window != 0) {
        XDestroyWindow(display, window);
    }
    if (font != nullptr) {
        // XFreeFont also unloads the font from the server. A font that was only queried has just
        // its description to free.
        if (font_loaded) {
            XFreeFont(display, font);
        } else {
            XFreeFontInfo(nullptr, font, 1);
        }
    }
    // Sends the queued requests now, so the box leaves the screen even if the program makes no
    // further X call soon.
    XFlush(display);
}

// The index of the button under a point in window coordinates, or -1, which paint_box takes as no
// pressed button.
int BoxWindow::button_at(int x, int y) const
{
    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (buttons[index].contains(x, y)) {
            return static_cast<int>(index);
        }
    }
    return -1;
}
