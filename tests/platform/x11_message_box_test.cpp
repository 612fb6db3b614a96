// gtest comes before Xlib, whose macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "platform/x11_connection.h"
#include "platform/x11_message_box.h"
#include "xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Real message boxes are opened on a private X server and answered as a user would, by key, click
// or close request. The fixture's show runs each box on its own thread and hands back a future; a
// test finds the window by its caption, sends input and reads the result with answer_of, which
// gives up after five seconds. Property readers check what the window tells the window manager,
// while ink_bands and button_spans find text lines and buttons in a captured image. The last tests
// cover boxes that end unanswered or cannot be shown.
struct BoxShown {
    std::string text;
    std::string caption;
    // The defaults let a test name only text and caption and get a modal OK box without an owner.
    MessageBoxButtons buttons = MessageBoxButtons::ok;
    MessageBoxModality modality = MessageBoxModality::modal;
    bool owned = false;
};

// A private X server per test; boxes run on threads of their own so that the
// test can answer them. Stopping the server in TearDown ends any box a
// failed test left open, so no thread outlives its test.
class X11MessageBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test's body from running; TearDown still runs.
        ASSERT_TRUE(server.running()) << server.failure();
        // Boxes find their server through DISPLAY, so it must be set before the first one is
        // shown.
        setenv("DISPLAY", server.display().c_str(), 1);
    }

    void TearDown() override
    {
        // Stop before waiting: an unanswered box ends when its server goes, so the other order
        // could wait forever.
        server.stop();
        for (auto& box : pending) {
            box.wait();
        }
    }

    // The box is taken by value and copied into the thread's function, so its strings last until
    // the call returns, whatever the caller does with its own.
    std::shared_future<MessageBoxResult> show(BoxShown box)
    {
        auto answer = std::async(std::launch::async, [this, box] {
                          return boxes.show_message_box(
                              MessageBoxRequest{box.text, box.caption, box.buttons, box.modality, box.owned});
                      }).share();
        // The destructor of the last future from std::async waits for its thread. With a copy kept
        // here, a test may drop its own without blocking on an open box.
        pending.push_back(answer);
        return answer;
    }

    // Gives nothing when the box is still open after five seconds, so a comparison with the
    // expected result fails instead of hanging the test.
    static std::optional<MessageBoxResult> answer_of(const std::shared_future<MessageBoxResult>& answer)
    {
        if (answer.wait_for(5s) != std::future_status::ready) {
            return std::nullopt;
        }
        return answer.get();
    }

    WindowId window_titled(const std::string& caption)
    {
        const auto window = find_window_by_title(server.display(), caption);
        // ASSERT cannot be used in a function that returns a value, so a missing window is
        // recorded here and handed on as 0.
        EXPECT_TRUE(window) << "no window titled \"" << caption << "\"";
        return window.value_or(0);
    }

    XvfbServer server;
    X11MessageBoxes boxes;
    // Declared after boxes and therefore destroyed before it: the threads behind these futures use
    // boxes.
    std::vector<std::shared_future<MessageBoxResult>> pending;
};

