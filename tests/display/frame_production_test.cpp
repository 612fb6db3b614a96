/*
 * Runs produce_frame on pages built by hand or drawn with the real operations, and inspects the
 * ring of three frame slots it fills. A page's palette indices become 32-bit pixels in a slot,
 * which goes from free to ready; the window's side is played by the tests, which set slots to on
 * screen or back to free themselves. Runs are shown to skip an unchanged page, to stand aside for
 * a screen change and to reuse a ready slot when none is free. From an empty ring the slots fill
 * in the order 2, 1, 0, so the first frame is looked for in slot 2.
 */
#include "display_fixture.h"

#include "display/frame_production.h"
#include "display/startup.h"
#include "drill/printer_page.h"
#include "screen/graphics.h"
#include "screen/screen_mode.h"
#include "screen/text_output.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// `page` is initialised from `runtime`, which the base class has made by then. A later
// show_pixel_page replaces the image, so a test that calls it again must use the reference it
// returns and not `page`.
class FrameProduction : public DisplayTest {
protected:
    // The 4 × 3 pattern used throughout, and its frame through the fixture's palette.
    ScreenImage& page = draw_pattern(show_pixel_page(*runtime, 4, 3));

    static ScreenImage& draw_pattern(ScreenImage& image)
    {
        image.pixels = { 0, 1, 2, 15, 15, 2, 1, 0, 1, 1, 0, 0 };
        return image;
    }

    FrameSlot& slot(int index) { return runtime->frames.frame_ring[static_cast<std::size_t>(index)]; }

    [[nodiscard]] std::vector<std::uint32_t> frame_pixels(int index)
    {
        const FrameSlot& s = slot(index);
        // The length comes from the frame's size and not the buffer's capacity, which can be
        // larger after a smaller frame. Two pointers in the braces select the vector's range
        // constructor.
        return { s.pixels.get(), s.pixels.get() + static_cast<std::ptrdiff_t>(s.width) * s.height };
    }
};

TEST_F(FrameProduction, FirstFrameGoesToTheLastFreeSlotWithEveryPixelThroughThePalette)
{
    (*page.palette)[2] = 0xFF12AB34;
    produce_frame(*runtime);

    EXPECT_EQ(slot(2).state.load(), slot_ready);
    EXPECT_EQ(slot(0).state.load(), slot_free);
    EXPECT_EQ(slot(1).state.load(), slot_free);
    EXPECT_EQ(slot(2).sequence.load(), 1);
    EXPECT_EQ(runtime->frames.latest_frame.load(), 1);
    EXPECT_EQ(runtime->frames.frame_sequence, 2);
    EXPECT_EQ(slot(2).width, 4);
    EXPECT_EQ(slot(2).height, 3);
    // Counted in bytes: 4 × 3 pixels of 4 bytes make 48.
    EXPECT_EQ(slot(2).capacity, 48);
    const std::vector<std::uint32_t> expected { 0xFF000000, 0xFF010101, 0xFF12AB34, 0xFF0F0F0F, //
        0xFF0F0F0F, 0xFF12AB34, 0xFF010101, 0xFF000000, //
        0xFF010101, 0xFF010101, 0xFF000000, 0xFF000000 };
    EXPECT_EQ(frame_pixels(2), expected);
    EXPECT_EQ(runtime->frame_lock.previous_frame_valid.load(), 1);
    EXPECT_TRUE(platform.message_boxes.shown().empty());
}

