/*
 * Reads session hours and inks from JSON, leaving the checking of clock times to the code that
 * uses them.
 */
#include "chart/overlays/sessions_config.h"

#include "base/core/json.h"
#include "base/theming/color.h"

namespace morvane {

SessionTimes SessionTimes::from_json(const Json& times) {
    const auto hours = [&](std::string_view start, std::string_view end) {
        return SessionHours{as_text(field(times, start)), as_text(field(times, end))};
    };
    return {hours("AsiaStart", "AsiaEnd"), hours("LondonStart", "LondonEnd"),
            hours("NyStart", "NyEnd")};
}

SessionColors SessionColors::from_json(const Json& colors) {
    const auto ink = [&](std::string_view key) {
        const Json& entry = field(colors, key);
        // Colour and opacity are read independently, so one can be set while the other stays open
        // for a default.
        return SessionInk{parse_color(as_text(field(entry, "color"))),
                          as_number(field(entry, "opacity"))};
    };
    // Filled by position, so this order must match that of the members.
    return {ink("asia"),    ink("london"),   ink("ny"),
            ink("day_sep"), ink("week_sep"), ink("month_sep")};
}

} // namespace morvane
