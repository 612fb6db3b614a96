#pragma once
// The words of the line that reports a page not printed: where libcups
// looked for the server, what went wrong there, and what to do about it.
// Every text that comes from outside (a server's name, a queue's, the
// server's reason) is made printable first.

#include <cups/cups.h>

#include <string>
#include <string_view>

// The print server at its socket, or at host and port.
[[nodiscard]] std::string server_place();

[[nodiscard]] std::string quoted(std::string_view text);

// The server's own words on the last request, without their full stop.
[[nodiscard]] std::string server_reason();

[[nodiscard]] std::string unreachable();

// The connection was taken and then failed with `error` before any answer.
[[nodiscard]] std::string unanswered(int error);

// The server went quiet for `quiet_seconds` and was given up.
[[nodiscard]] std::string given_up(double quiet_seconds);

// No default destination, or none of the name the environment gives.
[[nodiscard]] std::string no_default_destination();

[[nodiscard]] std::string refused(const cups_dest_t& dest);
