/*
 * Drives the runtime's screen functions (mode and page selection, colours, text view, cursor,
 * destinations, clearing) and reads the results back from ScreenImage fields, pixels and palettes.
 * Most tests start from the fixture's mode 9 screen: page() is the image that drawing currently
 * goes to, so it moves with a page switch or a new destination, while page_number(n) names a fixed
 * page. A pending error makes later operations do nothing, so the tests set it back to 0 between
 * cases. Two tests add a second thread to play one side of the lock handshake between a mode
 * change and frame production.
 */
#include "page_fixture.h"
#include "test_needs.h"
#include "wait_until.h"

#include "screen/palettes.h"
#include "screen/text_output.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

// With these flags set_screen_mode reads its mode, active and visible arguments together. When the
// mode is the one in force, such a call acts on the pages alone.
constexpr std::uint32_t page_switch = mode_given | active_page_given | visible_page_given;

// Names mode 9 in each call, so the runtime must already be in mode 9; from another mode this
// would be a mode change as well as a page switch.
void switch_pages(Runtime& runtime, int active, int visible)
{
    set_screen_mode(runtime, 9, 0, active, visible, 0, page_switch);
}

using ScreenMode = Mode9Screen;

// Pins the starting state that the later fixture tests rely on. A height of 350 lines with a
// 14-line font gives 25 text rows; the text view covers rows 1 to 24, which leaves row 25 outside
// it.
TEST_F(ScreenMode, Mode9PageAfterTheModeIsSet)
{
    const ScreenImage& p = page();
    EXPECT_EQ(p.valid, 1);
    EXPECT_EQ(p.is_text, 0);
    EXPECT_EQ(p.width, 640);
    EXPECT_EQ(p.height, 350);
    EXPECT_EQ(p.bytes_per_pixel, 1);
    EXPECT_EQ(p.bits_per_pixel, 4);
    EXPECT_EQ(p.color_mask, 15U);
    EXPECT_EQ(p.mode, 9);
    EXPECT_EQ(p.foreground, 15U);
    EXPECT_EQ(p.background, 0U);
    EXPECT_EQ(p.draw_color, 15U);
    EXPECT_EQ(p.font, 14U);
    EXPECT_EQ(p.top_row, 1);
    EXPECT_EQ(p.bottom_row, 24);
    EXPECT_EQ(cursor_of(p), (CursorPosition { 1, 1, false }));
    EXPECT_EQ(p.cursor_visible, 0);
    EXPECT_EQ(p.cursor_first_line, 0);
    EXPECT_EQ(p.cursor_last_line, 0);
    // A default ExpectedPage stands for a blank page in background colour 0.
    EXPECT_TRUE(same_pixels(ExpectedPage {}, p));
    EXPECT_TRUE(p.is_screen_page);
    EXPECT_EQ(p.print_mode, 3);
    const GraphicsState& g = p.graphics;
    EXPECT_EQ((std::array { g.view_x1, g.view_y1, g.view_x2, g.view_y2, g.view_offset_x, g.view_offset_y }),
        (std::array { 0, 0, 639, 349, 0, 0 }));
    // The graphics cursor starts in the middle of the page, 640 / 2 = 320 and 350 / 2 = 175. Scale
    // 1 with offset 0 leaves coordinates equal to pixels.
    EXPECT_EQ((std::array { g.gcursor_x, g.gcursor_y, g.scale_x, g.scale_y, g.offset_x, g.offset_y }),
        (std::array { 320.0F, 175.0F, 1.0F, 1.0F, 0.0F, 0.0F }));
    EXPECT_EQ((std::array { g.window_x1, g.window_y1, g.window_x2, g.window_y2 }),
        (std::array { 0.0F, 0.0F, 639.0F, 349.0F }));
    EXPECT_EQ(g.mapping, 0);
    // The loop runs over all 256 entries, because those past the 16 colours of the mode must be
    // zero and not left over from elsewhere.
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ((*p.palette)[i], i < 16 ? mode9_palette[i] : 0U) << "palette entry " << i;
    }
    // Page 0 is both shown and drawn on after a mode change. It is the sole page at this point;
    // further pages are made when something first selects them.
    EXPECT_EQ(visible_image(*runtime), &p);
    EXPECT_EQ(&page_number(0), &p);
    EXPECT_EQ(runtime->screen.page_handles.size(), 1U);
}

