#pragma once
// The drill's options, one name each wherever they are given: the desktop's
// command line (--vernier=50, --zero-error, --explain) and the page's link
// (calibro.html?vernier=50&zero-error&explain). Each place splits its own
// syntax into names and values; this one pure function reads them, so that
// an option means the same and is refused the same everywhere.

#include "drill/caliper.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct DrillState;

struct DrillOptions {
    std::int32_t vernier_divisions = 20;
    bool zero_error = false;
    bool explain = false;
};

// One option as given: its name without the place's prefix ("vernier"), its
// value when it had one, and the option as written, for a refusal to quote.
struct GivenOption {
    std::string_view name;
    std::optional<std::string_view> value;
    std::string_view as_written;
};

struct DrillOptionsReading {
    DrillOptions options;
    // Empty when every option was understood; otherwise one sentence that
    // quotes the option refused.
    std::string complaint;
    // The option refused as it was written ("vernier=abc"), for a place that
    // words its own refusal.
    std::string refused;
    // Whether any option was given at all, even the default's own value.
    bool given = false;
};

[[nodiscard]] bool is_drill_option(std::string_view name);
[[nodiscard]] DrillOptionsReading read_drill_options(std::span<const GivenOption> given);
// The options of the page's link, its query ("?vernier=50&zero-error", the
// "?" optional): parts between "&", each a name or name=value, empty parts
// skipped; then read as above. A name that is not the drill's is passed
// over: a learning platform that opens the page adds parameters of its own.
[[nodiscard]] DrillOptionsReading read_link_options(std::string_view query);

// The caliper and the switches the drill runs with.
void apply_drill_options(DrillState& drill, const DrillOptions& options);