// Reads up to 64 atoms. A property that is missing or of another type gives an empty list.
std::vector<Atom> atoms_of(Display* display, Window window, const char* property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> atoms;
    if (XGetWindowProperty(display, window, atom_of(display, property), 0, 64, False, XA_ATOM, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        // Xlib hands over 32-bit items as an array of long, even where long has 64 bits, so the
        // data is read as unsigned long and not as 32-bit numbers.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        atoms.assign(values, values + count);
    }
    if (data != nullptr) {
        // Xlib allocates the data, and the caller has to give it back with XFree.
        XFree(data);
    }
    return atoms;
}

// Accepts whatever type the property has and returns its raw bytes. The limit of 1024 counts
// 32-bit units, so up to 4096 bytes are read; count is a number of bytes only for 8-bit
// properties, which is what callers must ask for.
std::string text_property(Display* display, Window window, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

struct Band {
    int top;
    int bottom; // inclusive
};

// Runs of rows holding any pixel that differs from the window's background.
std::vector<Band> ink_bands(const RgbImage& image)
{
    // The pixel in column 1 of row 1 stands for the background: with a width of 300 that is index
    // 301. It must lie clear of any text, and the image must be at least two pixels each way.
    const std::uint32_t background = image.pixels[static_cast<std::size_t>(image.width) + 1];
    std::vector<Band> bands;
    for (int y = 0; y < image.height; ++y) {
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width;
        const bool ink = std::any_of(row, row + image.width, [&](std::uint32_t pixel) { return pixel != background; });
        // A new band starts unless the last one ended on the row just above. Ink on rows 10 to 12
        // and 20 to 21 gives {10, 12} and {20, 21}.
        if (ink && (bands.empty() || bands.back().bottom != y - 1)) {
            bands.push_back({y, y});
        } else if (ink) {
            bands.back().bottom = y;
        }
    }
    return bands;
}

// Left and right edges of the buttons: runs of columns that are dark from
// the top to the bottom of the button band.
std::vector<std::pair<int, int>> button_spans(const RgbImage& image, Band band)
{
    // Holds one entry per run of dark columns, left to right, and each entry ends up as the run's
    // last column.
    std::vector<int> edges;
    for (int x = 0; x < image.width; ++x) {
        bool dark = true;
        for (int y = band.top; y <= band.bottom && dark; ++y) {
            // The mask drops the byte above the 24 colour bits, which would otherwise spoil the
            // comparison. The loop leaves a column at its first light pixel.
            dark = (image.pixels[static_cast<std::size_t>(y) * image.width + x] & 0xFFFFFFU) < 0x404040U;
        }
        if (dark && (edges.empty() || edges.back() != x - 1)) {
            edges.push_back(x);
        } else if (dark) {
            // A side drawn several pixels thick counts once: dark columns 20 and 21 leave the
            // single entry 21.
            edges.back() = x;
        }
    }
    std::vector<std::pair<int, int>> spans;
    // Entries pair up as left and right side: 20, 80, 100, 160 become (20, 80) and (100, 160). An
    // entry without a partner is dropped.
    for (std::size_t i = 0; i + 1 < edges.size(); i += 2) {
        spans.emplace_back(edges[i], edges[i + 1]);
    }
    return spans;
}

TEST_F(X11MessageBox, KeysAnswerTheBox)
{
    struct Case {
        MessageBoxButtons buttons;
        std::vector<std::string> keys;
        std::optional<MessageBoxResult> expected; // nothing: the box stays open
    };
    // Yes has the focus when the box opens, so Return and space choose it. Tab and Right move the
    // focus to No, and a second Right wraps round to Yes. An OK box ignores the letter n and keeps
    // its one button focused after Tab.
    const Case cases[] = {
        {MessageBoxButtons::yes_no, {"Return"}, MessageBoxResult::yes},
        {MessageBoxButtons::yes_no, {"space"}, MessageBoxResult::yes},
        {MessageBoxButtons::yes_no, {"n"}, MessageBoxResult::no},
        {MessageBoxButtons::yes_no, {"N"}, MessageBoxResult::no},
        {MessageBoxButtons::yes_no, {"s"}, MessageBoxResult::yes},
        {MessageBoxButtons::yes_no, {"S"}, MessageBoxResult::yes},
        {MessageBoxButtons::yes_no, {"y"}, MessageBoxResult::yes},
        {MessageBoxButtons::yes_no, {"Tab", "Return"}, MessageBoxResult::no},
        {MessageBoxButtons::yes_no, {"Right", "space"}, MessageBoxResult::no},
        {MessageBoxButtons::yes_no, {"Tab", "shift+Tab", "Return"}, MessageBoxResult::yes},
        {MessageBoxButtons::yes_no, {"Right", "Right", "Return"}, MessageBoxResult::yes},
        // As in Windows' own box: a Yes/No box has no answer for Escape or Alt+F4.
        {MessageBoxButtons::yes_no, {"Escape"}, std::nullopt},
        {MessageBoxButtons::yes_no, {"alt+F4"}, std::nullopt},
        {MessageBoxButtons::ok, {"alt+F4"}, MessageBoxResult::ok},
        {MessageBoxButtons::ok, {"Return"}, MessageBoxResult::ok},
        {MessageBoxButtons::ok, {"Escape"}, MessageBoxResult::ok},
        {MessageBoxButtons::ok, {"n", "Tab", "space"}, MessageBoxResult::ok},
    };
    int number = 0;
    for (const Case& c : cases) {
        // The number makes each caption unique, so the search cannot find the window of an earlier
        // case.
        const std::string caption = "Unhandled Error #" + std::to_string(++number) + " calibro";
        SCOPED_TRACE(caption);
        auto answer = show({"Illegal function call\nContinue?", caption, c.buttons, MessageBoxModality::system_modal});
        const WindowId window = window_titled(caption);
        ASSERT_NE(window, 0U);
        ASSERT_TRUE(press_keys(server.display(), window, c.keys));
        if (!c.expected) {
            // An open box can only be observed by waiting a while. The n that follows closes it,
            // which is why the expected answer below falls back to no.
            EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout) << "the box stays open";
            ASSERT_TRUE(press_keys(server.display(), window, {"n"}));
        }
        EXPECT_EQ(answer_of(answer), c.expected.value_or(MessageBoxResult::no));
        EXPECT_TRUE(wait_until_no_window_titled(server.display(), caption));
    }
}

// Calls box_words directly with the three values, so neither a server nor changes to the
// environment are needed.
TEST(X11MessageBoxWords, FollowTheDesktopsLanguage)
{
    struct Case {
        const char* lc_all;
        const char* lc_messages;
        const char* lang;
        const char* yes;
    };
    // The first value that is neither null nor empty decides, in the order LC_ALL, LC_MESSAGES,
    // LANG. So C in LC_ALL gives Yes despite an Italian LANG, while two empty strings let LANG
    // through. The language must be exactly it, alone or before an underscore: italic does not
    // count. The byte EC is the accented i in Latin-1.
    const Case cases[] = {
        {nullptr, nullptr, "it_IT.UTF-8", "S\xEC"},
        {nullptr, nullptr, "it_CH", "S\xEC"},
        {nullptr, nullptr, "it", "S\xEC"},
        {nullptr, nullptr, "en_GB.UTF-8", "Yes"},
        {nullptr, nullptr, nullptr, "Yes"},
        {nullptr, "it_IT.UTF-8", "en_US.UTF-8", "S\xEC"},
        {"en_US.UTF-8", "it_IT.UTF-8", "it_IT.UTF-8", "Yes"},
        {"", "", "it_IT.UTF-8", "S\xEC"},
        {nullptr, nullptr, "italic", "Yes"},
        {"C", nullptr, "it_IT.UTF-8", "Yes"},
    };
    for (const Case& c : cases) {
        const BoxWords words = box_words(c.lc_all, c.lc_messages, c.lang);
        EXPECT_STREQ(words.yes, c.yes) << (c.lang != nullptr ? c.lang : "no LANG");
        EXPECT_STREQ(words.no, "No");
        EXPECT_STREQ(words.ok, "OK");
    }
}

TEST_F(X11MessageBox, BreakKeysGoToTheBreakHandlerAndLeaveTheBoxOpen)
{
    // Atomic because the handler may run on a box's thread while the test reads the count.
    std::atomic<int> breaks { 0 };
    boxes.set_break_handler([&] { ++breaks; });
    const std::pair<const char*, int> cases[] = {
        {"ctrl+Pause", 1},
        {"ctrl+Scroll_Lock", 1},
        {"Pause", 0},
        {"Scroll_Lock", 0},
        {"F4", 0},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key);
        // The previous case waited for its window to go, so no late break can be added after this
        // reset.
        breaks = 0;
        auto answer = show({"Line: 3 (in main module)\nIllegal function call\nContinue?", "Unhandled Error #5 - calibro",
                            MessageBoxButtons::yes_no, MessageBoxModality::system_modal, true});
        const WindowId window = window_titled("Unhandled Error #5 - calibro");
        ASSERT_NE(window, 0U);
        ASSERT_TRUE(press_keys(server.display(), window, {key}));
        // Where no break is expected this is true at once and proves little; the check after the
        // box has closed is the one that catches an unwanted break.
        EXPECT_TRUE(wait_until([&] { return breaks.load() == expected; }, 2s)) << breaks.load();
        EXPECT_EQ(answer.wait_for(100ms), std::future_status::timeout) << "the box stays open";
        ASSERT_TRUE(press_keys(server.display(), window, {"n"}));
        EXPECT_EQ(answer_of(answer), MessageBoxResult::no);
        EXPECT_TRUE(wait_until_no_window_titled(server.display(), "Unhandled Error #5 - calibro"));
        // Looks again once the box is gone, to catch a break that came late or was counted twice.
        EXPECT_EQ(breaks.load(), expected);
    }
}

