// The program in the tab: its entry, which makes the tab with its services,
// reads the drill's options from the page's link and makes the start-up
// that the desktop makes, and then hands the tab's thread to the browser.

#include "display/program.h"
#include "display/startup.h"
#include "display/web_tab.h"
#include "drill/drill_options.h"
#include "platform/cp437.h"

#include <emscripten.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

// clang-format off
EM_JS(char*, tab_language, (), {
    return allocateUTF8(CalibroTab.language());
});

EM_JS(char*, tab_file_name, (), {
    return allocateUTF8(CalibroTab.fileName());
});

EM_JS(char*, tab_link_query, (), {
    return allocateUTF8(CalibroTab.linkQuery());
});

EM_JS(void, tab_link_refused, (const char* refused), {
    CalibroTab.linkRefused(UTF8ToString(refused));
});

EM_JS(void, tab_drill_event, (int kind, const char* typed, const char* right_measure, const char* student_name,
                                 int right, int right_count, int wrong_count), {
    CalibroTab.drillEvent({
        kind : kind,
        typed : UTF8ToString(typed),
        rightMeasure : UTF8ToString(right_measure),
        studentName : UTF8ToString(student_name),
        right : right !== 0,
        rightCount : right_count,
        wrongCount : wrong_count
    });
});
// clang-format on

// A string the tab's script made in the program's memory, as UTF-8.
std::string take_tab_string(char* made)
{
    std::string text = made;
    std::free(made);
    return text;
}

// The drill's events, as the tab's drillEvent numbers them (DrillEventKind's order).
void tell_tab(const DrillEvent& event)
{
    const std::string typed = utf8_of_cp437(event.typed);
    const std::string right_measure = utf8_of_cp437(event.right_measure);
    const std::string student_name = utf8_of_cp437(event.student_name);
    tab_drill_event(static_cast<int>(event.kind), typed.c_str(), right_measure.c_str(), student_name.c_str(),
        event.right ? 1 : 0, event.right_count, event.wrong_count);
}

} // namespace

BrowserTab::BrowserTab(Runtime& runtime)
    : runtime_(runtime)
    , drill_([this] { run_drill_thread(runtime_); })
    , message_boxes_(std::make_unique<WebMessageBoxes>(take_tab_string(tab_language()),
          [this](const std::function<bool()>& answered) { return wait_for_answer(answered); }))
{
    runtime_.platform = { .message_boxes = message_boxes_.get(),
        .clock = &clock_,
        .printer = &printer_,
        .process = this,
        .hand_back = this };
}

BrowserTab::~BrowserTab() = default;

void run_program(int& /*argc*/, char** /*argv*/, const std::function<void(Runtime&)>& prepare, StartPosition start)
{
    // Lives as long as the tab.
    auto& runtime = *new Runtime;
    auto& tab = *new BrowserTab(runtime);
    expose_to_script(tab);
    // In UTF-8, as the tab names its file and the boxes' captions take it.
    runtime.program_name = take_tab_string(tab_file_name());
    // The page's link sets the drill's options as the desktop's command
    // line does; a malformed one keeps the drill from starting, as a
    // refused argument does there.
    const DrillOptionsReading link = read_link_options(take_tab_string(tab_link_query()));
    if (!link.complaint.empty()) {
        tab_link_refused(link.refused.c_str());
        emscripten_exit_with_live_runtime();
    }

    runtime.drill_event_observer = tell_tab;
    start_program(runtime, nullptr, nullptr, start, prepare);
    // After the entry's own preparation, whose options are the command
    // line's: in the tab the link has the last word.
    apply_drill_options(runtime.drill, link.options);
    tab.note_link_options(link.given);
    watch_name_field(runtime, tab.name_field());
    tab.start_run_loop();
    emscripten_exit_with_live_runtime();
}
