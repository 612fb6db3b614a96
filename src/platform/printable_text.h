#pragma once
// Outside text (a print server's reason, a queue's name, a command-line
// argument) made safe to put into one line on a terminal or in a log: no
// control character of any kind reaches the output, so such text can
// neither break the line nor send escape sequences.

#include <cstddef>
#include <string>
#include <string_view>

// Valid UTF-8 printable characters are kept; control characters (C0, DEL,
// C1), line separators, direction overrides and bytes that are not valid UTF-8 each become one '?'. The result is
// cut to at most `limit` bytes, on a character boundary.
[[nodiscard]] std::string printable_text(std::string_view text, std::size_t limit = 200);