TEST_F(X11MessageBox, TheCloseButtonClosesOnlyAnOkBox)
{
    for (const MessageBoxButtons buttons : {MessageBoxButtons::yes_no, MessageBoxButtons::ok}) {
        auto answer = show({"Out of memory", "Alert", buttons});
        const WindowId window = window_titled("Alert");
        ASSERT_TRUE(request_window_close(server.display(), window));
        // A close request is no answer to a Yes/No box, so n has to end it before the next box
        // with the same caption opens.
        if (buttons == MessageBoxButtons::yes_no) {
            EXPECT_EQ(answer.wait_for(300ms), std::future_status::timeout) << "a Yes/No box stays open";
            ASSERT_TRUE(press_keys(server.display(), window, {"n"}));
            EXPECT_EQ(answer_of(answer), MessageBoxResult::no);
        } else {
            EXPECT_EQ(answer_of(answer), MessageBoxResult::ok);
        }
        EXPECT_TRUE(wait_until_no_window_titled(server.display(), "Alert"));
    }
}

TEST_F(X11MessageBox, ClickingAButtonAnswersIt)
{
    auto answer = show({"Illegal function call\nContinue?", "Unhandled Error #5 calibro", MessageBoxButtons::yes_no});
    const WindowId window = window_titled("Unhandled Error #5 calibro");
    // Kept outside the waiting function, since the last capture is needed for the click and for
    // the failure message.
    std::optional<RgbImage> image;
    std::vector<std::pair<int, int>> buttons;
    // The window can be found before it is drawn, so it is captured again until both buttons show.
    // The buttons are in the lowest band of ink; on failure the last capture is saved for
    // inspection.
    ASSERT_TRUE(wait_until([&] {
        image = capture_window(server.display(), window);
        const auto bands = image ? ink_bands(*image) : std::vector<Band>{};
        buttons = bands.empty() ? buttons : button_spans(*image, bands.back());
        return buttons.size() == 2;
    })) << "the Yes and No buttons were not found in the window; it is in "
        << (image && write_png(test_output_directory() + "/message-box-buttons.png", *image)
                ? test_output_directory() + "/message-box-buttons.png"
                : std::string("no capture"));
    const auto bands = ink_bands(*image);
    // The second span is the No button. A span of (100, 160) gives 130, well inside its sides.
    const int middle_of_no = (buttons[1].first + buttons[1].second) / 2;
    ASSERT_TRUE(click_at(server.display(), window, middle_of_no, (bands.back().top + bands.back().bottom) / 2));
    EXPECT_EQ(answer_of(answer), MessageBoxResult::no);
}