// Text images count width and height in cells, with two bytes to a cell: the character, then its
// colour attribute. That makes 80 * 25 * 2 = 4000 bytes.
TEST(StartupTextScreen, EightyByTwentyFiveBlanksInLightGrey)
{
    TestPlatform platform;
    auto runtime = make_test_runtime(platform);
    set_screen_mode(*runtime, 0, 0, 0, 0, 0, mode_given);
    ScreenImage* screen = visible_image(*runtime);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, destination_image(runtime->screen));
    EXPECT_EQ(screen->is_text, 1);
    EXPECT_EQ(screen->mode, 0);
    EXPECT_EQ(screen->width, 80);
    EXPECT_EQ(screen->height, 25);
    EXPECT_EQ(screen->bytes_per_pixel, 2);
    EXPECT_EQ(screen->font, 16U);
    EXPECT_EQ(screen->foreground, 7U);
    EXPECT_EQ(screen->background, 0U);
    EXPECT_EQ(screen->top_row, 1);
    EXPECT_EQ(screen->bottom_row, 24);
    EXPECT_EQ(screen->cursor_visible, 0);
    EXPECT_EQ(screen->cursor_first_line, 4);
    EXPECT_EQ(screen->cursor_last_line, 4);
    // An assertion, not an expectation: the loop below reads bytes in pairs and needs the size to
    // be right.
    ASSERT_EQ(screen->pixels.size(), 80U * 25 * 2);
    for (std::size_t cell = 0; cell < screen->pixels.size(); cell += 2) {
        ASSERT_EQ(screen->pixels[cell], 32) << "cell " << cell / 2;
        // Attribute 7 is foreground 7 in the low bits with background 0 above it.
        ASSERT_EQ(screen->pixels[cell + 1], 7) << "cell " << cell / 2;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ((*screen->palette)[i], i < 16 ? mode9_palette[i] : 0U) << "palette entry " << i;
    }
}

TEST(StartupTextScreen, ClearingFillsEveryCellWithTheColourAttributeAndHomes)
{
    TestPlatform platform;
    auto runtime = make_test_runtime(platform);
    set_screen_mode(*runtime, 0, 0, 0, 0, 0, mode_given);
    ScreenImage& screen = *destination_image(runtime->screen);
    // Writes 'x' over characters and attributes alike, so a clear that skipped either byte of a
    // cell would show.
    std::fill(screen.pixels.begin(), screen.pixels.end(), std::uint8_t { 'x' });
    screen.foreground = 20; // blink bit and colour 4
    screen.background = 9; // only its low three bits count
    screen.cursor_row = 12;
    screen.cursor_column = 40;
    clear_screen(*runtime);
    for (std::size_t cell = 0; cell < screen.pixels.size(); cell += 2) {
        ASSERT_EQ(screen.pixels[cell], 32) << "cell " << cell / 2;
        // Background 9 keeps its low three bits, 1, and moves up four bits to give 16. Foreground
        // 20 is 16 + 4: the 4 stays as the colour, and the 16 becomes the top attribute bit, 128.
        // Together they make 148.
        ASSERT_EQ(screen.pixels[cell + 1], 16 + 128 + 4) << "cell " << cell / 2;
    }
    EXPECT_EQ(screen.cursor_row, 1);
    EXPECT_EQ(screen.cursor_column, 1);
}

// Text, a colour and a cursor position are set first, since a needless reset would wipe them. Both
// ways of asking are tried: the mode alone, and the mode with pages 0 and 0.
TEST_F(ScreenMode, ReselectingTheModeInForceChangesNothing)
{
    print_text(*runtime, "AAA", false);
    set_color(*runtime, 7, 0, 0, foreground_given);
    locate_cursor(*runtime, 5, 6);
    const std::vector<std::uint8_t> before = page().pixels;
    // The address is kept as well as the pixels, because a page that was rebuilt could still look
    // the same.
    const ScreenImage* const image = &page();
    // Set by hand, so that a call which wrongly counted as a visible change would be seen to clear
    // it.
    runtime->frame_lock.previous_frame_valid = 1;

    set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
    switch_pages(*runtime, 0, 0);

    EXPECT_EQ(&page(), image);
    EXPECT_EQ(page().pixels, before);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 5, 6, false }));
    EXPECT_EQ(page().foreground, 7U);
    EXPECT_EQ(runtime->frame_lock.previous_frame_valid, 1);
    EXPECT_EQ(runtime->errors.pending_error, 0);
}

