// The title, the name entry with its question and the count screen, run by
// the real drill from the end of the opening animation and compared with
// pages printed from the rows, columns and texts written out in
// drawing_expected.h.

#include "drawing_expected.h"
#include "drill_harness.h"
#include "platform/utf8.h"

#include <mutex>
#include <optional>
#include <vector>

namespace {

// Plays keys into the drill from the end of the animation to the confirmed count, and compares the
// whole picture with a page built here from rows, columns and texts. The path is fixed: a key for
// the prompt, a key for the title, the name with its question, then the count. The helpers walk it
// in that order, so each test starts at the screen it is about. Beside the picture, the tests look
// into the drill's state for the typed text, the name and the count.
constexpr KeyCode backspace = 8;
constexpr KeyCode enter = 13;

KeyCode left_arrow() { return key_code_of_special_key(100); }

const ByteString title_lines[] = {
    "         PROGRAMMA ESERITAZIONI LETTURE CALIBRO VENTESIMALE",
    "                         by Tarvenolistra",
    "                        VERSIONE 06/01/96",
    "                   PER  TERMINARE PREMERE  F1",
};

// Starting from a ByteString makes each + join text; a bare literal plus a character would move a
// pointer instead.
const ByteString count_heading = ByteString("NUMERO LETTURE  ") + '\xAF' + " - " + '\xAE' + " per diminuire  " + '\xAF'
    + " + " + '\xAE' + " per aumentare";
const ByteString count_confirmation = ByteString(" PER CONFERMARE PREMI  ") + '\xAF' + " S " + '\xAE' + " ";

void expect_title(ExpectedPage& e)
{
    e.text(4, 1, title_lines[0]).text(7, 1, title_lines[1]).text(10, 1, title_lines[2]).text(13, 1, title_lines[3]);
}

// "NOME ALUNNO:" takes columns 3 to 14 of row 5, so the name follows directly at 15. The question
// has its own row and can stand there while the name is typed again.
void expect_name_form(ExpectedPage& e, const ByteString& name, bool question)
{
    e.text(5, 3, "NOME ALUNNO:").text(5, 15, name);
    if (question) {
        e.text(6, 1, " CONFERMI ? [S/N] ");
    }
}

// The count screen with the marker under position 1..5.
void expect_count_screen(ExpectedPage& e, int position)
{
    e.text(6, 11, count_heading).text(13, 15, count_confirmation);
    e.text(9, 15, "[ 10 ]     [ 20 ]     [ 30 ]     [ 40 ]     [ 50 ]");
    // Each choice is 11 cells wide and the first starts at column 15, so the marker stands under
    // the two digits: column 17 for position 1 and column 61 for position 5.
    e.text(10, 6 + 11 * position, "^^");
}

// A drill of its own at the empty name form.
void reach_name_form(DrillHarness& run)
{
    run.start();
    run.finish_animation();
    run.type("xy"); // the prompt's key, the title's key
}

// Waits for the drill to settle after each key, so that the next one meets the screen it is meant
// for. A failed wait leaves this function but not the test that called it.
void press_each(DrillHarness& run, const std::vector<KeyCode>& codes)
{
    for (const KeyCode code : codes) {
        run.press(code);
        ASSERT_TRUE(run.settle());
    }
}

// Each test gets a fresh drill that has finished its animation and waits at the prompt. The to_
// helpers start from that point, so a test calls one of them once; to_count_screen goes through
// the name form itself.
class SetupScreens : public ::testing::Test {
protected:
    DrillHarness h;

    void SetUp() override
    {
        h.start();
        h.finish_animation();
    }

