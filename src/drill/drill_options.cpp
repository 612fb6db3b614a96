/*
 * Turns the drill's options, given as names with optional values, into settings, and copies
 * accepted settings into the drill's state. A link's query is first cut into such pairs, and names
 * that are not the drill's are dropped there; the common reader itself refuses an unknown name.
 * Reading stops at the first refusal, which leaves default settings beside the complaint.
 */
#include "drill/drill_options.h"

#include "drill/drill_state.h"
#include "platform/printable_text.h"

#include <array>
#include <vector>

namespace {

constexpr std::array<std::string_view, 3> option_names { "vernier", "zero-error", "explain" };

std::string quoted(std::string_view text)
{
    return "'" + printable_text(text) + "'";
}

} // namespace

bool is_drill_option(std::string_view name)
{
    for (const std::string_view known : option_names) {
        if (name == known) {
            return true;
        }
    }
    return false;
}

DrillOptionsReading read_drill_options(std::span<const GivenOption> given)
{
    DrillOptionsReading reading;
    reading.given = !given.empty();
    std::array<bool, option_names.size()> seen {};
    const auto refuse = [&](const GivenOption& option, const std::string& why) {
        // Settings read before the refused option go back to their defaults, so a refusal leaves
        // none of them half applied, while `given` stays true.
        reading.options = {};
        reading.complaint = quoted(option.as_written) + ": " + why;
        reading.refused = option.as_written;
        return reading;
    };
    for (const GivenOption& option : given) {
        std::size_t index = 0;
        while (index < option_names.size() && option_names[index] != option.name) {
            ++index;
        }
        if (index == option_names.size()) {
            return refuse(option, "not an option of the drill");
        }
        // A repeat is refused even when it agrees with the first, as in vernier=20 twice.
        if (seen[index]) {
            return refuse(option, std::string(option.name) + " is given twice");
        }
        seen[index] = true;
        if (option.name == "vernier") {
            // A bare vernier counts as an empty value, which matches no number and is refused with
            // the same sentence.
            const std::string_view value = option.value.value_or(std::string_view {});
            if (value == "10" || value == "20" || value == "50") {
                reading.options.vernier_divisions = value == "10" ? 10 : value == "20" ? 20 : 50;
            } else {
                return refuse(option, "the vernier has 10, 20 or 50 divisions");
            }
        } else if (option.value) {
            return refuse(option, std::string(option.name) + " takes no value");
        } else if (option.name == "zero-error") {
            reading.options.zero_error = true;
        } else {
            // Just explain is left here; a name added to option_names needs its own branch above,
            // or it would switch this on.
            reading.options.explain = true;
        }
    }
    return reading;
}

DrillOptionsReading read_link_options(std::string_view query)
{
    if (query.starts_with("?")) {
        query.remove_prefix(1);
    }
    std::vector<GivenOption> given;
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view part = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view {} : query.substr(end + 1);
        if (part.empty()) {
            continue;
        }
        const std::size_t equals = part.find('=');
        const std::string_view name = part.substr(0, equals);
        if (!is_drill_option(name)) {
            continue;
        }
        if (equals == std::string_view::npos) {
            // Without an equals sign the option has no value, whereas "explain=" has an empty one
            // and is refused.
            given.push_back({ part, std::nullopt, part });
        } else {
            given.push_back({ name, part.substr(equals + 1), part });
        }
    }
    return read_drill_options(given);
}

void apply_drill_options(DrillState& drill, const DrillOptions& options)
{
    // The whole caliper is replaced, a zero error already drawn included.
    drill.caliper = caliper_of_divisions(options.vernier_divisions);
    drill.zero_error = options.zero_error;
    drill.explain = options.explain;
}