TEST_F(ScreenMode, FirstSwitchToPageOneMakesItBlackInWhiteOnBlackWithPageZerosWindow)
{
    set_color(*runtime, 7, 0, 0, foreground_given);
    print_text(*runtime, "A", false);
    // Each field gets a value that differs from the mode's defaults, so the checks on page 1 can
    // tell a copied window from a fresh one.
    GraphicsState window;
    window.mapping = 2;
    window.scale_x = 2.0F;
    window.offset_y = 10.0F;
    window.window_x1 = -5.0F;
    window.window_y2 = 100.0F;
    window.gcursor_x = 12.5F;
    window.view_offset_x = 3;
    page_number(0).graphics = window;
    // Describes page 0 with its one letter in colour 7. The comparison at the end of the test
    // shows that printing and clearing on page 1 did not reach it.
    ExpectedPage page_zero;
    page_zero.draw_cell(1, 1, letter_a, 7, 0);

    switch_pages(*runtime, 1, 0);

    // Must hold before page 1 is looked up on the next line.
    ASSERT_EQ(runtime->screen.page_handles.size(), 2U);
    ScreenImage& one = page_number(1);
    EXPECT_EQ(&page(), &one);
    EXPECT_EQ(visible_image(*runtime), &page_number(0));
    EXPECT_TRUE(same_pixels(ExpectedPage {}, one));
    // Page 0 was using foreground 7, so 15 here shows that colours start from the mode's defaults
    // while the window is inherited.
    EXPECT_EQ(one.foreground, 15U);
    EXPECT_EQ(one.background, 0U);
    EXPECT_EQ(one.draw_color, 15U);
    EXPECT_EQ(one.font, 14U);
    EXPECT_EQ(cursor_of(one), (CursorPosition { 1, 1, false }));
    EXPECT_EQ((std::array { one.top_row, one.bottom_row }), (std::array<std::int16_t, 2> { 1, 24 }));
    EXPECT_EQ(one.graphics.mapping, 2);
    EXPECT_EQ(one.graphics.scale_x, 2.0F);
    EXPECT_EQ(one.graphics.offset_y, 10.0F);
    EXPECT_EQ(one.graphics.window_x1, -5.0F);
    EXPECT_EQ(one.graphics.window_y2, 100.0F);
    EXPECT_EQ(one.graphics.gcursor_x, 12.5F);
    EXPECT_EQ(one.graphics.view_offset_x, 3);
    // Compares the palette pointers, not their contents: both pages must refer to the same table.
    EXPECT_EQ(one.palette, page_number(0).palette);

    // The letter is drawn so that the clear has something to remove; the page was blank already.
    print_text(*runtime, "A", false);
    clear_screen(*runtime);
    EXPECT_TRUE(same_pixels(ExpectedPage {}, one));
    EXPECT_TRUE(same_pixels(page_zero, page_number(0)));
}

// Colour 7 is set on page 1 and colour 8 on page 0. Going back to page 1 finds 15 instead of 7,
// while page 0, now inactive, still has its 8.
TEST_F(ScreenMode, EverySwitchThatTakesEffectResetsTheActivePagesColours)
{
    switch_pages(*runtime, 1, 0);
    set_color(*runtime, 7, 0, 0, foreground_given);
    switch_pages(*runtime, 0, 1);
    EXPECT_EQ(page().foreground, 15U);
    set_color(*runtime, 8, 0, 0, foreground_given);
    switch_pages(*runtime, 1, 0);
    EXPECT_EQ(page_number(1).foreground, 15U);
    EXPECT_EQ(page_number(0).foreground, 8U) << "a page that is no longer active keeps its colours";
    // Only the visible page changes: the active page is reset all the same.
    set_color(*runtime, 8, 0, 0, foreground_given);
    switch_pages(*runtime, 1, 1);
    EXPECT_EQ(page_number(1).foreground, 15U);
}

// Page 0 exists already when the switch returns to it, so the window is copied on a switch between
// existing pages too, not just when a page is first made.
TEST_F(ScreenMode, TheWindowFollowsFromTheLastActivePage)
{
    switch_pages(*runtime, 1, 0);
    page_number(1).graphics.window_x2 = 79.0F;
    page_number(1).graphics.mapping = 2;
    switch_pages(*runtime, 0, 1);
    EXPECT_EQ(page_number(0).graphics.window_x2, 79.0F);
    EXPECT_EQ(page_number(0).graphics.mapping, 2);
}

TEST_F(ScreenMode, PagesShareOnePalette)
{
    switch_pages(*runtime, 1, 0);
    // Background 1 does not change the stored background index. It writes blue into palette entry
    // 0, and both pages show it because they share the table.
    set_color(*runtime, 0, 1, 0, background_given);
    EXPECT_EQ((*page_number(0).palette)[0], 0xFF0000AAU);
    EXPECT_EQ((*page_number(1).palette)[0], 0xFF0000AAU);
    EXPECT_EQ(page().background, 0U) << "in 16 colours the background recolours index 0 instead";
}