TEST_F(X11MessageBox, CaptionIsTheTitleInUtf8AndLatin1)
{
    // A file name with letters of Latin-1 and beyond it: WM_NAME, which is
    // Latin-1, shows the first and a '?' for each of the others.
    const std::string caption = "Unhandled Error #5 - perch\xC3\xA8 \xC3\x88 \xE6\x97\xA5 \xF0\x9F\x98\x80.exe";
    // With no buttons given this is an OK box, so Return ends it with ok.
    auto answer = show({"text", caption});
    const WindowId window = window_titled(caption);
    ASSERT_NE(window, 0U);
    PrivateDisplay connection(server.display().c_str());
    // The two accented letters become one Latin-1 byte each. The last two characters take three
    // and four bytes in UTF-8 but give one question mark each, so the replacement goes by
    // character and not by byte.
    EXPECT_EQ(text_property(connection.get(), window, XA_WM_NAME), "Unhandled Error #5 - perch\xE8 \xC8 ? ?.exe");
    EXPECT_EQ(atoms_of(connection.get(), window, "_NET_WM_WINDOW_TYPE"),
              std::vector<Atom>{atom_of(connection.get(), "_NET_WM_WINDOW_TYPE_DIALOG")});
    ASSERT_TRUE(press_keys(server.display(), window, {"Return"}));
    EXPECT_EQ(answer_of(answer), MessageBoxResult::ok);
}

