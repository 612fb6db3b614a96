/*
 * Builds the phrases that say where a print failed, why, and what to do next. Most of them are put
 * together around the server's place, with outside text passed through printable_text. The server
 * and its last error are read from libcups at the moment of the call, so a reason has to be
 * fetched before another request replaces it.
 */
#include "platform/cups_diagnostics.h"

#include "platform/printable_text.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::string_view what_to_do_without_server
    = "; start CUPS there (sudo systemctl start cups) or name a running server in CUPS_SERVER";

} // namespace

std::string server_place()
{
    const char* server = cupsServer();
    const std::string name = printable_text(server != nullptr ? server : "");
    // A leading slash means a socket's path, which has no port to show.
    if (!name.empty() && name.front() == '/') {
        return "the print server at " + name;
    }
    return "the print server at " + name + ":" + std::to_string(ippPort());
}

std::string quoted(std::string_view text)
{
    return "'" + printable_text(text) + "'";
}

std::string server_reason()
{
    const char* reason = cupsLastErrorString();
    // Without a message of the server's, the standard text for the last IPP status stands in.
    std::string words = printable_text(reason != nullptr && *reason != '\0' ? reason : ippErrorString(cupsLastError()));
    if (words.ends_with('.'))
        words.pop_back();
    return words;
}

std::string unreachable()
{
    return server_place() + " cannot be reached" + std::string(what_to_do_without_server);
}

std::string unanswered(int error)
{
    char buffer[256] = {};
    // The returned pointer is what counts: this form of strerror_r may answer with a fixed string
    // and leave the buffer untouched.
    return server_place() + " took the connection but gave no answer ("
        + printable_text(strerror_r(error, buffer, sizeof buffer)) + ")" + std::string(what_to_do_without_server);
}

std::string given_up(double quiet_seconds)
{
    return server_place() + " stopped answering and was given up after its time-out of "
        + std::to_string(static_cast<int>(quiet_seconds))
        + " quiet seconds; check that CUPS is running there (systemctl status cups)";
}

// libcups takes the default from LPDEST, else PRINTER (unless it is the
// historical "lp"), else lpoptions, else the server.
std::string no_default_destination()
{
    const std::string how_to_set = "set a default with 'sudo lpadmin -d QUEUE' or, for one user, 'lpoptions -d QUEUE'";
    for (const char* variable : { "LPDEST", "PRINTER" }) {
        const char* named = std::getenv(variable);
        // "lp" is passed over only in PRINTER: LPDEST=lp is reported as a wrong name, while
        // PRINTER=lp falls through to the general message.
        if (named != nullptr && *named != '\0'
            && (std::strcmp(variable, "LPDEST") == 0 || std::strcmp(named, "lp") != 0)) {
            return std::string("the default printer ") + variable + " names, " + quoted(named) + ", is not on "
                + server_place() + "; correct " + variable + ", or unset it and " + how_to_set;
        }
    }
    return "no default printer (or no such queue as the default names) on " + server_place() + "; " + how_to_set;
}

std::string refused(const cups_dest_t& dest)
{
    const std::string queue = printable_text(dest.name);
    return "queue '" + queue + "' on " + server_place() + " refused the job: " + server_reason() + "; 'lpstat -p "
        + queue + "' shows its state, 'sudo cupsaccept " + queue + "' and 'sudo cupsenable " + queue
        + "' open it, or choose another default printer";
}