// Whole 16-pixel groups and a tail of fewer take different paths through the
// conversion; every colour of every channel must land in its own byte.
TEST_F(FrameProduction, EverySixteenColourPixelOfAFullPageAndOfARaggedOneGoesThroughThePalette)
{
    // The last entry has 0x7F in its top byte where the others have 0xFF, so that byte must come
    // from the palette too and not be filled in.
    const std::uint32_t colours[16]
        = { 0xFF000000, 0xFF0000AA, 0xFF00AA00, 0xFF00AAAA, 0xFFAA0000, 0xFFAA00AA, 0xFFAA5500, 0xFFAAAAAA, 0xFF555555,
              0xFF5555FF, 0xFF55FF55, 0xFF55FFFF, 0xFFFF5555, 0xFFFF55FF, 0xFFFFFF55, 0x7FFFFFFF };
    // 640 is 40 groups of 16 with nothing left over; 37 leaves 5 in a row, and the 111 pixels of
    // the ragged page leave 15 when taken as one run.
    for (const auto& [width, height] : { std::pair<std::uint16_t, std::uint16_t> { 640, 350 }, { 37, 3 } }) {
        TestPlatform fresh_platform;
        auto fresh = make_test_runtime(fresh_platform);
        ScreenImage& image = show_pixel_page(*fresh, width, height);
        std::copy(std::begin(colours), std::end(colours), image.palette->begin());
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            // Steps of 7 modulo 16 go 0, 7, 14, 5 and so on, meeting all 16 colours in 16 pixels,
            // and i / 640 shifts the pattern by one after every 640 pixels. Neighbouring pixels
            // therefore differ, and one stored a place off shows.
            image.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
        }
        produce_frame(*fresh);
        const FrameSlot& made = fresh->frames.frame_ring[2];
        ASSERT_EQ(made.state.load(), slot_ready) << width << " x " << height;
        for (std::size_t i = 0; i < image.pixels.size(); ++i) {
            ASSERT_EQ(made.pixels[i], colours[image.pixels[i]]) << "pixel " << i << " of " << width << " x " << height;
        }
    }
}

TEST_F(FrameProduction, UnchangedPageMakesNoFrameAndLeavesLatestFrame)
{
    EXPECT_TRUE(produce_frame(*runtime));
    EXPECT_FALSE(produce_frame(*runtime));
    EXPECT_FALSE(produce_frame(*runtime));
    EXPECT_EQ(count_slots_in(*runtime, slot_ready), 1);
    EXPECT_EQ(count_slots_in(*runtime, slot_free), 2);
    EXPECT_EQ(runtime->frames.latest_frame.load(), 1);
    EXPECT_EQ(runtime->frames.frames_built.load(), 1U);
    EXPECT_EQ(runtime->frames.frame_sequence, 2) << "no slot was even taken";
}