TEST_F(X11MessageBox, OwnerModalityAndPlacement)
{
    // This connection has to stay open for the whole test: the server destroys a client's windows
    // when its connection closes.
    PrivateDisplay program(server.display().c_str());
    ASSERT_TRUE(program);
    // The program's window, as the window code would register it.
    const Window owner = XCreateSimpleWindow(program.get(), DefaultRootWindow(program.get()), 100, 80, 400, 300, 0, 0, 0);
    XMapWindow(program.get(), owner);
    // Boxes use connections of their own, so the server must have handled the owner's creation
    // before one refers to it.
    XSync(program.get(), False);
    const Atom modal = atom_of(program.get(), "_NET_WM_STATE_MODAL");
    const Atom above = atom_of(program.get(), "_NET_WM_STATE_ABOVE");

    struct Case {
        const char* caption;
        bool owned;
        WindowId owner_set;
        MessageBoxModality modality;
        Window transient_for; // 0: none
        std::vector<Atom> states;
        int centre_x;
        int centre_y;
    };
    // With an owner the box is centred on it: 100 + 400 / 2 is 300 and 80 + 300 / 2 is 230.
    // Otherwise it goes to the middle of the screen, 640 by 512. The modal state needs a box
    // marked as owned and a window set as owner, whereas above follows from system modality alone.
    const Case cases[] = {
        {"Critical Error #3", true, owner, MessageBoxModality::system_modal, owner, {modal, above}, 300, 230},
        {"Critical Error #300 calibro", true, owner, MessageBoxModality::modal, owner, {modal}, 300, 230},
        {"Alert", false, owner, MessageBoxModality::modal, 0, {}, 640, 512},
        {"Critical Error", true, 0, MessageBoxModality::system_modal, 0, {above}, 640, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        boxes.set_owner_window(c.owner_set);
        auto answer = show({"Division by zero", c.caption, MessageBoxButtons::ok, c.modality, c.owned});
        const WindowId window = window_titled(c.caption);
        ASSERT_NE(window, 0U);
        Window transient_for = 0;
        XGetTransientForHint(program.get(), window, &transient_for);
        EXPECT_EQ(transient_for, c.transient_for);
        // Compared as a list, so the order counts too: modal before above.
        EXPECT_EQ(atoms_of(program.get(), window, "_NET_WM_STATE"), c.states);
        const auto geometry = window_geometry(server.display(), window);
        ASSERT_TRUE(geometry);
        // One pixel of tolerance covers the halving of odd sizes: a width of 301 gives 150.
        EXPECT_NEAR(geometry->x + geometry->width / 2, c.centre_x, 1);
        EXPECT_NEAR(geometry->y + geometry->height / 2, c.centre_y, 1);
        ASSERT_TRUE(press_keys(server.display(), window, {"Return"}));
        EXPECT_EQ(answer_of(answer), MessageBoxResult::ok);
    }
}

// By default Xlib ends the process on an error reply, and asking about a missing window brings
// one. The box must still appear, centred on the screen as if it had no owner.
TEST_F(X11MessageBox, AnOwnerWindowThatIsGoneDoesNotStopTheBox)
{
    boxes.set_owner_window(0x3A00001); // never created on this server
    auto answer = show({"Division by zero", "Critical Error", MessageBoxButtons::ok, MessageBoxModality::system_modal, true});
    const WindowId window = window_titled("Critical Error");
    const auto geometry = window_geometry(server.display(), window);
    ASSERT_TRUE(geometry);
    EXPECT_NEAR(geometry->x + geometry->width / 2, 640, 1);
    ASSERT_TRUE(press_keys(server.display(), window, {"Return"}));
    EXPECT_EQ(answer_of(answer), MessageBoxResult::ok);
}

TEST_F(X11MessageBox, BoxesFromTwoThreadsAtOnce)
{
    auto alert = show({"Cannot create the frame texture", "Alert"});
    auto report = show({"Illegal function call\nContinue?", "Unhandled Error #5 calibro", MessageBoxButtons::yes_no,
                        MessageBoxModality::system_modal, true});
    // Both windows are found before either is answered, which shows that the boxes are open at the
    // same time.
    const WindowId alert_window = window_titled("Alert");
    const WindowId report_window = window_titled("Unhandled Error #5 calibro");
    ASSERT_NE(alert_window, 0U);
    ASSERT_NE(report_window, 0U);
    // The box asked for second is answered first, so neither may depend on the other's end.
    ASSERT_TRUE(press_keys(server.display(), report_window, {"n"}));
    EXPECT_EQ(answer_of(report), MessageBoxResult::no);
    // A wait of zero only reads the state.
    EXPECT_EQ(alert.wait_for(0s), std::future_status::timeout) << "the other box must still wait";
    ASSERT_TRUE(press_keys(server.display(), alert_window, {"Return"}));
    EXPECT_EQ(answer_of(alert), MessageBoxResult::ok);
}

TEST_F(X11MessageBox, TextIsSplitIntoLinesAtByte10)
{
    struct Case {
        std::string text;
        std::size_t inked_lines; // an empty line leaves a gap, not a band
    };
    // The carriage return in the third case adds neither a line nor ink of its own. The last case
    // has three lines but ink on two, so it expects three bands with the button row.
    const Case cases[] = {
        {"Illegal function call", 1},
        {"Illegal function call\nContinue?", 2},
        {"Illegal\nfunction call\r\nContinue?", 3},
        {"Illegal\n\nContinue?", 2},
    };
    std::vector<int> heights;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto answer = show({c.text, "Alert"});
        const WindowId window = window_titled("Alert");
        ASSERT_NE(window, 0U);
        std::vector<Band> bands;
        // Repeated because a capture may come before the box has drawn all its lines.
        EXPECT_TRUE(wait_until([&] {
            const auto image = capture_window(server.display(), window);
            bands = image ? ink_bands(*image) : std::vector<Band>{};
            return bands.size() == c.inked_lines + 1; // and the button row
        })) << "ink bands: " << bands.size();
        heights.push_back(window_geometry(server.display(), window).value_or(WindowGeometry{}).height);
        ASSERT_TRUE(press_keys(server.display(), window, {"Return"}));
        EXPECT_EQ(answer_of(answer), MessageBoxResult::ok);
        // All cases share one caption, so the old window must be gone before the next search.
        ASSERT_TRUE(wait_until_no_window_titled(server.display(), "Alert"));
    }
    // Relies on the order of the cases, which have 1, 2, 3 and 3 lines. An ASSERT that fails in
    // the loop leaves the test, so all four heights exist here.
    const int line_height = heights[1] - heights[0];
    EXPECT_GT(line_height, 8);
    EXPECT_EQ(heights[2] - heights[1], line_height);
    // An empty line takes as much height as one with text.
    EXPECT_EQ(heights[3], heights[2]);
}

