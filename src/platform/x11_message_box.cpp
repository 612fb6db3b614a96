#include "platform/x11_message_box.h"

#include "platform/break_keys.h"
#include "platform/cp437.h"
#include "platform/utf8.h"
#include "platform/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int margin = 16;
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

struct Button {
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

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string_view line
            = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            return lines;
        }
        start = end + 1;
    }
}

bool font_has_glyph(const XFontStruct& font, char32_t code)
{
    const unsigned row = code >> 8;
    const unsigned column = code & 0xFF;
    if (row < font.min_byte1 || row > font.max_byte1 || column < font.min_char_or_byte2
        || column > font.max_char_or_byte2) {
        return false;
    }
    if (font.per_char == nullptr) {
        return true;
    }
    const unsigned columns = font.max_char_or_byte2 - font.min_char_or_byte2 + 1;
    const XCharStruct& glyph = font.per_char[(row - font.min_byte1) * columns + (column - font.min_char_or_byte2)];
    return glyph.width != 0 || glyph.lbearing != 0 || glyph.rbearing != 0 || glyph.ascent != 0 || glyph.descent != 0;
}

std::vector<XChar2b> glyphs_of(const XFontStruct& font, std::string_view text)
{
    std::vector<XChar2b> glyphs;
    glyphs.reserve(text.size());
    for (const char byte : text) {
        char32_t code = unicode_of_cp437(static_cast<unsigned char>(byte));
        if (!font_has_glyph(font, code)) {
            code = '?';
        }
        glyphs.push_back(XChar2b { static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF) });
    }
    return glyphs;
}

// The caption for WM_NAME, whose STRING type is Latin-1.
std::string latin1_of_utf8(std::string_view text)
{
    std::string out;
    for (const char32_t code : unicode_of_utf8(text)) {
        out += code < 0x100 ? static_cast<char>(code) : '?';
    }
    return out;
}

class Dialog {
public:
    Dialog(Display* display, const MessageBoxRequest& request, Window owner, const std::function<void()>& on_break,
        const BoxWords& words);
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the box and waits until a button is chosen or the server goes away.
    [[nodiscard]] MessageBoxResult run(const PrivateDisplay& connection, const std::atomic<bool>& withdrawn);

private:
    void load_font();
    [[nodiscard]] unsigned long colour(
        unsigned short red, unsigned short green, unsigned short blue, unsigned long fallback);
    void lay_out();
    [[nodiscard]] Geometry placement() const;
    void create_window();
    void set_window_properties();
    void draw();
    void draw_button(std::size_t index);
    void handle_key_press(XKeyEvent& event);
    void choose_on_release(const XKeyEvent& press, MessageBoxResult answer);
    void handle_key_release(const XKeyEvent& event);
    void move_focus(int step);
    [[nodiscard]] int button_at(int x, int y) const;

    Display* display_;
    const MessageBoxRequest& request_;
    Window owner_;
    const std::function<void()>& on_break_;
    int screen_;
    Window window_ = 0;
    GC gc_ = nullptr;
    XFontStruct* font_ = nullptr;
    bool font_loaded_ = false;
    unsigned long background_ = 0;
    unsigned long foreground_ = 0;
    unsigned long button_face_ = 0;
    std::vector<std::vector<XChar2b>> lines_;
    std::vector<Button> buttons_;
    int line_height_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::size_t focus_ = 0;
    int pressed_ = -1;
    unsigned answer_key_ = 0;
    MessageBoxResult key_answer_ = MessageBoxResult::not_shown;
    Atom protocols_ = 0;
    Atom delete_window_ = 0;
    MessageBoxResult result_ = MessageBoxResult::not_shown;
    bool answered_ = false;
};

Dialog::Dialog(Display* display, const MessageBoxRequest& request, Window owner, const std::function<void()>& on_break,
    const BoxWords& words)
    : display_(display)
    , request_(request)
    , owner_(owner)
    , on_break_(on_break)
    , screen_(DefaultScreen(display))
{
    if (request.buttons == MessageBoxButtons::yes_no) {
        buttons_ = { Button { MessageBoxResult::yes, words.yes }, Button { MessageBoxResult::no, words.no } };
    } else {
        buttons_ = { Button { MessageBoxResult::ok, words.ok } };
    }
    background_ = colour(0xEEEE, 0xEEEE, 0xEEEE, WhitePixel(display, screen_));
    button_face_ = colour(0xD8D8, 0xD8D8, 0xD8D8, WhitePixel(display, screen_));
    foreground_ = BlackPixel(display, screen_);
    load_font();
    lay_out();
    create_window();
}

