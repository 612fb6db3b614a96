// The message of every error number, as the error report shows it.

#include "input/error_report.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// One table row, constant at compile time. The numbers leave gaps (10 is followed by 12, and 76 by
// 258), so a number can't serve as an index into the table and has to be searched for.
struct ErrorMessage {
    std::int32_t number;
    // Points to a string literal, which lives as long as the program, so the pointer can be handed
    // out without a copy and must not be freed.
    const char* text;
};

// Sorted by number.
constexpr std::array error_messages{
    ErrorMessage{0, "No error"},
    ErrorMessage{1, "NEXT without FOR"},
    ErrorMessage{2, "Syntax error"},
    ErrorMessage{3, "RETURN without GOSUB"},
    ErrorMessage{4, "Out of DATA"},
    ErrorMessage{5, "Illegal function call"},
    ErrorMessage{6, "Overflow"},
    ErrorMessage{7, "Out of memory"},
    ErrorMessage{8, "Label not defined"},
    ErrorMessage{9, "Subscript out of range"},
    ErrorMessage{10, "Duplicate definition"},
    ErrorMessage{12, "Illegal in direct mode"},
    ErrorMessage{13, "Type mismatch"},
    ErrorMessage{14, "Out of string space"},
    ErrorMessage{16, "String formula too complex"},
    ErrorMessage{17, "Cannot continue"},
    ErrorMessage{18, "Function not defined"},
    ErrorMessage{19, "No RESUME"},
    ErrorMessage{20, "RESUME without error"},
    ErrorMessage{24, "Device timeout"},
    ErrorMessage{25, "Device fault"},
    ErrorMessage{26, "FOR without NEXT"},
    ErrorMessage{27, "Out of paper"},
    ErrorMessage{29, "WHILE without WEND"},
    ErrorMessage{30, "WEND without WHILE"},
    ErrorMessage{33, "Duplicate label"},
    ErrorMessage{35, "Subprogram not defined"},
    ErrorMessage{37, "Argument-count mismatch"},
    ErrorMessage{38, "Array not defined"},
    ErrorMessage{40, "Variable required"},
    ErrorMessage{50, "FIELD overflow"},
    ErrorMessage{51, "Internal error"},
    ErrorMessage{52, "Bad file name or number"},
    ErrorMessage{53, "File not found"},
    ErrorMessage{54, "Bad file mode"},
    ErrorMessage{55, "File already open"},
    ErrorMessage{56, "FIELD statement active"},
    ErrorMessage{57, "Device I/O error"},
    ErrorMessage{58, "File already exists"},
    ErrorMessage{59, "Bad record length"},
    ErrorMessage{61, "Disk full"},
    ErrorMessage{62, "Input past end of file"},
    ErrorMessage{63, "Bad record number"},
    ErrorMessage{64, "Bad file name"},
    ErrorMessage{67, "Too many files"},
    ErrorMessage{68, "Device unavailable"},
    ErrorMessage{69, "Communication-buffer overflow"},
    ErrorMessage{70, "Permission denied"},
    ErrorMessage{71, "Disk not ready"},
    ErrorMessage{72, "Disk-media error"},
    ErrorMessage{73, "Feature unavailable"},
    ErrorMessage{74, "Rename across disks"},
    ErrorMessage{75, "Path/File access error"},
    ErrorMessage{76, "Path not found"},
    ErrorMessage{258, "Invalid handle"},
    ErrorMessage{300, "Memory region out of range"},
    ErrorMessage{301, "Invalid size"},
    ErrorMessage{302, "Source memory region out of range"},
    ErrorMessage{303, "Destination memory region out of range"},
    ErrorMessage{304, "Source and destination memory regions out of range"},
    ErrorMessage{305, "Source memory has been freed"},
    ErrorMessage{306, "Destination memory has been freed"},
    ErrorMessage{307, "Memory already freed"},
    ErrorMessage{308, "Memory has been freed"},
    ErrorMessage{309, "Memory not initialized"},
    ErrorMessage{310, "Source memory not initialized"},
    ErrorMessage{311, "Destination memory not initialized"},
    ErrorMessage{312, "Source and destination memory not initialized"},
    ErrorMessage{313, "Source and destination memory have been freed"},
    ErrorMessage{314, "_ASSERT failed"},
    ErrorMessage{315, "_ASSERT failed (check console for description)"},
};

} // namespace

// Finds the text by binary search and gives a fixed fallback for a number the table lacks. The
// result is never null, which build_report relies on when it appends it straight to a std::string.
const char* error_message(std::int32_t number)
{
    // Gives the first entry whose number is not below the wanted one, which holds only while the
    // table stays in ascending order; a new row put out of place could make its own or other
    // numbers unfindable. Searching for 13 lands on 13 itself, while 11 lands on 12.
    const auto found = std::lower_bound(error_messages.begin(), error_messages.end(), number,
                                        [](const ErrorMessage& entry, std::int32_t n) { return entry.number < n; });
    // The end test has to come first: 316 lies past the last row, and reading through the end
    // iterator would be undefined. The second test catches the gaps, such as 11 landing on 12, and
    // negative numbers, which land on row 0.
    if (found == error_messages.end() || found->number != number) {
        return "Unprintable error";
    }
    return found->text;
}