TEST_F(X11MessageBox, ServerGoingAwayEndsTheBoxUnanswered)
{
    auto answer = show({"Division by zero", "Critical Error"});
    // The box has to be on screen before the server stops; otherwise this could turn into a test
    // of a failed connection.
    ASSERT_NE(window_titled("Critical Error"), 0U);
    server.stop();
    EXPECT_EQ(answer_of(answer), MessageBoxResult::not_shown);
}

TEST_F(X11MessageBox, WithdrawnBoxesCloseUnansweredAndLaterOnesAreNotShown)
{
    auto answer = show({"Line: 3 (in main module)\nIllegal function call\nContinue?", "Unhandled Error #5 - calibro",
                        MessageBoxButtons::yes_no, MessageBoxModality::system_modal, true});
    ASSERT_NE(window_titled("Unhandled Error #5 - calibro"), 0U);
    // Ends the open box from another thread than the one showing it, and the refusal lasts: the
    // same object shows no later box either.
    boxes.withdraw_all_boxes();
    EXPECT_EQ(answer_of(answer), MessageBoxResult::not_shown);
    EXPECT_TRUE(wait_until_no_window_titled(server.display(), "Unhandled Error #5 - calibro"));
    EXPECT_EQ(answer_of(show({"Out of memory", "Alert"})), MessageBoxResult::not_shown);
}