    void keys(const std::vector<KeyCode>& codes) { press_each(h, codes); }
    void to_title() { keys({ 'x' }); }
    void to_name_form() { keys({ 'x', 'y' }); }
    void to_count_screen()
    {
        to_name_form();
        // The name "abc", Enter to ask, and "s" to confirm it, which opens the count screen.
        h.type("abc\rs");
    }
};

TEST_F(SetupScreens, AKeyEndsThePromptAndTheTitleWaitsForAnother)
{
    to_title();
    ExpectedPage e;
    expect_title(e);
    EXPECT_TRUE(same_image(e.image(), h.snapshot()));
    EXPECT_TRUE(matches_golden("drill_title", h.snapshot()));
    // The drill keeps the key that ended the prompt, so it must be the first key and not one from
    // the title.
    h.inspect([](const DrillState& d) { EXPECT_EQ(d.intro_key, "x"); });

    keys({ 'y' });
    ExpectedPage form;
    expect_name_form(form, "", false);
    EXPECT_TRUE(same_image(form.image(), h.snapshot()));
}

// Each case runs in a new drill, since typed text and an open question would otherwise reach into
// the next case. The picture and the typed text are both compared, so a name that is right in
// memory but left over on the screen fails too.
TEST(NameEntry, KeysOfTheName)
{
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        ByteString field;
        bool question;
    };
    // The extended key's expected text needs its length of 3, because the byte 0 inside it would
    // otherwise end the string after "A". The 21-letter case has no Enter: the last letter joins
    // the name and opens the question by itself.
    const std::vector<Case> cases = {
        { "letters upper-cased, others as they come", { 'm', 'a', 'r', 'i', 'o', ' ', 'r', '.', '1' }, "MARIO R.1", false },
        { "Backspace drops the last byte", { 'a', 'b', 'c', backspace }, "AB", false },
        { "Backspace and Enter on an empty name do nothing", { backspace, enter, backspace, 'q', backspace, enter },
          "", false },
        { "Enter asks", { 'a', 'b', enter }, "AB", true },
        { "an extended key adds byte 0 and its scan code", { 'a', left_arrow() }, ByteString("A\0K", 3), false },
        { "the 21st byte ends the name",
          { 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u' },
          "ABCDEFGHIJKLMNOPQRSTU", true },
        { "another key at the question is ignored", { 'a', enter, 'x', '+', enter }, "A", true },
        { "N blanks the field and starts again, the question stays", { 'a', 'b', 'c', enter, 'N', 'z' }, "Z", true },
        { "n works as N", { 'a', 'b', 'c', enter, 'n', 'd', 'e' }, "DE", true },
        { "Backspace after N works on the new name only", { 'a', 'b', 'c', enter, 'n', backspace, 'd' }, "D", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrillHarness run;
        reach_name_form(run);
        press_each(run, c.keys);
        ExpectedPage e;
        expect_name_form(e, c.field, c.question);
        EXPECT_TRUE(same_image(e.image(), run.snapshot()));
        run.inspect([&](const DrillState& d) { EXPECT_EQ(d.typed_text, c.field); });
    }
}

// A name typed with accented letters, an emoji and a kanji, as the window
// toolkit's characters: the letters keep the code page 437 bytes that show
// them, the others never reach the drill. The picture is the reference of
// the real-window and page tests.
TEST_F(SetupScreens, AccentedLettersOfTheNameShowWithTheirOwnGlyphs)
{
    to_name_form();
    for (const char32_t character :
        unicode_of_utf8("Niccol\xC3\xB2\xF0\x9F\x98\x80 Zo\xC3\xAB\xE6\xBC\xA2 Jos\xC3\xA9")) {
        if (const std::optional<KeyCode> code = key_code_of_typed_character(character, 0)) {
            keys({ *code });
        }
    }
    keys({ enter });
    // Only the ASCII letters become capitals: ò 0x95, ë 0x89, é 0x82.
    ExpectedPage asking;
    expect_name_form(asking, "NICCOL\x95 ZO\x89 JOS\x82", true);
    EXPECT_TRUE(same_image(asking.image(), h.snapshot()));
    EXPECT_TRUE(matches_golden("drill_name_question_accents", h.snapshot()));
}

TEST_F(SetupScreens, NameFormGoldens)
{
    to_name_form();
    h.type("mario rossi");
    ExpectedPage typing;
    expect_name_form(typing, "MARIO ROSSI", false);
    EXPECT_TRUE(same_image(typing.image(), h.snapshot()));
    EXPECT_TRUE(matches_golden("drill_name_typing", h.snapshot()));
    keys({ enter });
    ExpectedPage asking;
    expect_name_form(asking, "MARIO ROSSI", true);
    EXPECT_TRUE(same_image(asking.image(), h.snapshot()));
    EXPECT_TRUE(matches_golden("drill_name_question", h.snapshot()));
    keys({ 's' });
    // The typed text becomes the student's name once the question is answered with "s".
    h.inspect([](const DrillState& d) { EXPECT_EQ(d.student_name, "MARIO ROSSI"); });
}

// The marker has five positions in a ring, and one drill goes through all rows of the table. From
// position 1, "-" gives 5, "+" gives 1 again, "++" gives 3 and the next "-" gives 2.
TEST_F(SetupScreens, CountScreenMarkerMovesAndWraps)
{
    struct Case {
        const char* golden;
        const char* keys;
        int position;
    };
    // Each row goes on from the one before it.
    const Case cases[] = {
        { "drill_count_start", "", 1 },
        { "drill_count_minus_wrap", "-", 5 }, // "-" from 10 wraps to 50
        { "drill_count_plus_wrap", "+", 1 },  // "+" from 50 wraps to 10
        { "drill_count_plus", "++", 3 },
        { nullptr, "-", 2 }, // eight blanks over the old marker
        { nullptr, "x1", 2 }, // other keys leave it
        { nullptr, "+++", 5 },
        { nullptr, "+", 1 },
    };
    to_count_screen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        h.type(c.keys);
        ExpectedPage e;
        expect_count_screen(e, c.position);
        EXPECT_TRUE(same_image(e.image(), h.snapshot()));
        if (c.golden != nullptr) {
            EXPECT_TRUE(matches_golden(c.golden, h.snapshot()));
        }
        h.inspect([&](const DrillState& d) {
            // Choice and previous choice agree again once a move has been drawn. The total stays 0
            // until the count is confirmed.
            EXPECT_EQ(d.choice, static_cast<float>(c.position));
            EXPECT_EQ(d.prev_choice, static_cast<float>(c.position));
            EXPECT_EQ(d.readings_total, 0);
        });
    }
}

TEST(CountScreen, ConfirmedCountStandsBehindTheConfirmationText)
{
    std::mutex seen_mutex;
    std::optional<RgbImage> before_clearing;
    DrillHarness run;
    // The page as it is when the count has been taken, one step before the screen is cleared for the readings.
    run.runtime->step_observer = [&](DrillRuntime& runtime, std::int32_t) {
        std::lock_guard lock(seen_mutex);
        if (!before_clearing && runtime.drill.readings_total != 0) {
            before_clearing = image_of_page(*destination_image(runtime.screen));
        }
    };
    reach_name_form(run);
    run.type("abc\rs++s");
    {
        std::lock_guard lock(seen_mutex);
        ASSERT_TRUE(before_clearing.has_value());
        ExpectedPage e;
        expect_count_screen(e, 3);
        e.text(13, 44, " 3 ");
        EXPECT_TRUE(same_image(e.image(), *before_clearing));
    }
    run.inspect([](const DrillState& d) { EXPECT_EQ(d.readings_total, 30); });
}

// The name's 21st byte opens the question and is also taken as the first key of the count screen.
// After twenty letters, "+" moves the marker to 2, "-" wraps it to 5, and "s" confirms position 1
// at once, which gives 10 readings.
TEST(CountScreen, TheKeyThatEndedTheNameActsFirst)
{
    struct Case {
        char last_byte;
        int position;
        float readings_total;
    };
    for (const Case c : { Case { '+', 2, 0 }, Case { '-', 5, 0 }, Case { 's', 1, 10 } }) {
        SCOPED_TRACE(c.last_byte);
        DrillHarness run;
        reach_name_form(run);
        run.type("abcdefghijklmnopqrst");
        run.type(std::string(1, c.last_byte));
        run.type("s"); // yes to the name question
        run.inspect([&](const DrillState& d) {
            // The byte that acts on the count screen is still part of the name.
            EXPECT_EQ(d.student_name.size(), 21U);
            EXPECT_EQ(d.readings_total, c.readings_total);
            if (c.readings_total == 0) {
                EXPECT_EQ(d.choice, static_cast<float>(c.position));
            }
        });
        // With a count taken the drill has left this screen, so the page is compared for "+" and
        // "-" only.
        if (c.readings_total == 0) {
            ExpectedPage e;
            expect_count_screen(e, c.position);
            EXPECT_TRUE(same_image(e.image(), run.snapshot()));
        }
    }
}

} // namespace