// With the main loop running, a real mode change stores lock_requested, waits for lock_granted,
// replaces the pages and then sets the lock free again. The producer thread here plays the side
// that grants.
TEST_F(ScreenMode, ARealModeChangeWaitsForFrameProductionToStandAside)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    // The fixture's runtime is in mode 9 already, where selecting 9 would change nothing. A
    // separate one starts in text mode, which makes the later call a real change.
    TestPlatform fresh;
    auto starting = make_test_runtime(fresh);
    set_screen_mode(*starting, 0, 0, 0, 0, 0, mode_given);
    // Raised after the first mode is set, so that the setup call goes ahead without a lock; no
    // thread is there to grant one yet.
    starting->shutdown.main_loop_started = 1;
    starting->frame_lock.previous_frame_valid = 1;
    std::atomic<bool> saw_request { false };
    // No screen mode is -1, so this value would show that the producer never took its reading.
    std::atomic<std::int32_t> state_after_grant { -1 };
    std::thread producer([&] {
        while (starting->frame_lock.screen_change_lock.load() != lock_requested) {
            std::this_thread::yield();
        }
        saw_request = true;
        // The pages must still be the old ones until the grant.
        state_after_grant = visible_image(*starting)->mode;
        // The reading above has to come before this store: once the grant is given, the other
        // thread may replace the image being read.
        starting->frame_lock.screen_change_lock.store(lock_granted);
    });
    set_screen_mode(*starting, 9, 0, 0, 0, 0, mode_given);
    producer.join();
    EXPECT_TRUE(saw_request);
    EXPECT_EQ(state_after_grant, 0);
    // The thread that changed the mode hands the lock back itself. The previous frame is marked
    // invalid because it shows the old screen.
    EXPECT_EQ(starting->frame_lock.screen_change_lock, lock_free);
    EXPECT_EQ(starting->frame_lock.previous_frame_valid, 0);
    EXPECT_EQ(visible_image(*starting)->mode, 9);
}

TEST_F(ScreenMode, AModeChangeWaitingForAMainLoopThatStoppedGoesAheadOnTheStop)
{
    CALIBRO_TEST_NEEDS(threads_of_its_own);
    // The window closed while the drill was changing mode: the main loop is
    // shutting down and grants nothing, and waits for the drill to park.
    TestPlatform fresh;
    auto starting = make_test_runtime(fresh);
    set_screen_mode(*starting, 0, 0, 0, 0, 0, mode_given);
    starting->shutdown.main_loop_started = 1;
    std::atomic<bool> changed { false };
    // The roles are the reverse of the test before: the drill thread asks for the change, and this
    // thread stands in for the main loop and withholds the grant.
    std::thread drill([&] {
        set_screen_mode(*starting, 9, 0, 0, 0, 0, mode_given);
        changed = true;
    });
    // Waiting for the request first makes sure that the stop arrives while the change is already
    // waiting, which is the case under test.
    const bool requested = wait_until([&] { return starting->frame_lock.screen_change_lock.load() == lock_requested; });
    starting->shutdown.stop_requested = 1;
    const bool ended = wait_until([&] { return changed.load(); });
    // Without this grant, a change that ignored the stop would keep waiting and join() below would
    // hang. The test can then fail at the expectation on `ended` instead.
    if (!ended) {
        starting->frame_lock.screen_change_lock.store(lock_granted); // lets the thread end
    }
    drill.join();
    EXPECT_TRUE(requested);
    EXPECT_TRUE(ended) << "the mode change still waited after the stop";
    EXPECT_EQ(starting->frame_lock.screen_change_lock, lock_free);
    EXPECT_EQ(visible_image(*starting)->mode, 9);
}

TEST_F(ScreenMode, PageSwitchesAndChangesBeforeTheMainLoopTakeNoLock)
{
    // Claims a running main loop although no thread here grants the lock, so a page switch that
    // asked for it would hang the test.
    runtime->shutdown.main_loop_started = 1;
    runtime->frame_lock.previous_frame_valid = 1;
    const std::uint64_t changes = runtime->screen.visible_changes.load();
    switch_pages(*runtime, 1, 0); // would never return if it waited for a grant
    EXPECT_EQ(runtime->frame_lock.screen_change_lock, lock_free);
    EXPECT_EQ(runtime->frame_lock.previous_frame_valid, 1) << "drawing on a hidden page shows nothing new";
    EXPECT_EQ(runtime->screen.visible_changes.load(), changes);
    // Now the shown page changes from 0 to 1, so the previous frame becomes invalid and the change
    // count rises, still without the lock.
    switch_pages(*runtime, 1, 1);
    EXPECT_EQ(runtime->frame_lock.previous_frame_valid, 0);
    EXPECT_GT(runtime->screen.visible_changes.load(), changes);

    // Before the main loop starts there is no frame production to wait for, so even a real mode
    // change goes straight ahead.
    runtime->shutdown.main_loop_started = 0;
    set_screen_mode(*runtime, 0, 0, 0, 0, 0, mode_given);
    EXPECT_EQ(runtime->frame_lock.screen_change_lock, lock_free);
    EXPECT_EQ(visible_image(*runtime)->mode, 0);
    // The mode change dropped the second page made by the switches above and left a single new
    // one.
    EXPECT_EQ(runtime->screen.page_handles.size(), 1U);
}

