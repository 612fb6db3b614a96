#include "platform/cups_printer.h"

#include "platform/printable_text.h"

#include <cups/cups.h>
#include <cups/raster.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* job_name = "Document";
constexpr const char* pwg_raster_format = "image/pwg-raster";
constexpr int connect_timeout_milliseconds = 2000;
constexpr double silence_before_giving_up_seconds = 2.0;

// What a destination that says nothing about its paper (a raw queue) gets:
// A4 at 300 dpi with a 1/6 inch (4.23 mm) border on every side, the strip an
// office laser printer cannot reach.
constexpr int fallback_width = 21000; // hundredths of a millimetre
constexpr int fallback_length = 29700;
constexpr int fallback_margin = 423;
constexpr int fallback_resolution = 300;

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoFree {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
struct RasterClose {
    void operator()(cups_raster_t* raster) const { cupsRasterClose(raster); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;
using Destination = std::unique_ptr<cups_dest_t, DestFree>;
using DestinationInfo = std::unique_ptr<cups_dinfo_t, DestInfoFree>;
using RasterStream = std::unique_ptr<cups_raster_t, RasterClose>;

// libcups asks this after every quiet spell of silence_before_giving_up_seconds.
int give_up_waiting(http_t*, void* timed_out)
{
    *static_cast<bool*>(timed_out) = true;
    return 0;
}

struct Resolution {
    int x = fallback_resolution;
    int y = fallback_resolution;
};

// The sheet as PWG raster, and the printable area on it in sheet pixels.
struct PageLayout {
    cups_page_header2_t header {};
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

cups_size_t fallback_size(int width, int length)
{
    cups_size_t size {};
    size.width = width;
    size.length = length;
    size.left = size.right = size.top = size.bottom = fallback_margin;
    return size;
}

// libcups 2.4 answers cupsGetDestMediaDefault with Letter for queues whose
// default is another size, so the default is looked up by its name.
cups_size_t default_media(http_t* http, cups_dest_t* dest, cups_dinfo_t* info)
{
    const char* name = cupsGetOption("media", dest->num_options, dest->options);
    if (name == nullptr) {
        ipp_attribute_t* media_default = cupsFindDestDefault(http, dest, info, "media");
        if (media_default != nullptr)
            name = ippGetString(media_default, 0, nullptr);
    }
    if (name == nullptr)
        return fallback_size(fallback_width, fallback_length);

    cups_size_t size {};
    if (cupsGetDestMediaByName(http, dest, info, name, CUPS_MEDIA_FLAGS_DEFAULT, &size) != 0)
        return size;
    pwg_media_t* known = pwgMediaForPWG(name);
    if (known == nullptr)
        known = pwgMediaForLegacy(name);
    if (known == nullptr)
        known = pwgMediaForPPD(name);
    if (known == nullptr)
        return fallback_size(fallback_width, fallback_length);
    return fallback_size(known->width, known->length);
}

int dots_per_inch(int value, ipp_res_t units)
{
    return units == IPP_RES_PER_CM ? static_cast<int>(std::lround(value * 2.54)) : value;
}

// The destination's default resolution; else, of the resolutions it takes
// PWG raster in, the one nearest to 300 dpi.
Resolution default_resolution(http_t* http, cups_dest_t* dest, cups_dinfo_t* info)
{
    ipp_attribute_t* listed = cupsFindDestDefault(http, dest, info, "printer-resolution");
    if (listed == nullptr)
        listed = cupsFindDestSupported(http, dest, info, "pwg-raster-document-resolution");
    if (listed == nullptr || ippGetValueTag(listed) != IPP_TAG_RESOLUTION)
        return {};

    std::optional<Resolution> chosen;
    for (int index = 0; index < ippGetCount(listed); ++index) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = ippGetResolution(listed, index, &y, &units);
        const Resolution candidate { dots_per_inch(x, units), dots_per_inch(y, units) };
        if (candidate.x < 1 || candidate.y < 1)
            continue;
        if (!chosen || std::abs(candidate.x - fallback_resolution) < std::abs(chosen->x - fallback_resolution))
            chosen = candidate;
    }
    return chosen.value_or(Resolution {});
}

// Margins are rounded up to whole pixels so the picture stays inside the
// area the printer reaches.
int margin_pixels(int hundredths_of_millimetre, int dpi)
{
    return static_cast<int>((static_cast<long long>(hundredths_of_millimetre) * dpi + 2539) / 2540);
}

std::optional<PageLayout> layout_for(const cups_size_t& size, const Resolution& resolution)
{
    pwg_media_t* media = pwgMediaForSize(size.width, size.length);
    PageLayout layout;
    if (media == nullptr
        || cupsRasterInitPWGHeader(&layout.header, media, "srgb_8", resolution.x, resolution.y, "one-sided", nullptr)
            == 0)
        return std::nullopt;
    layout.left = margin_pixels(size.left, resolution.x);
    layout.top = margin_pixels(size.top, resolution.y);
    layout.width = static_cast<int>(layout.header.cupsWidth) - layout.left - margin_pixels(size.right, resolution.x);
    layout.height = static_cast<int>(layout.header.cupsHeight) - layout.top - margin_pixels(size.bottom, resolution.y);
    if (layout.width < 1 || layout.height < 1)
        return std::nullopt;
    return layout;
}

ssize_t write_request_data(void* http, unsigned char* bytes, std::size_t length)
{
    const http_status_t status
        = cupsWriteRequestData(static_cast<http_t*>(http), reinterpret_cast<const char*>(bytes), length);
    return status == HTTP_STATUS_CONTINUE ? static_cast<ssize_t>(length) : -1;
}

// Writes the sheet row by row: white outside the printable area, the page
// stretched over it by the nearest-pixel rule.
bool send_raster(http_t* http, PageLayout layout, const PageImage& page)
{
    RasterStream raster { cupsRasterOpenIO(write_request_data, http, CUPS_RASTER_WRITE_PWG) };
    if (!raster || cupsRasterWriteHeader2(raster.get(), &layout.header) == 0)
        return false;

    const unsigned bytes_per_line = layout.header.cupsBytesPerLine;
    std::vector<unsigned char> white(bytes_per_line, 0xFF);
    std::vector<unsigned char> row = white;
    std::vector<int> page_columns(static_cast<std::size_t>(layout.width));
    for (int column = 0; column < layout.width; ++column)
        page_columns[static_cast<std::size_t>(column)] = nearest_page_index(column, layout.width, page.width);

    int row_drawn = -1;
    for (int sheet_row = 0; sheet_row < static_cast<int>(layout.header.cupsHeight); ++sheet_row) {
        const int area_row = sheet_row - layout.top;
        std::vector<unsigned char>* line = &white;
        if (area_row >= 0 && area_row < layout.height) {
            const int page_row = nearest_page_index(area_row, layout.height, page.height);
            if (page_row != row_drawn) {
                const std::uint8_t* source = page.pixels + static_cast<std::size_t>(page_row) * page.width;
                unsigned char* target = row.data() + static_cast<std::size_t>(layout.left) * 3;
                for (const int page_column : page_columns) {
                    const std::uint32_t colour = page.palette[source[page_column]];
                    *target++ = static_cast<unsigned char>(colour >> 16);
                    *target++ = static_cast<unsigned char>(colour >> 8);
                    *target++ = static_cast<unsigned char>(colour);
                }
                row_drawn = page_row;
            }
            line = &row;
        }
        if (cupsRasterWritePixels(raster.get(), line->data(), bytes_per_line) < bytes_per_line)
            return false;
    }
    return true;
}

// Where libcups looked for the print server: its socket, or host and port.
std::string server_place()
{
    const char* server = cupsServer();
    const std::string name = printable_text(server != nullptr ? server : "");
    if (!name.empty() && name.front() == '/') {
        return "the print server at " + name;
    }
    return "the print server at " + name + ":" + std::to_string(ippPort());
}

std::string quoted(std::string_view text)
{
    return "'" + printable_text(text) + "'";
}

// The server's own words on the last request, without their full stop.
std::string server_reason()
{
    const char* reason = cupsLastErrorString();
    std::string words = printable_text(reason != nullptr && *reason != '\0' ? reason : ippErrorString(cupsLastError()));
    if (words.ends_with('.'))
        words.pop_back();
    return words;
}

constexpr std::string_view what_to_do_without_server
    = "; start CUPS there (sudo systemctl start cups) or name a running server in CUPS_SERVER";

std::string unreachable()
{
    return server_place() + " cannot be reached" + std::string(what_to_do_without_server);
}

// The connection was taken and then failed before any answer.
std::string unanswered(int error)
{
    char buffer[256] = {};
    return server_place() + " took the connection but gave no answer ("
        + printable_text(strerror_r(error, buffer, sizeof buffer)) + ")" + std::string(what_to_do_without_server);
}

std::string given_up()
{
    return server_place() + " stopped answering and was given up after its time-out of "
        + std::to_string(static_cast<int>(silence_before_giving_up_seconds))
        + " quiet seconds; check that CUPS is running there (systemctl status cups)";
}

// libcups takes the default from LPDEST, else PRINTER (unless it is the
// historical "lp"), else lpoptions, else the server.
std::string no_default_destination()
{
    const std::string how_to_set = "set a default with 'sudo lpadmin -d QUEUE' or, for one user, 'lpoptions -d QUEUE'";
    for (const char* variable : { "LPDEST", "PRINTER" }) {
        const char* named = std::getenv(variable);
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

SendResult try_later(std::string cause)
{
    return { SendOutcome::try_later, std::move(cause) };
}

SendResult dropped(std::string cause)
{
    return { SendOutcome::dropped, std::move(cause) };
}

// An IPP request about one job of the server's, by its job URI.
ipp_t* job_request(ipp_op_t operation, int job_id)
{
    ipp_t* request = ippNewRequest(operation);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job_id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    return request;
}

// What became of a job that an earlier try created and could not finish
// because the server stopped answering: whether the page reached the server
// after all (its document is there), so that sending it again would print
// it twice. A job without its document is cancelled, so that it never waits
// on the server. Nothing when the server does not answer.
std::optional<bool> earlier_job_has_the_page(http_t* http, int job_id)
{
    static const char* const wanted[] = { "job-state", "number-of-documents" };
    ipp_t* request = job_request(IPP_OP_GET_JOB_ATTRIBUTES, job_id);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* answer = cupsDoRequest(http, request, "/");
    if (answer == nullptr) {
        return std::nullopt;
    }
    ipp_attribute_t* state = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM);
    ipp_attribute_t* documents = ippFindAttribute(answer, "number-of-documents", IPP_TAG_INTEGER);
    const int job_state = state != nullptr ? ippGetInteger(state, 0) : IPP_JSTATE_ABORTED;
    const bool has_document = documents != nullptr && ippGetInteger(documents, 0) > 0;
    ippDelete(answer);
    const bool alive = job_state < IPP_JSTATE_CANCELED || job_state == IPP_JSTATE_COMPLETED;
    if (alive && has_document) {
        return true;
    }
    if (job_state < IPP_JSTATE_CANCELED) {
        ippDelete(cupsDoRequest(http, job_request(IPP_OP_CANCEL_JOB, job_id), "/"));
    }
    return false;
}

} // namespace

SendResult CupsPrinter::send_once(const PageImage& page)
{
    // A server that vanishes mid-job makes writes fail with EPIPE rather than
    // end the program: libcups ignores SIGPIPE once it starts up.
    Connection http { httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_timeout_milliseconds, nullptr) };
    if (!http)
        return try_later(unreachable());
    bool timed_out = false;
    httpSetTimeout(http.get(), silence_before_giving_up_seconds, give_up_waiting, &timed_out);
    // Once the server has stopped answering, every later failure is that,
    // and worth another try.
    const auto failure = [&timed_out](SendResult result) { return timed_out ? try_later(given_up()) : result; };

    if (unfinished_job_ != 0) {
        const std::optional<bool> printed = earlier_job_has_the_page(http.get(), unfinished_job_);
        if (!printed)
            return failure(try_later(server_place() + " did not say what became of the page's unfinished job "
                + std::to_string(unfinished_job_) + ": " + server_reason()));
        unfinished_job_ = 0;
        if (*printed)
            return {};
    }

    Destination dest { cupsGetNamedDest(http.get(), nullptr, nullptr) };
    if (!dest)
        return failure(httpError(http.get()) != 0 ? try_later(unanswered(httpError(http.get())))
                                                  : dropped(no_default_destination()));
    DestinationInfo info { cupsCopyDestInfo(http.get(), dest.get()) };
    if (!info)
        return failure(
            dropped(server_place() + " told nothing about queue " + quoted(dest->name) + ": " + server_reason()));
    const std::optional<PageLayout> layout = layout_for(
        default_media(http.get(), dest.get(), info.get()), default_resolution(http.get(), dest.get(), info.get()));
    if (!layout)
        return failure(dropped("queue " + quoted(dest->name) + " offers no paper size the page can be laid out on"));

    int job_id = 0;
    if (cupsCreateDestJob(http.get(), dest.get(), info.get(), &job_id, job_name, 0, nullptr)
        > IPP_STATUS_OK_EVENTS_COMPLETE)
        return failure(dropped(refused(*dest)));
    const bool printed
        = cupsStartDestDocument(http.get(), dest.get(), info.get(), job_id, job_name, pwg_raster_format, 0, nullptr, 1)
            == HTTP_STATUS_CONTINUE
        && send_raster(http.get(), *layout, page)
        && cupsFinishDestDocument(http.get(), dest.get(), info.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (printed)
        return {};
    const SendResult result = failure(try_later("the job for queue " + quoted(dest->name) + " failed on its way to "
        + server_place() + ": " + server_reason()));
    // A half-sent job would wait on the server for its document; take it
    // back unless the server has stopped answering altogether. Then the next
    // try first asks what became of it: the whole page may have arrived
    // before the server went quiet.
    if (timed_out || httpReconnect2(http.get(), connect_timeout_milliseconds, nullptr) != 0
        || cupsCancelDestJob(http.get(), dest.get(), job_id) != IPP_STATUS_OK)
        unfinished_job_ = job_id;
    return result;
}

SendResult CupsPrinter::give_up_page(SendResult last_try)
{
    const int job_id = std::exchange(unfinished_job_, 0);
    if (job_id == 0)
        return last_try;
    Connection http { httpConnect2(
        cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_timeout_milliseconds, nullptr) };
    std::optional<bool> printed;
    if (http) {
        bool timed_out = false;
        httpSetTimeout(http.get(), silence_before_giving_up_seconds, give_up_waiting, &timed_out);
        printed = earlier_job_has_the_page(http.get(), job_id);
    }
    if (printed && *printed)
        return {};
    if (!printed)
        last_try.cause += "; its unfinished job " + std::to_string(job_id) + " may still print there";
    return last_try;
}

SendResult CupsPrinter::send_page(const PageImage& page)
{
    if (page.width < 1 || page.height < 1 || page.pixels == nullptr || page.palette == nullptr)
        return {};
    return send_once(page);
}

void CupsPrinter::report_not_printed(std::string_view cause)
{
    // One write, so that lines from two printing threads never interleave.
    const std::string line = page_not_printed_line(cause);
    static_cast<void>(write(report_descriptor_, line.data(), line.size()));
}

void CupsPrinter::print_page(const PageImage& page)
{
    send_or_report(*this, page);
}
