#include "platform/cups_printer.h"

#include "platform/cups_diagnostics.h"
#include "platform/cups_job_recovery.h"
#include "platform/cups_media.h"

#include <cups/cups.h>
#include <cups/raster.h>

#include <cstdint>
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
using Destination = std::unique_ptr<cups_dest_t, DestFree>;
using DestinationInfo = std::unique_ptr<cups_dinfo_t, DestInfoFree>;
using RasterStream = std::unique_ptr<cups_raster_t, RasterClose>;

// libcups asks this after every quiet spell of silence_before_giving_up_seconds.
int give_up_waiting(http_t*, void* timed_out)
{
    *static_cast<bool*>(timed_out) = true;
    return 0;
}

// A connection to the server in use that gives up on a server quiet for
// silence_before_giving_up_seconds, and says whether it did. It stays where
// it was made: libcups holds the address of its flag.
class ServerConnection {
public:
    ServerConnection()
        : http_(httpConnect2(
            cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connect_timeout_milliseconds, nullptr))
    {
        if (http_)
            httpSetTimeout(http_.get(), silence_before_giving_up_seconds, give_up_waiting, &timed_out_);
    }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    explicit operator bool() const { return http_ != nullptr; }
    [[nodiscard]] http_t* get() const { return http_.get(); }
    [[nodiscard]] bool timed_out() const { return timed_out_; }

private:
    std::unique_ptr<http_t, HttpClose> http_;
    bool timed_out_ = false;
};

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

SendResult try_later(std::string cause)
{
    return { SendOutcome::try_later, std::move(cause) };
}

SendResult dropped(std::string cause)
{
    return { SendOutcome::dropped, std::move(cause) };
}

} // namespace

SendResult CupsPrinter::send_once(const PageImage& page)
{
    // A server that vanishes mid-job makes writes fail with EPIPE rather than
    // end the program: libcups ignores SIGPIPE once it starts up.
    ServerConnection http;
    if (!http)
        return try_later(unreachable());
    // Once the server has stopped answering, every later failure is that,
    // and worth another try.
    const auto failure = [&http](SendResult result) {
        return http.timed_out() ? try_later(given_up(silence_before_giving_up_seconds)) : result;
    };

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
    const bool finished
        = cupsStartDestDocument(http.get(), dest.get(), info.get(), job_id, job_name, pwg_raster_format, 0, nullptr, 1)
            == HTTP_STATUS_CONTINUE
        && send_raster(http.get(), *layout, page)
        && cupsFinishDestDocument(http.get(), dest.get(), info.get()) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    // libcups reports success also for a document whose answer never came
    // (the connection closed first, or the server went quiet): only an
    // answer of the server's says that the page arrived.
    if (finished && httpGetStatus(http.get()) == HTTP_STATUS_OK)
        return {};
    if (finished && !http.timed_out()) {
        const std::optional<bool> arrived = httpReconnect2(http.get(), connect_timeout_milliseconds, nullptr) == 0
            ? earlier_job_has_the_page(http.get(), job_id)
            : std::nullopt;
        if (arrived && *arrived)
            return {};
        if (arrived)
            return failure(try_later("the page of job " + std::to_string(job_id) + " for queue " + quoted(dest->name)
                + " never reached " + server_place() + ", which closed the connection before its answer"));
        unfinished_job_ = job_id;
        return failure(try_later(server_place() + " did not say whether the page of job " + std::to_string(job_id)
            + " arrived: " + server_reason()));
    }
    const SendResult result = failure(try_later("the job for queue " + quoted(dest->name) + " failed on its way to "
        + server_place() + ": " + server_reason()));
    // A half-sent job would wait on the server for its document; take it
    // back unless the server has stopped answering altogether. Then the next
    // try first asks what became of it: the whole page may have arrived
    // before the server went quiet.
    if (http.timed_out() || httpReconnect2(http.get(), connect_timeout_milliseconds, nullptr) != 0
        || cupsCancelDestJob(http.get(), dest.get(), job_id) != IPP_STATUS_OK)
        unfinished_job_ = job_id;
    return result;
}

SendResult CupsPrinter::give_up_page(SendResult last_try)
{
    const int job_id = std::exchange(unfinished_job_, 0);
    if (job_id == 0)
        return last_try;
    ServerConnection http;
    std::optional<bool> printed;
    if (http)
        printed = earlier_job_has_the_page(http.get(), job_id);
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
