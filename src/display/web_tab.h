#pragma once
// The program in a browser tab. There is one thread, the tab's, and the
// browser's event loop drives it: a key, a due time, an animation frame or a
// dialog's answer calls in through the exports (web_exports.cpp), and every
// call returns once the drill rests again (web_run_loop.cpp). The drill runs
// on a fiber of its own; where the desktop drill blocks its thread in a
// rest, this one hands the tab's thread back and is resumed once it was
// woken or its rest is due. The frames go on the tab's canvas
// (web_presentation.cpp).
//
// "Tab" is the browser's document the program lives in, never a printer's
// page nor one of the drill's screen pages.

#include "display/name_field.h"
#include "platform/system_clock.h"
#include "platform/web_fiber.h"
#include "platform/web_message_box.h"
#include "platform/web_printer.h"
#include "runtime.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct BrowserTab {
    explicit BrowserTab(Runtime& owner);
    ~BrowserTab();
    Runtime& runtime;
    // The drill's main routine never returns.
    WebFiber drill;
    // The drill will never run again: it ended the program, or it returned.
    bool drill_gone = false;
    // When the resting drill's rest ends by itself.
    std::optional<std::chrono::steady_clock::time_point> drill_due;
    bool stopping = false;
    bool ended = false;
    bool frame_asked = false;
    std::optional<std::chrono::steady_clock::time_point> timer_due;
    // The page whose text rows, and the view whose name, the tab was told of
    // last, and the rows as it was told them (code page 437).
    const ScreenImage* text_page_told = nullptr;
    std::vector<ByteString> text_told;
    const char* view_name_told = nullptr;
    // The windowed picture's whole-number scale, as the tab laid it out.
    int scale = 1;
    // The frame on the canvas as red, green, blue, alpha bytes.
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<WebMessageBoxes> message_boxes;
    std::unique_ptr<ProcessControl> process;
    std::unique_ptr<DrillHandBack> hand_back;
    SystemClock clock;
    WebPrinter printer;
    NameFieldWatch name_field;
};

// The tab's calls come from JavaScript, which has no other way to reach it;
// null until the program's main made it.
extern BrowserTab* the_tab;

// After every call from the tab: the drill runs until it rests, the end is
// made when asked for, and the next frame and the next due time are set.
void look_at_work(BrowserTab& tab);

// Hands the tab's thread to the browser's event loop, which runs the
// program from then on.
void start_run_loop();

// The newest frame (the one on screen while paused) on the canvas.
void present(BrowserTab& tab);

// After a frame: tells the tab which rows of the visible page's text changed,
// and how they read, and, when it changed, the name of what the screen shows.
void tell_screen_text(BrowserTab& tab);

// Carries out the drill's Alt+Enter: into or out of the browser's full screen.
void apply_full_screen_request(BrowserTab& tab);