// The drawing operations themselves tell frame production what changed: a
// frame follows exactly the changes that show, and it shows the page as drawn.
TEST(FrameProductionOfDrawing, BuildsAFrameExactlyWhenSomethingThatIsShownChanged)
{
    struct Case {
        const char* name;
        std::function<void(Runtime&)> before; // before the first frame
        std::function<void(Runtime&)> change;
        bool builds;
    };
    const auto line
        = [](Runtime& r) { draw_line(r, 10, 10, 200, 100, 14, line_only, 0, first_point_given | line_color_given); };
    // Makes page 1 the active page while page 0 stays visible, so what is drawn afterwards is
    // hidden until page 1 is shown.
    const auto draw_on_page_one
        = [](Runtime& r) { set_screen_mode(r, 0, 0, 1, 0, 0, active_page_given | visible_page_given); };
    const Case cases[] = {
        { "a line on the visible page", {}, line, true },
        { "a circle on the visible page", {},
            [](Runtime& r) { draw_circle(r, 320, 175, 50, 12, 0, 0, 0, circle_color_given); }, true },
        { "text on the visible page", {}, [](Runtime& r) { print_text(r, "CALIBRO", false); }, true },
        { "the visible page cleared", {}, [](Runtime& r) { clear_screen(r); }, true },
        { "the background colour (palette entry 0)", {}, [](Runtime& r) { set_color(r, 0, 1, 0, background_given); },
            true },
        { "another page shown", draw_on_page_one,
            [](Runtime& r) { set_screen_mode(r, 0, 0, 1, 1, 0, active_page_given | visible_page_given); }, true },
        { "a full frame forced", {}, [](Runtime& r) { request_full_frame(r); }, true },
        { "a line on a hidden page", draw_on_page_one, line, false },
        { "text on the printer page", {}, [](Runtime& r) { printer_print(r, "RIGA", true); }, false },
        { "the text cursor moved", {}, [](Runtime& r) { locate_cursor(r, 5, 5); }, false },
        { "nothing", {}, [](Runtime&) {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlatform platform;
        const auto runtime = make_test_runtime(platform);
        prepare_runtime(*runtime);
        set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
        // Rows without preparation hold an empty std::function, which would throw if called.
        if (c.before) {
            c.before(*runtime);
        }
        // Uses up the changes made by the preparation, so that what follows depends on `change`
        // alone.
        ASSERT_TRUE(produce_frame(*runtime)) << "the first frame of a screen is always built";
        c.change(*runtime);
        // Asked first, because produce_frame settles the change: afterwards frame_due must be
        // false, whether or not a frame was built.
        EXPECT_EQ(frame_due(*runtime), c.builds);
        EXPECT_EQ(produce_frame(*runtime), c.builds);

        EXPECT_EQ(count_slots_in(*runtime, slot_ready), c.builds ? 2 : 1);
        EXPECT_EQ(runtime->frames.latest_frame.load(), c.builds ? 2 : 1);
        EXPECT_EQ(runtime->frame_lock.force_full_frame.load(), 0);
        EXPECT_FALSE(frame_due(*runtime));
        if (c.builds) {
            const FrameSlot& built = runtime->frames.frame_ring[1];
            const ScreenImage& shown = *visible_image(*runtime);
            EXPECT_EQ(built.page_change, runtime->screen.visible_changes.load());
            for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
                ASSERT_EQ(built.pixels[i], (*shown.palette)[shown.pixels[i]]) << "pixel " << i;
            }
        }
    }
}

TEST_F(FrameProduction, AFrameWakesTheWindowAndANewScreenIsAlwaysBuilt)
{
    int wakes = 0;
    runtime->wake_window = [&wakes] { ++wakes; };
    EXPECT_TRUE(produce_frame(*runtime));
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(produce_frame(*runtime));
    EXPECT_EQ(wakes, 1) << "nothing new, nothing to show";
    // A mode change leaves the comparison with the old screen invalid, even
    // if the new screen's pixels equal the old ones.
    runtime->frame_lock.previous_frame_valid.store(0);
    EXPECT_TRUE(produce_frame(*runtime));
    EXPECT_EQ(wakes, 2);
}

TEST_F(FrameProduction, WithNobodyShowingFramesTheFourthRunReusesTheOldestReadySlot)
{
    for (int run = 1; run <= 4; ++run) {
        // The pixel is written directly and not by a drawing operation, so each run asks for a
        // full frame itself.
        runtime->frame_lock.force_full_frame.store(1);
        page.pixels[0] = static_cast<std::uint8_t>(run);
        produce_frame(*runtime);
    }
    EXPECT_EQ(count_slots_in(*runtime, slot_ready), 3);
    // Frames 1, 2 and 3 went to slots 2, 1 and 0; with none free, frame 4 takes the slot with the
    // lowest sequence.
    EXPECT_EQ(slot(2).sequence.load(), 4) << "slot 2 held frame 1, the oldest";
    EXPECT_EQ(slot(1).sequence.load(), 2);
    EXPECT_EQ(slot(0).sequence.load(), 3);
    EXPECT_EQ(slot(2).pixels[0], 0xFF040404);
    EXPECT_EQ(runtime->frames.latest_frame.load(), 4);
    EXPECT_TRUE(platform.message_boxes.shown().empty());
}

TEST_F(FrameProduction, PixelBufferIsReallocatedOnlyWhenTooSmall)
{
    // Slots 0 and 1 stay on screen, so every run writes slot 2; the test frees it as the window would.
    slot(0).state.store(slot_on_screen);
    slot(1).state.store(slot_on_screen);
    const auto run = [&] {
        runtime->frame_lock.force_full_frame.store(1);
        produce_frame(*runtime);
        // A failed ASSERT leaves only this lambda, and the test goes on after the call.
        ASSERT_EQ(slot(2).state.load(), slot_ready);
        slot(2).state.store(slot_free);
    };
    run();
    const std::uint32_t* first_buffer = slot(2).pixels.get();
    run();
    EXPECT_EQ(slot(2).pixels.get(), first_buffer) << "equal size";
    EXPECT_EQ(slot(2).capacity, 48);

    ScreenImage& smaller = show_pixel_page(*runtime, 2, 2);
    smaller.pixels = { 1, 2, 3, 4 };
    run();
    // 2 × 2 pixels need 16 bytes and fit in the 48 there, so the capacity stays while width and
    // height shrink.
    EXPECT_EQ(slot(2).pixels.get(), first_buffer) << "smaller size";
    EXPECT_EQ(slot(2).capacity, 48);
    EXPECT_EQ(slot(2).width, 2);
    EXPECT_EQ(slot(2).height, 2);
    EXPECT_EQ(slot(2).pixels[3], 0xFF040404);

    ScreenImage& larger = show_pixel_page(*runtime, 5, 5);
    larger.pixels[24] = 9;
    run();
    // 5 × 5 pixels need 100 bytes, more than 48, so the buffer grows to just that size.
    EXPECT_EQ(slot(2).capacity, 100);
    EXPECT_EQ(slot(2).width, 5);
    EXPECT_EQ(slot(2).pixels[24], 0xFF090909);
    // The new page is index 0 but for its last pixel, so the 1 that the smaller frame had here
    // must be gone.
    EXPECT_EQ(slot(2).pixels[0], 0xFF000000);
}

TEST_F(FrameProduction, ScreenChangeRequestIsGrantedAndNoFrameIsMade)
{
    struct Case {
        std::int32_t lock_before;
        std::int32_t lock_after;
        bool builds;
    };
    // A request is answered by produce_frame itself, which turns it into a grant; a grant already
    // given is left as it is. In both cases no frame number is used up, and frame_sequence stays
    // at 1.
    const Case cases[] = {
        { lock_requested, lock_granted, false },
        { lock_granted, lock_granted, false },
        { lock_free, lock_free, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lock_before);
        TestPlatform fresh_platform;
        const auto fresh = make_test_runtime(fresh_platform);
        draw_pattern(show_pixel_page(*fresh, 4, 3));
        fresh->frame_lock.screen_change_lock.store(c.lock_before);
        produce_frame(*fresh);
        EXPECT_EQ(fresh->frame_lock.screen_change_lock.load(), c.lock_after);
        EXPECT_EQ(count_slots_in(*fresh, slot_ready), c.builds ? 1 : 0);
        EXPECT_EQ(fresh->frames.latest_frame.load(), c.builds ? 1 : 0);
        EXPECT_EQ(fresh->frames.frame_sequence, c.builds ? 2 : 1);
    }
}

TEST_F(FrameProduction, NoSlotToWriteShowsTheAlertAndChangesNothing)
{
    for (FrameSlot& s : runtime->frames.frame_ring) {
        // Slots on screen can neither be written nor reused as ready ones can, so with the whole
        // ring marked so the search finds nothing.
        s.state.store(slot_on_screen);
    }
    produce_frame(*runtime);
    const auto boxes = platform.message_boxes.shown();
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, "Software frame buffer: Failed to find available frame");
    EXPECT_EQ(boxes[0].caption, "Alert");
    EXPECT_EQ(boxes[0].buttons, MessageBoxButtons::ok);
    EXPECT_EQ(boxes[0].modality, MessageBoxModality::modal);
    EXPECT_FALSE(boxes[0].owned);
    EXPECT_EQ(runtime->frames.latest_frame.load(), 0);
    EXPECT_EQ(runtime->frames.frame_sequence, 1);
    EXPECT_EQ(count_slots_in(*runtime, slot_on_screen), 3);
}