TEST(ScreenModeErrors, UnsupportedModesAndNegativePagesChangeNothing)
{
    struct Case {
        std::int32_t mode;
        std::int32_t active;
        std::int32_t visible;
        std::uint32_t given;
    };
    // Covers unsupported mode numbers and a negative active or visible page, the latter also when
    // the other page number is valid.
    const Case cases[] = {
        { 3, 0, 0, mode_given }, { 4, 0, 0, mode_given }, { 6, 0, 0, mode_given }, { 14, 0, 0, mode_given },
        { -1, 0, 0, mode_given }, { 9, -1, 0, page_switch }, { 9, 0, -1, page_switch },
        { 9, -1, 0, mode_given | active_page_given },
        { 0, 1, -2, page_switch }, // an unwanted mode change would come first
    };
    for (const Case& c : cases) {
        // A fresh runtime for each case keeps the error of one from suppressing the calls of the
        // next.
        TestPlatform platform;
        auto runtime = make_test_runtime(platform);
        set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
        const ScreenImage* before = visible_image(*runtime);
        set_screen_mode(*runtime, c.mode, 0, c.active, c.visible, 0, c.given);
        EXPECT_EQ(runtime->errors.pending_error, 5) << "mode " << c.mode << " pages " << c.active << ", " << c.visible;
        // Comparing addresses shows that the pages were not rebuilt, even as an identical mode 9
        // screen.
        EXPECT_EQ(visible_image(*runtime), before);
        EXPECT_EQ(destination_image(runtime->screen), before);
        EXPECT_EQ(runtime->screen.page_handles.size(), 1U);
        EXPECT_EQ(before->mode, 9);
    }
}

TEST_F(ScreenMode, LocateCursorAcceptsTheLastRowOutsideTheTextView)
{
    struct Case {
        int row;
        int column;
        ErrorCode error;
    };
    // The page has 25 rows and 80 columns. Row 25 is accepted although the view ends at 24; row
    // 26, column 81 and anything below 1 give error 5.
    const Case cases[] = { { 25, 1, 0 }, { 24, 80, 0 }, { 1, 1, 0 }, { 26, 1, 5 }, { 0, 1, 5 }, { 1, 0, 5 },
        { 1, 81, 5 }, { -3, 5, 5 } };
    for (const Case& c : cases) {
        runtime->errors.pending_error = 0;
        // Starts from a position that no case asks for, with the held flag set. An accepted call
        // moves the cursor and clears the flag; a refused one must leave all three values as they
        // are.
        page().cursor_row = 7;
        page().cursor_column = 9;
        page().cursor_held = 1;
        locate_cursor(*runtime, c.row, c.column);
        EXPECT_EQ(runtime->errors.pending_error, c.error) << "row " << c.row << ", column " << c.column;
        const CursorPosition expected
            = c.error == 0 ? CursorPosition { c.row, c.column, false } : CursorPosition { 7, 9, true };
        EXPECT_EQ(cursor_of(page()), expected) << "row " << c.row << ", column " << c.column;
    }
}

// With a view of rows 5 to 10, rows 4 and 11 are refused. Row 25 stays reachable because it is the
// last row of the page, not because of the view.
TEST_F(ScreenMode, LocateCursorRespectsANarrowedTextView)
{
    set_text_view(*runtime, 5, 10, 1);
    for (const auto& [row, error] :
        { std::pair { 4, 5 }, std::pair { 5, 0 }, std::pair { 10, 0 }, std::pair { 11, 5 }, std::pair { 25, 0 } }) {
        runtime->errors.pending_error = 0;
        locate_cursor(*runtime, row, 1);
        EXPECT_EQ(runtime->errors.pending_error, error) << "row " << row;
    }
}

