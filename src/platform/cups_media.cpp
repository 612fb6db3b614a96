/*
 * Turns a destination's settings into a page layout: first the paper size, then the resolution,
 * then the raster header with the printable area. Sizes stay in hundredths of a millimetre until
 * layout_for converts them to pixels. The first two steps fall back to fixed values when the
 * server gives nothing usable, while the last returns nothing.
 */
#include "platform/cups_media.h"

#include <cmath>
#include <cstdlib>

namespace {

cups_size_t fallback_size(int width, int length)
{
    cups_size_t size {};
    size.width = width;
    size.length = length;
    size.left = size.right = size.top = size.bottom = fallback_margin;
    return size;
}

int dots_per_inch(int value, ipp_res_t units)
{
    // For example, 118 dots per centimetre give 299.72, rounded to 300.
    return units == IPP_RES_PER_CM ? static_cast<int>(std::lround(value * 2.54)) : value;
}

// Margins are rounded up to whole pixels so the picture stays inside the
// area the printer reaches.
int margin_pixels(int hundredths_of_millimetre, int dpi)
{
    // Adding 2539 before dividing by 2540 rounds up: 423 at 300 dpi is 49.96 pixels and becomes
    // 50. The product is widened first so that it cannot overflow an int.
    return static_cast<int>((static_cast<long long>(hundredths_of_millimetre) * dpi + 2539) / 2540);
}

} // namespace

// libcups 2.4 answers cupsGetDestMediaDefault with Letter for queues whose
// default is another size, so the default is looked up by its name.
cups_size_t default_media(http_t* http, cups_dest_t* dest, cups_dinfo_t* info)
{
    // An option set on the destination goes before the server's default.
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
    // The name may follow any of three naming schemes, tried in turn. These tables give only width
    // and length, so the margins are the fallback ones.
    pwg_media_t* known = pwgMediaForPWG(name);
    if (known == nullptr)
        known = pwgMediaForLegacy(name);
    if (known == nullptr)
        known = pwgMediaForPPD(name);
    if (known == nullptr)
        return fallback_size(fallback_width, fallback_length);
    return fallback_size(known->width, known->length);
}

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
        // Unusable entries are skipped so that they can never be chosen.
        if (candidate.x < 1 || candidate.y < 1)
            continue;
        // Only the horizontal value is compared, and the first listed wins a tie: of 600 and 203,
        // 203 is chosen, being 97 away rather than 300.
        if (!chosen || std::abs(candidate.x - fallback_resolution) < std::abs(chosen->x - fallback_resolution))
            chosen = candidate;
    }
    return chosen.value_or(Resolution {});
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
    // A sheet 2480 pixels wide with margins of 50 on both sides leaves 2380.
    layout.width = static_cast<int>(layout.header.cupsWidth) - layout.left - margin_pixels(size.right, resolution.x);
    layout.height = static_cast<int>(layout.header.cupsHeight) - layout.top - margin_pixels(size.bottom, resolution.y);
    // Wide margins can use up a small sheet; send_raster sizes its column table by this width.
    if (layout.width < 1 || layout.height < 1)
        return std::nullopt;
    return layout;
}
