#pragma once
// A finished round as its results file holds it, and the keeper the drill
// hands each round to. The drill fills in what it knows (the student, the
// options, the readings); the keeper stamps the date, the time and the
// computer when it takes the round.

#include <cstdint>
#include <string>
#include <vector>

struct ReadingResult {
    std::int32_t number = 0;
    // Texts as the drill holds them, in code page 437: the measure as the
    // screen prints it (" 23.45"), the answer as typed ("23.45").
    std::string right_measure;
    std::string answer;
    bool right = false;
};

struct RoundResults {
    std::string student; // as typed, code page 437
    std::string options; // the caliper and its options, in words
    std::int32_t readings = 0;
    std::int32_t errors = 0;
    std::vector<ReadingResult> rows;
};

// When and where a round ended: local date and time, and the computer's name in UTF-8.
struct RoundStamp {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    std::string computer;
};

class ResultsKeeper {
public:
    virtual ~ResultsKeeper() = default;
    // Before the drill starts: the folder the rounds go to (UTF-8, absolute).
    virtual void keep_rounds_in(std::string folder) = 0;
    // Drill thread: takes the round and returns at once; the file is written elsewhere.
    virtual void keep_round(RoundResults round) = 0;
    // At the end of the program: returns once every round handed over is
    // in a file, or the end has waited as long as it may.
    virtual void finish_rounds() { }
};