TEST_F(ScreenMode, SetColorChecksItsArgumentsOnSixteenColours)
{
    struct Case {
        std::int64_t foreground;
        std::int64_t background;
        std::uint32_t given;
        ErrorCode error;
    };
    // The limits are 0 to 15 for the foreground and 0 to 63 for the background. A border is
    // refused outright, and the valid foreground passed along with it must not be stored.
    const Case cases[] = {
        { 16, 0, foreground_given, 5 },
        { -1, 0, foreground_given, 5 },
        { 0, 64, background_given, 5 },
        { 0, -1, background_given, 5 },
        { 1, 0, border_given | foreground_given, 5 },
        { 0, 0, foreground_given, 0 },
        { 15, 0, foreground_given, 0 },
        { 9, 63, foreground_given | background_given, 0 },
    };
    for (const Case& c : cases) {
        runtime->errors.pending_error = 0;
        page().foreground = 3;
        (*page().palette)[0] = 0xFF000000;
        set_color(*runtime, c.foreground, c.background, 0, c.given);
        EXPECT_EQ(runtime->errors.pending_error, c.error) << c.foreground << ", " << c.background;
        const bool stored = c.error == 0 && (c.given & foreground_given) != 0;
        EXPECT_EQ(page().foreground, stored ? static_cast<std::uint32_t>(c.foreground) : 3U);
        const bool recoloured = c.error == 0 && (c.given & background_given) != 0;
        // The one accepted background in the table is 63, which turns palette entry 0 into opaque
        // white. A refused call leaves it black.
        EXPECT_EQ((*page().palette)[0], recoloured ? 0xFFFFFFFFU : 0xFF000000U) << c.foreground << ", " << c.background;
        EXPECT_EQ(page().draw_color, 15U);
    }
}

// An offscreen image has 256 colour indices, so both limits rise to 255 and the background is
// stored as an index like the foreground.
TEST_F(ScreenMode, SetColorOnAFullPaletteImageStoresBothColours)
{
    const std::int32_t handle = create_offscreen_image(*runtime, 640, 960);
    set_destination(*runtime, handle);
    ScreenImage& image = page();
    // Guards the rest of the test: had the destination not moved, `image` would be page 0 with its
    // 16-colour rules.
    ASSERT_NE(&image, &page_number(0));
    struct Case {
        std::int64_t foreground;
        std::int64_t background;
        std::uint32_t given;
        ErrorCode error;
    };
    const Case cases[] = {
        { 255, 0, foreground_given, 0 },
        { 256, 0, foreground_given, 5 },
        { 0, 255, background_given, 0 },
        { 0, 256, background_given, 5 },
        { 1, 1, border_given, 5 },
        { 0, 15, foreground_given | background_given, 0 },
    };
    for (const Case& c : cases) {
        runtime->errors.pending_error = 0;
        // Two different starting values, so that a mix-up of foreground and background would show.
        image.foreground = 3;
        image.background = 4;
        set_color(*runtime, c.foreground, c.background, 0, c.given);
        EXPECT_EQ(runtime->errors.pending_error, c.error) << c.foreground << ", " << c.background;
        const bool ok = c.error == 0;
        EXPECT_EQ(image.foreground, ok && (c.given & foreground_given) ? c.foreground : 3);
        EXPECT_EQ(image.background, ok && (c.given & background_given) ? c.background : 4);
    }
    // Backgrounds 255 and 15 were accepted above, yet entry 0 is still black: here the background
    // does not recolour the palette.
    EXPECT_EQ((*image.palette)[0], 0xFF000000U);
}

TEST_F(ScreenMode, SetTextViewChecksRows)
{
    struct Case {
        std::int32_t top;
        std::int32_t bottom;
        ErrorCode error;
    };
    // Both rows must lie in 1 to 25 and the bottom may not be above the top. A view of one row, 25
    // to 25, is allowed.
    const Case cases[] = { { 0, 10, 5 }, { 26, 26, 5 }, { 10, 9, 5 }, { 5, 26, 5 }, { 5, 10, 0 }, { 25, 25, 0 } };
    for (const Case& c : cases) {
        runtime->errors.pending_error = 0;
        page().top_row = 1;
        page().bottom_row = 24;
        page().cursor_row = 7;
        page().cursor_column = 9;
        page().cursor_held = 1;
        set_text_view(*runtime, c.top, c.bottom, 1);
        EXPECT_EQ(runtime->errors.pending_error, c.error) << c.top << ".." << c.bottom;
        const bool ok = c.error == 0;
        EXPECT_EQ(page().top_row, ok ? c.top : 1);
        EXPECT_EQ(page().bottom_row, ok ? c.bottom : 24);
        // An accepted view puts the cursor at its first row, column 1, and releases it; a refused
        // one does not touch it.
        EXPECT_EQ(cursor_of(page()), (ok ? CursorPosition { c.top, 1, false } : CursorPosition { 7, 9, true }));
    }
    // With the last argument 0 the row numbers are ignored, since 0 would otherwise be an error.
    // The view becomes all 25 rows, one more than the mode's own default of 1 to 24.
    set_text_view(*runtime, 0, 0, 0);
    EXPECT_EQ((std::array { page().top_row, page().bottom_row }), (std::array<std::int16_t, 2> { 1, 25 }));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 1, 1, false }));
}