TEST_F(FrameProduction, StartUpTextScreenGivesABlack640By400Frame)
{
    ScreenImage& text = show_pixel_page(*runtime, 80, 25);
    text.is_text = 1;
    text.font = 16;
    // The helper filled one byte for each of the 2000 cells; a text page holds two, the character
    // and its attribute, 4000 in all.
    text.pixels.clear();
    for (int cell = 0; cell < 80 * 25; ++cell) {
        // Character 32 is a blank and attribute 7 picks entry 7 as the foreground, so only the
        // background, entry 0, may appear; a grey pixel would mean that a glyph was drawn.
        text.pixels.push_back(32);
        text.pixels.push_back(7);
    }
    (*text.palette)[0] = 0xFF000000;
    (*text.palette)[7] = 0xFFAAAAAA;
    produce_frame(*runtime);

    const FrameSlot& frame = slot(2);
    ASSERT_EQ(frame.state.load(), slot_ready);
    // 80 columns of 8 pixels make 640, and 25 rows of the font's 16 lines make 400.
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(frame.height, 400);
    const std::vector<std::uint32_t> pixels = frame_pixels(2);
    ASSERT_EQ(pixels.size(), 640U * 400U);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_EQ(pixels[i], 0xFF000000) << "x " << i % 640 << " y " << i / 640;
    }
}

} // namespace