// A display number with no server behind it, kept so for as long as the
// test needs it: its socket name is bound but never listened on. A server
// that picks its own number (as every test's does) skips a number whose
// socket it cannot bind - a lock file does not stop it - and a client's
// connection there is refused at once, as after the server went away.
class VanishedDisplay {
public:
    VanishedDisplay()
    {
        // Tries 64 to 127 and ends at the first number it can hold, as socket_ is then no longer
        // negative.
        for (int number = 64; number < 128 && socket_ < 0; ++number) {
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            // A socket file at this path may belong to a running server, so the number is passed
            // over.
            if (access(path.c_str(), F_OK) == 0) {
                continue;
            }
            // Close-on-exec keeps programs started meanwhile from inheriting the socket and
            // holding the name after this object is gone.
            const int held = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            // The abstract name: a leading zero byte, then the path.
            path.copy(address.sun_path + 1, sizeof address.sun_path - 2);
            // An abstract name has no terminator, so the length alone says where it ends. For X64
            // the path has 18 characters, and with the zero byte and the 2 bytes before sun_path
            // on Linux that makes 21. Passing the whole structure's size would make the trailing
            // zeros part of the name.
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (held >= 0 && bind(held, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
                socket_ = held;
                display_ = ":" + std::to_string(number);
            } else if (held >= 0) {
                // The name is taken: this descriptor is given back and the next number is tried.
                close(held);
            }
        }
    }
    // Closing the socket also frees the abstract name, and no file is left to remove.
    ~VanishedDisplay()
    {
        if (socket_ >= 0) {
            close(socket_);
        }
    }
    // A copy would close the same descriptor a second time.
    VanishedDisplay(const VanishedDisplay&) = delete;
    VanishedDisplay& operator=(const VanishedDisplay&) = delete;
    [[nodiscard]] const std::string& display() const { return display_; }

private:
    int socket_ = -1;
    // Stays empty when no number could be held, which the test checks before using it.
    std::string display_;
};

TEST(X11MessageBoxWithoutDisplay, ReturnsNotShownAtOnce)
{
    const VanishedDisplay vanished;
    ASSERT_FALSE(vanished.display().empty()) << "no display number without a server";
    // Covers a refused connection first and then no display name at all. The cast gives both list
    // elements the same type, which the loop needs.
    for (const char* display : {vanished.display().c_str(), static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(display != nullptr ? display : "DISPLAY unset");
        if (display != nullptr) {
            setenv("DISPLAY", display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        // Made after the environment is set, so it cannot have picked up the previous round's
        // display.
        X11MessageBoxes boxes;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(boxes.show_message_box({"Division by zero", "Critical Error"}), MessageBoxResult::not_shown);
        // A refused or absent display must be reported promptly, not after retries that would hold
        // up the caller.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    }
}

} // namespace
