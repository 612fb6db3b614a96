// The message box's event loop: it shows the box, answers its keys and
// clicks, and ends when an answer is chosen, the box is withdrawn or the
// server goes away. The window itself is x11_box_window's; which answer an
// event gives is box_answer's.
#include "platform/x11_message_box.h"

#include "platform/box_answer.h"
#include "platform/break_keys.h"
#include "platform/x11_box_keys.h"
#include "platform/x11_box_window.h"
#include "platform/x11_connection.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <optional>

namespace {

class Dialog {
public:
    Dialog(Display* display, const MessageBoxRequest& request, Window owner, const std::function<void()>& on_break,
        const BoxWords& words)
        : box_(display, request, owner, words)
        , buttons_(request.buttons)
        , on_break_(on_break)
    {
    }

    // Shows the box and waits until a button is chosen or the server goes away.
    [[nodiscard]] MessageBoxResult run(const PrivateDisplay& connection, const std::atomic<bool>& withdrawn);

private:
    void handle_event(XEvent& event);
    void handle_key_press(XKeyEvent& event);
    void handle_key_release(const XKeyEvent& event);
    void answer(std::optional<MessageBoxResult> result);
    void paint() const { paint_box(box_, focus_, pressed_); }

    BoxWindow box_;
    MessageBoxButtons buttons_;
    const std::function<void()>& on_break_;
    std::size_t focus_ = 0;
    int pressed_ = -1;
    // A key answers when it is let go, so that its release does not reach
    // the window that has the keyboard after the box, and a key that was
    // already down when the box appeared answers nothing.
    unsigned answer_key_ = 0;
    MessageBoxResult key_answer_ = MessageBoxResult::not_shown;
    MessageBoxResult result_ = MessageBoxResult::not_shown;
    bool answered_ = false;
};

void Dialog::answer(std::optional<MessageBoxResult> result)
{
    if (result) {
        result_ = *result;
        answered_ = true;
    }
}

void Dialog::handle_key_press(XKeyEvent& event)
{
    KeySym key = NoSymbol;
    char text[8];
    XLookupString(&event, text, sizeof text, &key, nullptr);
    answer_key_ = 0;
    if (key == XK_Break || key == XK_Pause || key == XK_Scroll_Lock) {
        const PauseBlockKey which = key == XK_Break ? PauseBlockKey::break_key
            : key == XK_Pause                       ? PauseBlockKey::pause
                                                    : PauseBlockKey::scroll_lock;
        if (is_break_press(which, (event.state & ControlMask) != 0) && on_break_) {
            on_break_();
        }
        return;
    }
    if (const int step = focus_step_of_key(key, event.state); step != 0) {
        const int count = static_cast<int>(box_.buttons.size());
        focus_ = static_cast<std::size_t>((static_cast<int>(focus_) + step + count) % count);
        paint();
        return;
    }
    const std::optional<BoxEvent> box_event = box_event_of_key(key, event.state);
    if (!box_event) {
        return;
    }
    const std::optional<MessageBoxResult> result = box_answer(*box_event, buttons_, box_.buttons[focus_].answer);
    if (result) {
        answer_key_ = event.keycode;
        key_answer_ = *result;
    }
}

void Dialog::handle_key_release(const XKeyEvent& event)
{
    if (answer_key_ != 0 && event.keycode == answer_key_) {
        answer(key_answer_);
    }
}

void Dialog::handle_event(XEvent& event)
{
    switch (event.type) {
    case Expose:
        if (event.xexpose.count == 0) {
            paint();
        }
        break;
    case MapNotify:
        // Errors are dropped on this connection, so a refused focus
        // (a window manager that unmapped us again) is harmless.
        XSetInputFocus(box_.display, box_.window, RevertToParent, CurrentTime);
        break;
    case KeyPress:
        handle_key_press(event.xkey);
        break;
    case KeyRelease:
        handle_key_release(event.xkey);
        break;
    case ButtonPress:
        if (event.xbutton.button == Button1) {
            pressed_ = box_.button_at(event.xbutton.x, event.xbutton.y);
            if (pressed_ >= 0) {
                focus_ = static_cast<std::size_t>(pressed_);
            }
            paint();
        }
        break;
    case ButtonRelease:
        if (event.xbutton.button == Button1 && pressed_ >= 0) {
            if (box_.button_at(event.xbutton.x, event.xbutton.y) == pressed_) {
                answer(box_.buttons[static_cast<std::size_t>(pressed_)].answer);
            }
            pressed_ = -1;
            paint();
        }
        break;
    case ClientMessage:
        if (event.xclient.message_type == box_.protocols
            && static_cast<Atom>(event.xclient.data.l[0]) == box_.delete_window) {
            answer(box_answer(BoxEvent::close_button, buttons_, box_.buttons[focus_].answer));
        }
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == box_.window) {
            box_.window = 0;
            answer(box_answer(BoxEvent::window_destroyed, buttons_, box_.buttons[focus_].answer));
        }
        break;
    default:
        break;
    }
}

MessageBoxResult Dialog::run(const PrivateDisplay& connection, const std::atomic<bool>& withdrawn)
{
    Display* const display = box_.display;
    XMapRaised(display, box_.window);
    XFlush(display);
    while (!answered_ && !connection.lost() && !withdrawn.load(std::memory_order_acquire)) {
        while (!answered_ && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle_event(event);
        }
        if (answered_ || connection.lost()) {
            break;
        }
        // The connection's descriptor also wakes us when the server goes away.
        pollfd wait { ConnectionNumber(display), POLLIN, 0 };
        poll(&wait, 1, 50);
    }
    return answered_ ? result_ : MessageBoxResult::not_shown;
}

} // namespace

MessageBoxResult X11MessageBoxes::show_message_box(const MessageBoxRequest& request)
{
    // A withdrawal that came before the box is honoured too. The flag is not cleared here, so
    // further boxes are refused while it stays set.
    if (withdrawn_.load(std::memory_order_acquire)) {
        return MessageBoxResult::not_shown;
    }
    PrivateDisplay connection;
    if (!connection) {
        return MessageBoxResult::not_shown;
    }
    const Window owner = request.owned_by_program_window ? owner_window_.load(std::memory_order_relaxed) : 0;
    // Declared after the connection and so destroyed before it: the dialog's destructor still
    // needs the display.
    Dialog dialog(connection.get(), request, owner, break_handler_, words_);
    return dialog.run(connection, withdrawn_);
}