TEST_F(ScreenMode, DestinationsArePagesOrExistingImages)
{
    const std::int32_t page_zero = visible_page_handle(*runtime);
    // Image handles are negative, which leaves zero and up free to mean page numbers in
    // set_destination.
    EXPECT_LT(page_zero, 0);
    EXPECT_EQ(get_destination(*runtime), page_zero);

    // No image has this handle, so the call fails with 258 and drawing stays on page 0.
    set_destination(*runtime, -99);
    EXPECT_EQ(runtime->errors.pending_error, 258);
    EXPECT_EQ(get_destination(*runtime), page_zero);
    runtime->errors.pending_error = 0;

    const std::int32_t offscreen = create_offscreen_image(*runtime, 640, 960);
    set_destination(*runtime, offscreen);
    EXPECT_EQ(get_destination(*runtime), offscreen);
    EXPECT_EQ(visible_page_handle(*runtime), page_zero);

    set_destination(*runtime, 2);
    EXPECT_EQ(runtime->errors.pending_error, 0);
    // Selecting page 2 makes page 1 as well, so that the handles can be indexed by page number.
    ASSERT_EQ(runtime->screen.page_handles.size(), 3U);
    EXPECT_EQ(&page(), &page_number(2));
    EXPECT_EQ(visible_page_handle(*runtime), page_zero);
    // Naming a page as destination does not count as a page switch, so the last active page is
    // still 0 although drawing goes to page 2.
    EXPECT_EQ(runtime->screen.last_active_page, 0);

    // The target counts as the active page: switching back to page 0 takes effect.
    switch_pages(*runtime, 0, 0);
    EXPECT_EQ(get_destination(*runtime), page_zero);
}

TEST_F(ScreenMode, OffscreenImagesHaveTheirOwnFullPaletteAndSixteenPixelCells)
{
    const std::int32_t handle = create_offscreen_image(*runtime, 640, 960);
    ASSERT_LT(handle, 0);
    // A handle is the negated index into the image list: handle -3 is images[3].
    const ScreenImage& image = *runtime->screen.images[static_cast<std::size_t>(-handle)];
    EXPECT_EQ(image.is_text, 0);
    EXPECT_EQ((std::array<int, 4> { image.width, image.height, image.bytes_per_pixel, image.bits_per_pixel }),
        (std::array<int, 4> { 640, 960, 1, 8 }));
    EXPECT_EQ(image.color_mask, 255U);
    EXPECT_EQ(image.font, 16U);
    // 960 lines at 16 to a row give 60 rows, and the view takes in all of them, with no row kept
    // out as on a screen page.
    EXPECT_EQ((std::array<int, 2> { image.top_row, image.bottom_row }), (std::array<int, 2> { 1, 60 }));
    EXPECT_EQ(image.pixels.size(), 640U * 960);
    EXPECT_NE(image.palette, page_number(0).palette);
    EXPECT_EQ(*image.palette, vga_palette);
    EXPECT_FALSE(image.is_screen_page);

    // A mode change replaces the pages but keeps the image.
    set_screen_mode(*runtime, 0, 0, 0, 0, 0, mode_given);
    // The handle must survive the mode change and lead to the same image object as before.
    set_destination(*runtime, handle);
    EXPECT_EQ(runtime->errors.pending_error, 0);
    EXPECT_EQ(destination_image(runtime->screen), &image);
}

TEST_F(ScreenMode, ClearScreenWithAFillColour)
{
    print_text(*runtime, "AAA", false);
    // Colour 16 does not fit the 16 colours of the mode. The refused clear leaves the cursor at
    // column 4, just after the three letters.
    clear_screen(*runtime, 0, 16, clear_fill_given);
    EXPECT_EQ(runtime->errors.pending_error, 5);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 1, 4, false }));
    runtime->errors.pending_error = 0;

    clear_screen(*runtime, 0, 3, clear_fill_given);
    ExpectedPage expected;
    std::fill(expected.pixels.begin(), expected.pixels.end(), std::uint8_t { 3 });
    EXPECT_TRUE(same_pixels(expected, page()));
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 1, 1, false }));
    EXPECT_EQ((std::array { page().graphics.gcursor_x, page().graphics.gcursor_y }), (std::array { 320.0F, 175.0F }));
}

