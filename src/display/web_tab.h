#pragma once
// The program in a browser tab. There is one thread, the tab's, and the
// browser's event loop drives it: a key, a due time, an animation frame or a
// dialog's answer calls in through the exports (web_exports.cpp), and every
// call returns once the drill rests again. The tab is a host of the same
// program as the desktop's: the same start-up (web_program.cpp), the same
// main-loop step and shutdown (main_loop.cpp), with only the waiting its
// own (web_run_loop.cpp): the drill runs on a fiber, and where the desktop
// drill blocks its thread in a rest, this one hands the tab's thread back
// and is resumed once it was woken or its rest is due. The frames go on the
// tab's canvas (web_presentation.cpp), the screen's words to its reader
// (web_screen_text.cpp).
//
// "Tab" is the browser's document the program lives in, never a printer's
// page nor one of the drill's screen pages.

#include "display/main_loop.h"
#include "display/name_field.h"
#include "platform/drill_hand_back.h"
#include "platform/process.h"
#include "platform/system_clock.h"
#include "platform/web_fiber.h"
#include "platform/web_message_box.h"
#include "platform/web_printer.h"
#include "runtime.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The frame on the canvas and where the tab laid the picture out; written
// by the presentation alone.
struct TabCanvas {
    // The windowed picture's whole-number scale, as the tab laid it out.
    int scale = 1;
    // The frame on the canvas as red, green, blue, alpha bytes.
    std::vector<std::uint8_t> rgba;
};

// What the tab's screen reader was told last: the page whose text rows,
// and the view whose name, it was told of, and the rows as it was told them
// (code page 437). Written by tell_screen_text alone.
struct ScreenTextTold {
    const ScreenImage* page = nullptr;
    std::vector<ByteString> rows;
    const char* view_name = nullptr;
};

// A key event's two names, which the tab's script writes into the program's
// memory before it asks for the key's code.
struct KeyNames {
    std::array<char, 64> code {};
    std::array<char, 64> key {};
};

class BrowserTab final : public MainLoopHost, public DrillHandBack, public ProcessControl {
public:
    // Makes the tab's services and puts them into the runtime's platform.
    explicit BrowserTab(Runtime& runtime);
    ~BrowserTab() override;
    BrowserTab(const BrowserTab&) = delete;
    BrowserTab& operator=(const BrowserTab&) = delete;

    [[nodiscard]] Runtime& runtime() { return runtime_; }
    // Whether the tab's calls reach the program: not once it is ending.
    [[nodiscard]] bool running() const { return life_ == Life::running; }
    [[nodiscard]] WebMessageBoxes& message_boxes() { return *message_boxes_; }
    [[nodiscard]] NameFieldWatch& name_field() { return name_field_; }
    [[nodiscard]] KeyNames& key_names() { return key_names_; }

    // Whether the page's link named any of the drill's options: then they
    // are the teacher's, not the page's settings to change.
    void note_link_options(bool given) { link_gave_options_ = given; }
    [[nodiscard]] bool link_gave_options() const { return link_gave_options_; }

    // After every call from the tab: the drill runs until it rests, the end
    // is made when asked for, and the next frame and the next due time are
    // set, by the main loop's step.
    void look_at_work();
    // Hands the tab's thread to the browser's event loop, which runs the
    // program from then on.
    void start_run_loop();
    // The tab's one timer went off: something is due.
    void timer_fired();
    // The display's next refresh: the frame, when the picture changed, goes
    // on the canvas.
    void animation_frame();

    // The tab was laid out anew: the picture's area in device pixels and
    // the windowed picture's whole-number scale.
    void laid_out(int client_width, int client_height, int scale);
    // The browser left full screen by itself: windowed again, and the next
    // Alt+Enter starts the cycle anew.
    void full_screen_left();

private:
    enum class Life { running, stopping, ended };

    // The main loop's waiting, the drill's rests and the end, in the tab (web_run_loop.cpp).
    void take_frame(std::uint64_t mark, std::optional<std::chrono::steady_clock::time_point> wake_at) override;
    void rest(std::uint64_t mark, std::optional<std::chrono::steady_clock::time_point> wake_at) override;
    void wait_for_parks() override;
    void end_program(int status) override;
    void hand_back(std::optional<std::chrono::steady_clock::time_point> due) override;
    [[noreturn]] void end_process(int status) override;
    void run_drill_until_it_rests();
    [[nodiscard]] bool drill_wants_to_run() const;
    void end(int status);
    [[nodiscard]] bool wait_for_answer(const std::function<bool()>& answered);

    Runtime& runtime_;
    Life life_ = Life::running;
    bool link_gave_options_ = false;

    // The drill's main routine, which never returns; written by the
    // drill's hand-back and the tab's end.
    WebFiber drill_;
    // The drill will never run again: it ended the program, or it returned.
    bool drill_gone_ = false;
    // When the resting drill's rest ends by itself.
    std::optional<std::chrono::steady_clock::time_point> drill_due_;

    // What the tab was asked for, by the run loop: cleared as it comes.
    std::optional<std::chrono::steady_clock::time_point> timer_due_;
    bool frame_asked_ = false;

    TabCanvas canvas_;
    ScreenTextTold text_told_;
    KeyNames key_names_;

    std::unique_ptr<WebMessageBoxes> message_boxes_;
    SystemClock clock_;
    WebPrinter printer_;
    NameFieldWatch name_field_;
};

// Makes the tab the one that the tab's script calls reach (web_exports.cpp).
void expose_to_script(BrowserTab& tab);

// After a frame: tells the tab which rows of the visible page's text
// changed, and how they read, and, when it changed, the name of what the
// screen shows.
void tell_screen_text(Runtime& runtime, ScreenTextTold& told);

// The newest frame (the one on screen while paused) on the tab's canvas.
// The frame's pixels go to the tab only when they changed; a frame that did
// not is drawn again, where the layout moved it, from what the tab holds.
void present(Runtime& runtime, TabCanvas& canvas);

// Carries out the drill's Alt+Enter: into or out of the browser's full screen.
void apply_full_screen_request(PresentationState& presentation);
