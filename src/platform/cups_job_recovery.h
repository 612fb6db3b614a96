#pragma once
// A job that an earlier try created and could not finish because the server
// stopped answering: what became of it.

#include <cups/cups.h>

#include <optional>

// Whether the page reached the server after all (the job is alive or
// completed and its document is there), so that sending it again would
// print it twice. A job without its document is cancelled, so that it never
// waits on the server. Nothing when the server does not answer.
[[nodiscard]] std::optional<bool> earlier_job_has_the_page(http_t* http, int job_id);