Dialog::~Dialog()
{
    if (gc_ != nullptr) {
        XFreeGC(display_, gc_);
    }
    if (window_ != 0) {
        XDestroyWindow(display_, window_);
    }
    if (font_ != nullptr) {
        if (font_loaded_) {
            XFreeFont(display_, font_);
        } else {
            XFreeFontInfo(nullptr, font_, 1);
        }
    }
    XFlush(display_);
}

void Dialog::load_font()
{
    for (const char* name : font_names) {
        font_ = XLoadQueryFont(display_, name);
        if (font_ != nullptr) {
            font_loaded_ = true;
            return;
        }
    }
    font_ = XQueryFont(display_, XGContextFromGC(DefaultGC(display_, screen_)));
}

unsigned long Dialog::colour(unsigned short red, unsigned short green, unsigned short blue, unsigned long fallback)
{
    XColor wanted {};
    wanted.red = red;
    wanted.green = green;
    wanted.blue = blue;
    if (XAllocColor(display_, DefaultColormap(display_, screen_), &wanted) == 0) {
        return fallback;
    }
    return wanted.pixel;
}

void Dialog::lay_out()
{
    const int ascent = font_ != nullptr ? font_->ascent : 10;
    const int descent = font_ != nullptr ? font_->descent : 3;
    line_height_ = ascent + descent + 3;

    int text_width = 0;
    for (const std::string_view line : lines_of(request_.text)) {
        lines_.push_back(font_ != nullptr ? glyphs_of(*font_, line) : std::vector<XChar2b> {});
        if (font_ != nullptr) {
            text_width = std::max(
                text_width, XTextWidth16(font_, lines_.back().data(), static_cast<int>(lines_.back().size())));
        }
    }

    int button_width = minimum_button_width;
    for (const Button& button : buttons_) {
        const int label_width = font_ != nullptr
            ? XTextWidth(font_, button.label, static_cast<int>(std::char_traits<char>::length(button.label)))
            : 0;
        button_width = std::max(button_width, label_width + 24);
    }
    const int button_height = ascent + descent + 12;
    const int buttons_width
        = static_cast<int>(buttons_.size()) * button_width + (static_cast<int>(buttons_.size()) - 1) * button_gap;

    const int content_width = std::max({ text_width, buttons_width, minimum_content_width });
    width_ = std::min(content_width + 2 * margin, DisplayWidth(display_, screen_));
    const int text_height = static_cast<int>(lines_.size()) * line_height_;
    height_ = std::min(margin + text_height + margin + button_height + margin, DisplayHeight(display_, screen_));

    int x = (width_ - buttons_width) / 2;
    for (Button& button : buttons_) {
        button.x = x;
        button.y = height_ - margin - button_height;
        button.width = button_width;
        button.height = button_height;
        x += button_width + button_gap;
    }
}

// Centred over the owner when there is one that can still be asked, else on
// the screen; kept on the screen either way.
Geometry Dialog::placement() const
{
    int centre_x = DisplayWidth(display_, screen_) / 2;
    int centre_y = DisplayHeight(display_, screen_) / 2;
    XWindowAttributes owner {};
    int owner_x = 0;
    int owner_y = 0;
    Window child = 0;
    if (owner_ != 0 && XGetWindowAttributes(display_, owner_, &owner) != 0
        && XTranslateCoordinates(display_, owner_, RootWindow(display_, screen_), 0, 0, &owner_x, &owner_y, &child)
            != 0) {
        centre_x = owner_x + owner.width / 2;
        centre_y = owner_y + owner.height / 2;
    }
    Geometry geometry { centre_x - width_ / 2, centre_y - height_ / 2, width_, height_ };
    geometry.x = std::clamp(geometry.x, 0, std::max(0, DisplayWidth(display_, screen_) - width_));
    geometry.y = std::clamp(geometry.y, 0, std::max(0, DisplayHeight(display_, screen_) - height_));
    return geometry;
}

void Dialog::create_window()
{
    const Geometry at = placement();
    window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen_), at.x, at.y, static_cast<unsigned>(at.width),
        static_cast<unsigned>(at.height), 0, foreground_, background_);
    XSelectInput(display_, window_,
        ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    if (font_ != nullptr) {
        XSetFont(display_, gc_, font_->fid);
    }

    XSizeHints* size = XAllocSizeHints();
    if (size != nullptr) {
        size->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
        size->x = at.x;
        size->y = at.y;
        size->width = size->min_width = size->max_width = at.width;
        size->height = size->min_height = size->max_height = at.height;
        XSetWMNormalHints(display_, window_, size);
        XFree(size);
    }
    set_window_properties();
}

