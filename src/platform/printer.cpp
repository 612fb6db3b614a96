#include "platform/printer.h"

#include <algorithm>
#include <cmath>
#include <utility>

int nearest_page_index(int index, int printer_extent, int page_extent)
{
    if (printer_extent <= 1 || page_extent <= 1)
        return 0;
    // Just under half a pixel on each side, so that the two outermost printer
    // pixels land on the outermost page pixels; halves round to even.
    const double position = -0.499999 + index * (page_extent - 0.000002) / (printer_extent - 1);
    return std::clamp(static_cast<int>(std::nearbyint(position)), 0, page_extent - 1);
}

std::string page_not_printed_line(std::string_view cause)
{
    return "calibro: report page not printed: " + std::string(cause) + "\n";
}

void send_or_report(PageSender& sender, const PageImage& page)
{
    SendResult result = sender.send_page(page);
    if (result.outcome != SendOutcome::printed) {
        result = sender.give_up_page(std::move(result));
    }
    if (result.outcome != SendOutcome::printed) {
        sender.report_not_printed(result.cause);
    }
}
