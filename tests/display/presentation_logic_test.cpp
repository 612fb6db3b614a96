/*
 * Checks the arithmetic and the state rules by which a built frame reaches the window. The first
 * tests give plain numbers to the functions for placement, bars, texture coordinates and padding.
 * The slot tests write the frame ring by hand and look at which slot is taken. The remaining tests
 * play both sides of a redraw: frame_made marks a ring slot ready, redraw plans and finishes a
 * paint, and note_window_resized reports the window's new size. The ring and the presentation
 * state live in the runtime, so the steps inside such a test build on one another.
 */
#include "display_fixture.h"

#include "display/command_line.h"
#include "display/presentation_logic.h"

#include <string>
#include <vector>

namespace {

// Edges are inclusive, so a picture of width w that starts at left ends at left + w - 1. At 1920 x
// 1080 with the aspect kept, the scale is 1920 / 640 = 3, the height 3 × 350 = 1050, and the 30
// rows left over are split into 15 above and 15 below: 15 to 1064.
TEST(DestinationRectangle, PlacesTheFrameAsEachPresentationAsks)
{
    // The mode is 0 for the window, 1 for stretched and 2 for aspect kept. smooth_scaling is what
    // is asked for and smoothing what comes out: a frame shown at its own size stays unsmoothed
    // even when smoothing was asked for.
    struct Case {
        const char* name;
        std::int32_t client_width, client_height, mode;
        bool smooth_scaling;
        WindowRectangle area;
        float scale_x, scale_y;
        bool smoothing;
        std::int32_t bars;
    };
    // Where the division leaves a fraction, the picture's size is cut to whole pixels and the
    // scale is taken from the cut size, as in 1974 / 640. An odd remainder cannot be split evenly:
    // 768 - 747 = 21 rows become 11 above and 10 below.
    const Case cases[] = {
        { "1920 x 1080 aspect kept", 1920, 1080, 2, false, { 0, 15, 1919, 1064 }, 3.0F, 3.0F, false,
            bars_above_and_below },
        { "1280 x 1024 aspect kept", 1280, 1024, 2, true, { 0, 162, 1279, 861 }, 2.0F, 2.0F, true,
            bars_above_and_below },
        // 640 / 350 × 1080 = 1974.857: a picture 1974 wide, left 1280 − 987.
        { "2560 x 1080 aspect kept", 2560, 1080, 2, false, { 293, 0, 2266, 1079 }, 1974.0F / 640, 1080.0F / 350, false,
            bars_left_and_right },
        // 1366 / (640 / 350) = 747.03: an odd picture height, top 384 − 373.
        { "1366 x 768 aspect kept", 1366, 768, 2, false, { 0, 11, 1365, 757 }, 1366.0F / 640, 747.0F / 350, false,
            bars_above_and_below },
        { "same shape aspect kept", 1280, 700, 2, false, { 0, 0, 1279, 699 }, 2.0F, 2.0F, false, no_bars },
        { "1920 x 1080 stretched", 1920, 1080, 1, true, { 0, 0, 1919, 1079 }, 3.0F, 1080.0F / 350, true, no_bars },
        { "equal size", 640, 350, 2, true, { 0, 0, 639, 349 }, 1.0F, 1.0F, false, no_bars },
        { "window still 640 x 400", 640, 400, 0, true, { 0, 0, 639, 349 }, 1.0F, 1.0F, false, no_bars },
        { "window smaller than the frame", 320, 200, 0, false, { 0, 0, 639, 349 }, 1.0F, 1.0F, false, no_bars },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DestinationRectangle destination
            = destination_rectangle(640, 350, c.client_width, c.client_height, c.mode, c.smooth_scaling);
        EXPECT_EQ(destination.area, c.area) << destination.area.left << ", " << destination.area.top << " - "
                                            << destination.area.right << ", " << destination.area.bottom;
        EXPECT_FLOAT_EQ(destination.scale_x, c.scale_x);
        EXPECT_FLOAT_EQ(destination.scale_y, c.scale_y);
        EXPECT_EQ(destination.smoothing, c.smoothing);
        EXPECT_EQ(destination.bars, c.bars);
    }
}

// The bars must meet the picture without a gap or an overlap. A picture on rows 15 to 1064 leaves
// rows 0 to 14 and 1065 to 1079; one on columns 293 to 2266 leaves 0 to 292 and 2267 to 2559.
TEST(DestinationRectangle, BarsCoverTheWindowOutsideThePicture)
{
    const auto above_below = bar_areas(destination_rectangle(640, 350, 1920, 1080, 2, false), 1920, 1080);
    EXPECT_EQ(above_below[0], (WindowRectangle { 0, 0, 1919, 14 }));
    EXPECT_EQ(above_below[1], (WindowRectangle { 0, 1065, 1919, 1079 }));

    const auto beside = bar_areas(destination_rectangle(640, 350, 2560, 1080, 2, false), 2560, 1080);
    EXPECT_EQ(beside[0], (WindowRectangle { 0, 0, 292, 1079 }));
    EXPECT_EQ(beside[1], (WindowRectangle { 2267, 0, 2559, 1079 }));

    // A stretched picture leaves no bars, and an empty bar is one whose right edge lies left of
    // its left edge. Equal edges would not do, since with inclusive edges they still mean one
    // column.
    for (const WindowRectangle& none : bar_areas(destination_rectangle(640, 350, 1920, 1080, 1, false), 1920, 1080)) {
        EXPECT_LT(none.right, none.left);
    }
}

// The range is divided by the texture's size, not the frame's, because the frame fills just a part
// of a padded texture. Ending at 639.99 keeps the last sample in column 639; 640 would already be
// the first column past the frame.
TEST(TextureUpload, CoordinatesStayAHundredthInsideTheFrame)
{
    const TextureRange padded = texture_range(640, 350, 1024, 512);
    EXPECT_FLOAT_EQ(padded.left, 0.01F / 1024);
    EXPECT_FLOAT_EQ(padded.right, 639.99F / 1024);
    EXPECT_FLOAT_EQ(padded.top, 0.01F / 512);
    EXPECT_FLOAT_EQ(padded.bottom, 349.99F / 512);
    // With a texture as large as the frame there is no padding, and the range still stops short of
    // 1.
    const TextureRange exact = texture_range(640, 350, 640, 350);
    EXPECT_FLOAT_EQ(exact.right, 639.99F / 640);
    EXPECT_FLOAT_EQ(exact.bottom, 349.99F / 350);
}

// The 5 × 3 frame grows to 8 × 4. Column 5 copies column 4 and the two columns after it stay zero;
// row 3 copies the whole of row 2, its extra column included.
TEST(TextureUpload, PaddingRepeatsTheLastColumnAndRowOnce)
{
    const std::vector<std::uint32_t> frame { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }; // 5 × 3
    const PaddedFrame padded = pad_to_power_of_two(frame.data(), 5, 3);
    EXPECT_EQ(padded.width, 8);
    EXPECT_EQ(padded.height, 4);
    const std::vector<std::uint32_t> expected {
        1, 2, 3, 4, 5, 5, 0, 0, //
        6, 7, 8, 9, 10, 10, 0, 0, //
        11, 12, 13, 14, 15, 15, 0, 0, //
        11, 12, 13, 14, 15, 15, 0, 0, //
    };
    EXPECT_EQ(padded.pixels, expected);

    // A width that is already a power of two gets no extra column.
    const std::vector<std::uint32_t> narrow { 1, 2, 3, 4, 5, 6 }; // 2 × 3
    EXPECT_EQ(pad_to_power_of_two(narrow.data(), 2, 3).pixels, (std::vector<std::uint32_t> { 1, 2, 3, 4, 5, 6, 5, 6 }));

    // The result is the smallest power of two not below the value, so 512 stays as it is while 513
    // goes up to 1024.
    for (const auto& [value, power] :
        { std::pair { 1, 1 }, { 350, 512 }, { 512, 512 }, { 513, 1024 }, { 640, 1024 } }) {
        EXPECT_EQ(next_power_of_two(value), power) << value;
    }
}

// Sets the ring directly, without building frames, so that a case can hold any mix of states. In
// the tables 1 is a free slot, 2 one being written, 3 a ready one and 4 the one on screen.
class SlotChoiceTest : public DisplayTest {
protected:
    // Each pair is a slot's state followed by its sequence number; a higher number means a newer
    // frame.
    void set_slots(const std::array<std::pair<std::int32_t, std::int64_t>, 3>& slots)
    {
        for (std::size_t i = 0; i < 3; ++i) {
            runtime->frames.frame_ring[i].state.store(slots[i].first);
            runtime->frames.frame_ring[i].sequence.store(slots[i].second);
        }
    }
    [[nodiscard]] std::array<std::int32_t, 3> states() const
    {
        std::array<std::int32_t, 3> result {};
        for (std::size_t i = 0; i < 3; ++i) {
            result[i] = runtime->frames.frame_ring[i].state.load();
        }
        return result;
    }
};

// A ready slot wins only if it is newer than the one on screen. With 5 shown and 6 and 7 ready, 7
// is taken and the other two are freed. With 7 shown and only 6 ready, nothing changes, and 6 is
// not even freed. A slot being written is passed over although its number, 9, is the highest.
TEST_F(SlotChoiceTest, TakesTheNewestReadySlotAndFreesOlderOnes)
{
    struct Case {
        const char* name;
        std::array<std::pair<std::int32_t, std::int64_t>, 3> before;
        // The expected slot is -1 when there is neither a shown nor a ready frame.
        int slot;
        bool changed;
        std::array<std::int32_t, 3> after;
    };
    const Case cases[] = {
        { "nothing yet", { { { 1, 0 }, { 1, 0 }, { 1, 0 } } }, -1, false, { 1, 1, 1 } },
        { "newer ready replaces the shown one", { { { 4, 5 }, { 3, 6 }, { 3, 7 } } }, 2, true, { 1, 1, 4 } },
        { "first frame, older ready freed", { { { 3, 2 }, { 1, 0 }, { 3, 4 } } }, 2, true, { 1, 1, 4 } },
        { "only an older ready slot: keep the shown one", { { { 4, 7 }, { 3, 6 }, { 1, 0 } } }, 0, false, { 4, 3, 1 } },
        { "slot being written is left alone", { { { 4, 3 }, { 2, 9 }, { 3, 8 } } }, 2, true, { 1, 2, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_slots(c.before);
        const SlotChoice choice = take_newest_frame(*runtime);
        EXPECT_EQ(choice.slot, c.slot);
        EXPECT_EQ(choice.changed, c.changed);
        EXPECT_EQ(states(), c.after);
    }
}

class Presentation : public DisplayTest {
protected:
    void SetUp() override { install_presentation_hooks(*runtime); }

    // What produce_frame leaves behind: a ready slot of the given size.
    void frame_made(std::int32_t width, std::int32_t height)
    {
        // Takes the first free slot in ring order and fills in one slot per call.
        for (FrameSlot& slot : runtime->frames.frame_ring) {
            if (slot.state.load() == slot_free) {
                slot.width = width;
                slot.height = height;
                // The state is stored after the size and the number, so that a slot seen as ready
                // is already complete.
                slot.sequence.store(++last_number);
                slot.state.store(slot_ready);
                runtime->frames.latest_frame.store(last_number);
                return;
            }
        }
        // FAIL leaves this helper but not the test that called it, which goes on with the failure
        // recorded.
        FAIL() << "no free slot";
    }

    // One display callback as the window glue runs it; a requested resize
    // arrives before the next one.
    RedrawPlan redraw()
    {
        // A plan with draw unset ends here, with nothing to finish.
        const RedrawPlan plan = plan_redraw(*runtime);
        if (plan.draw) {
            // Stands in for the real upload: a texture number other than zero tells later plans
            // that there is a texture to paint from.
            if (plan.upload_texture) {
                runtime->presentation.texture = 1;
            }
            // Ends what plan_redraw began. Until this call a second plan_redraw refuses to draw.
            finish_redraw(*runtime);
            if (plan.reshape_window) {
                // The new size is reported after the paint is finished, so the returned plan still
                // describes the old window and the next one sees the new size.
                note_window_resized(runtime->presentation, plan.reshape_width, plan.reshape_height);
            }
        }
        return plan;
    }

    // Counts up through a test, so a later frame has a higher sequence number than the ones before
    // it.
    std::int64_t last_number = 0;
};

// The display callback runs only when the window needs painting, so every
// call paints: the newest frame, or while paused the one already on screen.
TEST_F(Presentation, WindowShrinksToTheFrameAndEveryRedrawPaintsTheNewestFrame)
{
    EXPECT_FALSE(redraw().draw) << "no frame yet";

    frame_made(640, 350);
    // Planned directly and not through redraw(), so that the state between planning and finishing
    // can be looked at.
    RedrawPlan plan = plan_redraw(*runtime);
    ASSERT_TRUE(plan.draw);
    EXPECT_TRUE(plan.upload_texture);
    EXPECT_TRUE(plan.reshape_window);
    EXPECT_TRUE(plan.post_redisplay);
    EXPECT_EQ(plan.reshape_width, 640);
    EXPECT_EQ(plan.reshape_height, 350);
    EXPECT_FALSE(plan.enter_full_screen);
    EXPECT_EQ(plan.destination.area, (WindowRectangle { 0, 0, 639, 349 })) << "top-left while the window is 640 x 400";
    EXPECT_FALSE(plan_redraw(*runtime).draw) << "re-entry";
    // The two steps redraw() would have taken: without them there would be no texture to repaint
    // from, and the re-entry guard would stay closed.
    runtime->presentation.texture = 1;
    finish_redraw(*runtime);

    // The window now has the frame's size, which is why the next plan asks for no reshape.
    note_window_resized(runtime->presentation, 640, 350);
    plan = redraw();
    EXPECT_TRUE(plan.draw) << "the resize, or an expose, repaints the frame on screen";
    EXPECT_FALSE(plan.reshape_window);
    EXPECT_FALSE(plan.upload_texture) << "from the texture it has";

    frame_made(640, 350);
    plan = redraw();
    EXPECT_TRUE(plan.upload_texture);
    EXPECT_EQ(runtime->frames.frame_ring[2].state.load(), slot_free) << "the first frame's slot";

    // A user who drags the border gets the frame's size back.
    note_window_resized(runtime->presentation, 800, 600);
    plan = redraw();
    EXPECT_TRUE(plan.reshape_window);
    EXPECT_EQ(plan.reshape_width, 640);

    // Paused: newer frames wait, and a repaint shows the picture that was there.
    const int frozen = plan.slot;
    runtime->events.paused.store(true);
    frame_made(640, 350);
    plan = redraw();
    ASSERT_TRUE(plan.draw);
    EXPECT_EQ(plan.slot, frozen);
    EXPECT_FALSE(plan.upload_texture);
    EXPECT_EQ(count_slots_in(*runtime, slot_ready), 1) << "the newer frame is kept for later";

    runtime->events.paused.store(false);
    plan = redraw();
    EXPECT_NE(plan.slot, frozen);
    EXPECT_TRUE(plan.upload_texture);
}

// One press moves one position on: stretched, stretched smooth, aspect kept, aspect kept smooth,
// window. A mode request is made only where the mode differs; going from plain to smooth just
// flips smooth_scaling.
TEST_F(Presentation, AltEnterCyclesFivePositionsAndRequestsOnlyModeChanges)
{
    frame_made(640, 350);
    redraw();
    // The first redraw must have settled the window at 640 x 350, because a resize still pending
    // would hold back the full screen asked for below.
    ASSERT_EQ(runtime->presentation.client_height, 350);
    ASSERT_EQ(runtime->presentation.resize_pending, 0);

    // The first two fields hold right after the key press, the other three after the redraw that
    // follows it.
    struct Step {
        std::int32_t request;
        std::int32_t smooth;
        std::int32_t mode_after_redraw;
        bool enters_full_screen;
        bool reshapes;
    };
    const Step steps[] = {
        { fullscreen_stretched, 0, fullscreen_stretched, true, false },
        { no_fullscreen_request, 1, fullscreen_stretched, false, false },
        { fullscreen_aspect_kept, 0, fullscreen_aspect_kept, false, false },
        { no_fullscreen_request, 1, fullscreen_aspect_kept, false, false },
        { windowed, 0, windowed, false, true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(&step - steps);
        // Cleared before the press, so that the 1 found afterwards was set by this press.
        runtime->frame_lock.force_full_frame.store(0);
        runtime->fullscreen_key(*runtime);
        EXPECT_EQ(runtime->presentation.fullscreen_request.load(), step.request);
        EXPECT_EQ(runtime->presentation.smooth_scaling.load(), step.smooth);
        EXPECT_EQ(runtime->frame_lock.force_full_frame.load(), 1);
        frame_made(640, 350); // the forced frame
        const RedrawPlan plan = redraw();
        EXPECT_TRUE(plan.draw);
        EXPECT_EQ(runtime->presentation.fullscreen_mode, step.mode_after_redraw);
        EXPECT_EQ(plan.enter_full_screen, step.enters_full_screen);
        EXPECT_EQ(plan.reshape_window, step.reshapes);
        // The redraw has carried out the request and taken it back, so a further redraw would not
        // repeat it.
        EXPECT_EQ(runtime->presentation.fullscreen_request.load(), no_fullscreen_request);
        // The test reports the full-screen size itself. On the way back to the window, redraw()
        // has already reported the reshape to 640 x 350, and this size would overwrite it.
        if (step.mode_after_redraw != windowed) {
            note_window_resized(runtime->presentation, 1920, 1080); // the display's size
        }
    }
    EXPECT_EQ(runtime->presentation.client_width, 640);
    EXPECT_EQ(runtime->presentation.client_height, 350);
}

// Where the full screen keeps keys beside the picture (a touch screen's
// tab), the first position keeps the picture's shape in the room the keys
// leave; the stretched ones follow, and five presses are the window again.
TEST_F(Presentation, AspectKeptFirstVisitsTheSamePositionsAspectKeptBeforeStretched)
{
    // Set before the first press, since it decides which mode that press asks for.
    runtime->presentation.aspect_kept_first.store(1);
    frame_made(640, 350);
    redraw();
    struct Step {
        std::int32_t mode;
        std::int32_t smooth;
        std::int32_t bars;
    };
    const Step steps[] = {
        { fullscreen_aspect_kept, 0, bars_above_and_below },
        { fullscreen_aspect_kept, 1, bars_above_and_below },
        { fullscreen_stretched, 0, no_bars },
        { fullscreen_stretched, 1, no_bars },
        { windowed, 0, no_bars },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(&step - steps);
        runtime->fullscreen_key(*runtime);
        frame_made(640, 350);
        const RedrawPlan plan = redraw();
        // True for the first row alone: later presses change the mode inside the full screen, and
        // the last one leaves it.
        EXPECT_EQ(plan.enter_full_screen, &step == steps);
        EXPECT_EQ(runtime->presentation.fullscreen_mode, step.mode);
        EXPECT_EQ(runtime->presentation.smooth_scaling.load(), step.smooth);
        if (step.mode != windowed) {
            // A portrait phone's room above its keypad, in device pixels.
            note_window_resized(runtime->presentation, 1170, 1776);
            // The bars depend on the window's size, so they are checked on a second redraw, after
            // the new size is known.
            frame_made(640, 350);
            const RedrawPlan shown = redraw();
            EXPECT_EQ(shown.destination.bars, step.bars);
            const WindowRectangle& area = shown.destination.area;
            if (step.bars != no_bars) {
                // The full width gives 1170 × 350 / 640 = 639.8, cut to 639 rows. The top is 888 -
                // 319 = 569 and the last row 569 + 639 - 1 = 1207.
                EXPECT_EQ(area, (WindowRectangle { 0, 569, 1169, 1207 }));
            }
        }
    }
    EXPECT_EQ(runtime->presentation.client_width, 640);
    EXPECT_EQ(runtime->presentation.client_height, 350);
}

// Requests do not queue up. The fifth press comes back to the mode the window still has, so no
// request is left for the redraw to carry out.
TEST_F(Presentation, FivePressesBeforeAnyRedrawLeaveTheWindowAsItWas)
{
    frame_made(640, 350);
    redraw();
    for (int press = 0; press < 5; ++press) {
        runtime->fullscreen_key(*runtime);
    }
    EXPECT_EQ(runtime->presentation.fullscreen_request.load(), no_fullscreen_request);
    EXPECT_EQ(runtime->presentation.smooth_scaling.load(), 0);
    const RedrawPlan plan = redraw();
    EXPECT_EQ(runtime->presentation.fullscreen_mode, windowed);
    EXPECT_FALSE(plan.enter_full_screen);
}

TEST_F(Presentation, FullScreenWaitsForAPendingResize)
{
    // The key is pressed before the first redraw, while the window's opening resize is still
    // outstanding.
    frame_made(640, 350);
    runtime->fullscreen_key(*runtime);
    RedrawPlan plan = redraw(); // still 640 × 400, resize pending from the start
    EXPECT_FALSE(plan.enter_full_screen);
    // The request is held, not dropped, so the redraw after the resize can still carry it out.
    EXPECT_EQ(runtime->presentation.fullscreen_request.load(), fullscreen_stretched);
    note_window_resized(runtime->presentation, 640, 350);
    plan = redraw();
    EXPECT_TRUE(plan.enter_full_screen);
    EXPECT_EQ(runtime->presentation.fullscreen_mode, fullscreen_stretched);
}

// The start position, then the mode and smoothing it must lead to, then the same pair after one
// more press.
struct StartCase {
    StartPosition start;
    std::int32_t mode;
    bool smooth;
    std::int32_t mode_after_one_more_press;
    bool smooth_after_one_more_press;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in
// messages; without it the struct would be printed as raw bytes.
void PrintTo(const StartCase& start, std::ostream* stream)
{
    *stream << "position " << static_cast<int>(start.start);
}

// Presentation already derives from the test base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class StartingInFullScreen : public Presentation, public ::testing::WithParamInterface<StartCase> { };

// The program starts where the same number of Alt+Enter presses would have
// taken the window; the first redraw that may goes there, and the next
// press goes on through the cycle from that position.
TEST_P(StartingInFullScreen, FirstRedrawGoesToThePositionAndTheCycleGoesOnFromIt)
{
    const StartCase& c = GetParam();
    // The position's numeric value is the number of presses: aspect, for example, is three presses
    // from the window.
    press_fullscreen_key(*runtime, static_cast<int>(c.start));

    frame_made(640, 400); // the start-up text screen
    RedrawPlan plan = redraw();
    EXPECT_FALSE(plan.enter_full_screen) << "before the window's first resize";
    EXPECT_FALSE(plan.reshape_window) << "the window is not held at the frame's size on its way to full screen";
    // Clears the pending resize that kept the first redraw out of full screen.
    note_window_resized(runtime->presentation, 640, 400); // the window's first resize callback
    plan = redraw();
    EXPECT_TRUE(plan.enter_full_screen);
    EXPECT_EQ(runtime->presentation.fullscreen_mode, c.mode);
    note_window_resized(runtime->presentation, 1920, 1080); // the display's size

    frame_made(640, 350);
    plan = redraw();
    ASSERT_TRUE(plan.draw);
    EXPECT_FALSE(plan.reshape_window);
    EXPECT_EQ(plan.destination.smoothing, c.smooth);
    // At 1920 x 1080 the picture with its aspect kept is 1050 rows high, which leaves bars above
    // and below.
    EXPECT_EQ(plan.destination.bars, c.mode == fullscreen_aspect_kept ? bars_above_and_below : no_bars);

    runtime->fullscreen_key(*runtime);
    frame_made(640, 350); // the forced frame
    plan = redraw();
    EXPECT_EQ(runtime->presentation.fullscreen_mode, c.mode_after_one_more_press);
    EXPECT_EQ(runtime->presentation.smooth_scaling.load() != 0, c.smooth_after_one_more_press);
    // Only the last position, aspect kept and smooth, leads back to the window and so needs the
    // frame's size again.
    EXPECT_EQ(plan.reshape_window, c.mode_after_one_more_press == windowed);
}

// The plain window has no row, because the test expects the first permitted redraw to enter full
// screen.
const StartCase start_cases[] = {
    { StartPosition::stretched, fullscreen_stretched, false, fullscreen_stretched, true },
    { StartPosition::stretched_smooth, fullscreen_stretched, true, fullscreen_aspect_kept, false },
    { StartPosition::aspect, fullscreen_aspect_kept, false, fullscreen_aspect_kept, true },
    { StartPosition::aspect_smooth, fullscreen_aspect_kept, true, windowed, false },
};

std::string start_case_name(const ::testing::TestParamInfo<StartCase>& info)
{
    // Indexed by the position's numeric value, so the order must match StartPosition, and the
    // unused first name keeps the others in place. GoogleTest wants plain letters and digits here,
    // without spaces.
    const char* names[] = { "Windowed", "Stretched", "StretchedSmooth", "Aspect", "AspectSmooth" };
    return names[static_cast<int>(info.param.start)];
}

INSTANTIATE_TEST_SUITE_P(Positions, StartingInFullScreen, ::testing::ValuesIn(start_cases), start_case_name);

} // namespace