TEST_F(ScreenMode, ClearScreenInAViewClearsOnlyTheViewAndCentresTheGraphicsCursor)
{
    // Colour 6 everywhere lets the comparison tell cleared pixels, which become 0, from those that
    // must be kept.
    std::fill(page().pixels.begin(), page().pixels.end(), std::uint8_t { 6 });
    GraphicsState& g = page().graphics;
    g.view_x1 = 100;
    g.view_y1 = 50;
    g.view_x2 = 199;
    g.view_y2 = 149;
    g.mapping = 1;
    clear_screen(*runtime);
    ExpectedPage expected;
    std::fill(expected.pixels.begin(), expected.pixels.end(), std::uint8_t { 6 });
    for (int y = 50; y <= 149; ++y) {
        for (int x = 100; x <= 199; ++x) {
            expected.at(x, y) = 0;
        }
    }
    EXPECT_TRUE(same_pixels(expected, page()));
    // The view is 100 by 100 pixels, and its centre is counted from its own corner: 50, 50 and not
    // the page position 150, 100.
    EXPECT_EQ((std::array { g.gcursor_x, g.gcursor_y }), (std::array { 50.0F, 50.0F }));

    // With mapping 2 the cursor is kept in window coordinates, so the centre is converted back by
    // taking off the offset and dividing by the scale: (50 - 10) / 2 = 20 and (50 - 100) / -0.5 =
    // 100.
    g.mapping = 2;
    g.scale_x = 2.0F;
    g.offset_x = 10.0F;
    g.scale_y = -0.5F;
    g.offset_y = 100.0F;
    clear_screen(*runtime);
    EXPECT_EQ((std::array { g.gcursor_x, g.gcursor_y }), (std::array { 20.0F, 100.0F }));

    // A band as wide as the page: its rows and no others.
    std::fill(page().pixels.begin(), page().pixels.end(), std::uint8_t { 6 });
    g.view_x1 = 0;
    g.view_x2 = 639;
    clear_screen(*runtime);
    std::fill(expected.pixels.begin(), expected.pixels.end(), std::uint8_t { 6 });
    for (int y = 50; y <= 149; ++y) {
        for (int x = 0; x <= 639; ++x) {
            expected.at(x, y) = 0;
        }
    }
    EXPECT_TRUE(same_pixels(expected, page()));
}

TEST_F(ScreenMode, APendingErrorMakesEveryOperationDoNothing)
{
    print_text(*runtime, "A", false);
    locate_cursor(*runtime, 3, 4);
    const std::vector<std::uint8_t> pixels = page().pixels;
    const std::size_t image_count = runtime->screen.images.size();
    // Raised after the state was recorded. The calls below use arguments that would otherwise have
    // an effect, so anything that ran in spite of the error shows in the checks.
    raise_error(*runtime, 7);

    set_screen_mode(*runtime, 0, 0, 0, 0, 0, mode_given);
    set_screen_mode(*runtime, 9, 0, 1, 1, 0, page_switch);
    set_color(*runtime, 2, 5, 0, foreground_given | background_given);
    clear_screen(*runtime);
    locate_cursor(*runtime, 10, 10);
    set_text_view(*runtime, 2, 3, 1);
    set_destination(*runtime, 4);
    // The result is 0 in place of a negative handle, and the image count further down confirms
    // that nothing was added.
    EXPECT_EQ(create_offscreen_image(*runtime, 8, 8), 0);
    print_text(*runtime, "BB", true);
    print_fit_check(*runtime, std::string(90, 'x'));
    print_zone_tab(*runtime);
    new_line(*runtime);
    draw_glyph(*runtime, 'A');

    // The first error is kept; no later call replaces it with its own.
    EXPECT_EQ(runtime->errors.pending_error, 7);
    EXPECT_EQ(visible_image(*runtime)->mode, 9);
    EXPECT_EQ(runtime->screen.page_handles.size(), 1U);
    EXPECT_EQ(runtime->screen.images.size(), image_count);
    EXPECT_EQ(page().pixels, pixels);
    EXPECT_EQ(page().foreground, 15U);
    EXPECT_EQ((*page().palette)[0], 0xFF000000U);
    EXPECT_EQ(cursor_of(page()), (CursorPosition { 3, 4, false }));
    EXPECT_EQ((std::array { page().top_row, page().bottom_row }), (std::array<std::int16_t, 2> { 1, 24 }));
}

} // namespace