void Dialog::set_window_properties()
{
    const std::string latin1_caption = latin1_of_utf8(request_.caption);
    XChangeProperty(display_, window_, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(latin1_caption.data()), static_cast<int>(latin1_caption.size()));
    XChangeProperty(display_, window_, atom_of(display_, "_NET_WM_NAME"), atom_of(display_, "UTF8_STRING"), 8,
        PropModeReplace, reinterpret_cast<const unsigned char*>(request_.caption.data()),
        static_cast<int>(request_.caption.size()));

    char class_name[] = "calibro";
    char class_class[] = "Calibro";
    XClassHint class_hint { class_name, class_class };
    XSetClassHint(display_, window_, &class_hint);

    XWMHints wm_hints {};
    wm_hints.flags = InputHint | StateHint;
    wm_hints.input = True;
    wm_hints.initial_state = NormalState;
    XSetWMHints(display_, window_, &wm_hints);

    protocols_ = atom_of(display_, "WM_PROTOCOLS");
    delete_window_ = atom_of(display_, "WM_DELETE_WINDOW");
    XSetWMProtocols(display_, window_, &delete_window_, 1);

    const Atom dialog_type = atom_of(display_, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(display_, window_, atom_of(display_, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&dialog_type), 1);

    std::vector<Atom> states;
    if (owner_ != 0) {
        XSetTransientForHint(display_, window_, owner_);
        states.push_back(atom_of(display_, "_NET_WM_STATE_MODAL"));
    }
    if (request_.modality == MessageBoxModality::system_modal) {
        states.push_back(atom_of(display_, "_NET_WM_STATE_ABOVE"));
    }
    if (!states.empty()) {
        XChangeProperty(display_, window_, atom_of(display_, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    }
}

void Dialog::draw()
{
    XSetForeground(display_, gc_, background_);
    XFillRectangle(display_, window_, gc_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_));
    XSetForeground(display_, gc_, foreground_);
    if (font_ != nullptr) {
        int baseline = margin + font_->ascent;
        for (const std::vector<XChar2b>& line : lines_) {
            XDrawString16(display_, window_, gc_, margin, baseline, line.data(), static_cast<int>(line.size()));
            baseline += line_height_;
        }
    }
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        draw_button(index);
    }
    XFlush(display_);
}

void Dialog::draw_button(std::size_t index)
{
    const Button& button = buttons_[index];
    const bool focused = index == focus_;
    const bool pressed = static_cast<int>(index) == pressed_;
    XSetForeground(display_, gc_, pressed ? background_ : button_face_);
    XFillRectangle(display_, window_, gc_, button.x, button.y, static_cast<unsigned>(button.width),
        static_cast<unsigned>(button.height));
    XSetForeground(display_, gc_, foreground_);
    // The focused button has a second border inside the first.
    for (int inset = 0; inset < (focused ? 2 : 1); ++inset) {
        XDrawRectangle(display_, window_, gc_, button.x + inset, button.y + inset,
            static_cast<unsigned>(button.width - 1 - 2 * inset), static_cast<unsigned>(button.height - 1 - 2 * inset));
    }
    if (focused) {
        XSetLineAttributes(display_, gc_, 1, LineOnOffDash, CapButt, JoinMiter);
        XDrawRectangle(display_, window_, gc_, button.x + 4, button.y + 4, static_cast<unsigned>(button.width - 9),
            static_cast<unsigned>(button.height - 9));
        XSetLineAttributes(display_, gc_, 1, LineSolid, CapButt, JoinMiter);
    }
    if (font_ != nullptr) {
        const int length = static_cast<int>(std::char_traits<char>::length(button.label));
        const int label_width = XTextWidth(font_, button.label, length);
        const int baseline = button.y + (button.height + font_->ascent - font_->descent) / 2;
        XDrawString(
            display_, window_, gc_, button.x + (button.width - label_width) / 2, baseline, button.label, length);
    }
}

void Dialog::move_focus(int step)
{
    const int count = static_cast<int>(buttons_.size());
    focus_ = static_cast<std::size_t>((static_cast<int>(focus_) + step + count) % count);
    draw();
}

void Dialog::handle_key_press(XKeyEvent& event)
{
    KeySym key = NoSymbol;
    char text[8];
    XLookupString(&event, text, sizeof text, &key, nullptr);
    const bool yes_no = request_.buttons == MessageBoxButtons::yes_no;
    const bool ctrl = (event.state & ControlMask) != 0;
    answer_key_ = 0;
    switch (key) {
    case XK_Break:
    case XK_Pause:
    case XK_Scroll_Lock: {
        const PauseBlockKey which = key == XK_Break ? PauseBlockKey::break_key
            : key == XK_Pause                       ? PauseBlockKey::pause
                                                    : PauseBlockKey::scroll_lock;
        if (is_break_press(which, ctrl) && on_break_) {
            on_break_();
        }
        break;
    }
    case XK_F4:
        // Alt+F4 is the close button's key.
        if ((event.state & Mod1Mask) != 0 && !yes_no) {
            choose_on_release(event, MessageBoxResult::ok);
        }
        break;
    case XK_Return:
    case XK_KP_Enter:
    case XK_space:
    case XK_KP_Space:
        choose_on_release(event, buttons_[focus_].answer);
        break;
    case XK_Escape:
        if (!yes_no) {
            choose_on_release(event, MessageBoxResult::ok);
        }
        break;
    case XK_y:
    case XK_Y:
    case XK_s: // the Italian "si"
    case XK_S:
        if (yes_no) {
            choose_on_release(event, MessageBoxResult::yes);
        }
        break;
    case XK_n:
    case XK_N:
        if (yes_no) {
            choose_on_release(event, MessageBoxResult::no);
        }
        break;
    case XK_Tab:
        move_focus((event.state & ShiftMask) != 0 ? -1 : 1);
        break;
    case XK_ISO_Left_Tab:
    case XK_Left:
    case XK_Up:
        move_focus(-1);
        break;
    case XK_Right:
    case XK_Down:
        move_focus(1);
        break;
    default:
        break;
    }
}

// A key answers when it is let go, so that its release does not reach the
// window that has the keyboard after the box, and a key that was already down
// when the box appeared answers nothing.
void Dialog::choose_on_release(const XKeyEvent& press, MessageBoxResult answer)
{
    answer_key_ = press.keycode;
    key_answer_ = answer;
}

void Dialog::handle_key_release(const XKeyEvent& event)
{
    if (answer_key_ != 0 && event.keycode == answer_key_) {
        result_ = key_answer_;
        answered_ = true;
    }
}

int Dialog::button_at(int x, int y) const
{
    for (std::size_t index = 0; index < buttons_.size(); ++index) {
        if (buttons_[index].contains(x, y)) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

MessageBoxResult Dialog::run(const PrivateDisplay& connection, const std::atomic<bool>& withdrawn)
{
    XMapRaised(display_, window_);
    XFlush(display_);
    while (!answered_ && !connection.lost() && !withdrawn.load(std::memory_order_acquire)) {
        while (!answered_ && XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0) {
                    draw();
                }
                break;
            case MapNotify:
                // Errors are dropped on this connection, so a refused focus
                // (a window manager that unmapped us again) is harmless.
                XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                break;
            case KeyPress:
                handle_key_press(event.xkey);
                break;
            case KeyRelease:
                handle_key_release(event.xkey);
                break;
            case ButtonPress:
                if (event.xbutton.button == Button1) {
                    pressed_ = button_at(event.xbutton.x, event.xbutton.y);
                    if (pressed_ >= 0) {
                        focus_ = static_cast<std::size_t>(pressed_);
                    }
                    draw();
                }
                break;
            case ButtonRelease:
                if (event.xbutton.button == Button1 && pressed_ >= 0) {
                    if (button_at(event.xbutton.x, event.xbutton.y) == pressed_) {
                        result_ = buttons_[static_cast<std::size_t>(pressed_)].answer;
                        answered_ = true;
                    }
                    pressed_ = -1;
                    draw();
                }
                break;
            case ClientMessage:
                // The close button closes an OK box; a Yes/No box waits for its answer.
                if (event.xclient.message_type == protocols_
                    && static_cast<Atom>(event.xclient.data.l[0]) == delete_window_ && buttons_.size() == 1) {
                    result_ = MessageBoxResult::ok;
                    answered_ = true;
                }
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == window_) {
                    window_ = 0;
                    result_ = buttons_.size() == 2 ? MessageBoxResult::no : MessageBoxResult::ok;
                    answered_ = true;
                }
                break;
            default:
                break;
            }
        }
        if (answered_ || connection.lost()) {
            break;
        }
        // The connection's descriptor also wakes us when the server goes away.
        pollfd wait { ConnectionNumber(display_), POLLIN, 0 };
        poll(&wait, 1, 50);
    }
    return answered_ ? result_ : MessageBoxResult::not_shown;
}

} // namespace

MessageBoxResult X11MessageBoxes::show_message_box(const MessageBoxRequest& request)
{
    if (withdrawn_.load(std::memory_order_acquire)) {
        return MessageBoxResult::not_shown;
    }
    PrivateDisplay connection;
    if (!connection) {
        return MessageBoxResult::not_shown;
    }
    const Window owner = request.owned_by_program_window ? owner_window_.load(std::memory_order_relaxed) : 0;
    Dialog dialog(connection.get(), request, owner, break_handler_, words_);
    return dialog.run(connection, withdrawn_);
}

BoxWords box_words(const char* lc_all, const char* lc_messages, const char* lang)
{
    for (const char* setting : { lc_all, lc_messages, lang }) {
        if (setting != nullptr && *setting != '\0') {
            return box_words_of_language(setting);
        }
    }
    return box_words_of_language("");
}
