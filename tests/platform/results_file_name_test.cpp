// The names of results files: whatever the student typed, a name that is
// safe in a Windows share and on Linux, read as a table of names.

#include "platform/results_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ResultsFileName, AStudentsNameBecomesLowerCaseLettersDigitsAndDashes)
{
    struct Case {
        std::string typed; // code page 437, as the drill holds it
        std::string part;
    };
    const Case cases[] = {
        { "MARIO ROSSI", "mario-rossi" }, { "Mario  Rossi ", "mario-rossi" },
        // accents folded: ò is byte 0x95, é 0x82, Ç 0x80, ß 0xE1, à 0x85
        { "Niccol\x95", "niccolo" },
        { "Andr\x82 \x80 Stra\xE1"
          "e",
            "andre-c-strasse" },
        { "L\x85 D'Angelo", "la-d-angelo" },
        // separators and climbing out of the folder
        { "../x", "x" }, { "a/b\\c", "a-b-c" }, { "C:\\x", "c-x" }, { "nome;\"strano\"", "nome-strano" },
        // control characters, blanks and dots at the ends
        { std::string("a\tb\x01"
                      "c\x7F"),
            "a-b-c" },
        { "  rossi. ", "rossi" }, { "...", "senza-nome" },
        // Windows' device names, whatever their case
        { "CON", "con-0" }, { "nul", "nul-0" }, { "Com1", "com1-0" }, { "LPT9", "lpt9-0" }, { "console", "console" },
        { "com10", "com10" },
        // nothing left of the name
        { "", "senza-nome" }, { "\x01\x02\x03", "senza-nome" },
        // the card suits and box lines of code page 437 are not letters
        { "\x03\xC9\xCD\xBB"
          "anna",
            "anna" },
        { "Anna\xE0\xE3", "anna" }, // α and π are not Latin letters
    };
    for (const Case& c : cases) {
        EXPECT_EQ(student_name_part(c.typed), c.part) << ::testing::PrintToString(c.typed);
    }
}

TEST(ResultsFileName, ALongNameIsCutAndAComputerKeepsItsCase)
{
    EXPECT_EQ(student_name_part(std::string(200, 'A')), std::string(40, 'a'));
    // Cut where a dash would end it: no dash at the end.
    EXPECT_EQ(student_name_part(std::string(39, 'A') + " B"), std::string(39, 'a'));
    struct Case {
        std::string computer; // UTF-8, as the system names it
        std::string part;
    };
    const Case cases[] = {
        { "LAB1-PC07", "LAB1-PC07" },
        { "aula.scuola.local", "aula-scuola-local" },
        { "Aula-Informatica-Secondo-Piano-PC07", "Aula-Informatica-Secondo" },
        { "PC\xF0\x9F\x98\x80"
          "07",
            "PC-07" }, // an emoji
        { "\xD0\x9F\xD0\x9A", "pc" }, // Cyrillic letters only
        { "Caf\xC3\xA9", "Cafe" },
        { "PRN", "PRN-0" },
        { "", "pc" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(computer_name_part(c.computer), c.part) << c.computer;
    }
}

TEST(ResultsFileName, TheWholeNameAndItsCounter)
{
    RoundStamp stamp { 2027, 1, 3, 9, 35, 12, "LAB1-PC07" };
    EXPECT_EQ(results_file_name(stamp, "MARIO ROSSI", 1), "calibro-2027-01-03-0935-LAB1-PC07-mario-rossi.csv");
    EXPECT_EQ(results_file_name(stamp, "MARIO ROSSI", 2), "calibro-2027-01-03-0935-LAB1-PC07-mario-rossi-2.csv");
    EXPECT_EQ(results_file_name(stamp, "", 1), "calibro-2027-01-03-0935-LAB1-PC07-senza-nome.csv");
    stamp.computer = "CON";
    EXPECT_EQ(results_file_name(stamp, "CON", 1), "calibro-2027-01-03-0935-CON-0-con-0.csv");
    // Every name the function makes is one of the program's; a name it is writing is not.
    for (const std::string& typed : { std::string("../x"), std::string(200, 'z'), std::string("a/b\\c") }) {
        const std::string name = results_file_name(stamp, typed, 7);
        EXPECT_TRUE(is_results_file_name(name)) << name;
        EXPECT_FALSE(is_temporary_file_name(name)) << name;
        EXPECT_LT(name.size(), 100U) << name;
        EXPECT_EQ(name.find_first_of("/\\:*?\"<>| "), std::string::npos) << name;
        const std::string temporary = temporary_file_name(name, "123-4-5");
        EXPECT_TRUE(is_temporary_file_name(temporary)) << temporary;
        EXPECT_FALSE(is_results_file_name(temporary)) << temporary;
    }
    for (const char* stranger : { "calibro.csv", "calibro-2027-01-03.csv", "notes.txt", "calibro-2027-01-03-0935-x.txt",
             "calibro-2027-1-03-0935-pc-x.csv" }) {
        EXPECT_FALSE(is_results_file_name(stranger)) << stranger;
    }
}

} // namespace
