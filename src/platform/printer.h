#pragma once
// The printer as the program sees it: one finished page image at a time,
// dropped quietly when there is nowhere to print it.

#include <cstdint>
#include <string>
#include <string_view>

struct PageImage {
    int width = 0;
    int height = 0;
    const std::uint8_t* pixels = nullptr; // width × height palette indices, row-major
    const std::uint32_t* palette = nullptr; // 256 entries, 0xAARRGGBB
};

// The page column (or row) that printer pixel `index` shows when a page
// `page_extent` pixels across is stretched over `printer_extent` pixels:
// nearest-pixel sampling in which the outermost printer pixels show the
// outermost page pixels and every page pixel gets an equal share.
[[nodiscard]] int nearest_page_index(int index, int printer_extent, int page_extent);

// The line a printer writes for the teacher about a page it dropped.
[[nodiscard]] std::string page_not_printed_line(std::string_view cause);

class Printer {
public:
    virtual ~Printer() = default;
    // Sends the page to the default printer as one page of one job. Never
    // reports failure: a page that cannot be printed is dropped.
    virtual void print_page(const PageImage& page) = 0;
    // At the end of the program: returns once every page handed over has
    // been printed or dropped, or a printer that sends pages later has
    // waited as long as the end may.
    virtual void finish_pages() { }
};

// How one try at sending a page ended. `try_later`: the printing system was
// not there or stopped answering, and the page may go through on another
// try; `dropped`: it refused the page for a reason that stays (no default
// printer, a queue that rejects jobs).
enum class SendOutcome { printed, try_later, dropped };
struct SendResult {
    SendOutcome outcome = SendOutcome::printed;
    std::string cause; // why the page did not go through
};

// A printing system as the print spooler drives it.
class PageSender {
public:
    virtual ~PageSender() = default;
    // One try at printing the page as one page of one job. A page that a
    // failed try left half-sent is never printed twice: the next try takes
    // it back or finds it printed.
    [[nodiscard]] virtual SendResult send_page(const PageImage& page) = 0;
    // After the page's last try, which ended as `last_try` (not printed):
    // settles for this page whatever its tries left half-sent, so that
    // nothing of it is left for the next page's tries. Returns the page's
    // outcome: printed when the half-sent page had arrived after all.
    [[nodiscard]] virtual SendResult give_up_page(SendResult last_try) { return last_try; }
    // Writes the one line about a dropped page for the teacher or technician.
    virtual void report_not_printed(std::string_view cause) = 0;
};

// One try and, if it fails, the page given up and the line about it: how a
// printer that is called on the thread that printed sends its page.
void send_or_report(PageSender& sender, const PageImage& page);
