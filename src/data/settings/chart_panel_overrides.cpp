#include "data/settings/chart_panel_overrides.h"

#include "base/core/json_records.h"
#include "data/settings/color_text.h"
#include "data/storage/state_repository.h"

#include <utility>

namespace morvane {
namespace {

constexpr char STORE_KEY[] = "chart_panel_overrides";

constexpr std::pair<const char*, QString PanelColors::*> COLOR_KEYS[] = {
    {"backgroundColor", &PanelColors::background},
    {"upColor", &PanelColors::up},
    {"downColor", &PanelColors::down},
};

Json stored_entries(StateRepository& state) {
    return object_or_empty(parse_json_text(state.get_kv(STORE_KEY).value_or("")).value_or(Json()));
}

} // namespace

PanelColors base_panel_colors(const ChartPanelSettings& settings, ThemeMode mode) {
    const ChartThemeSettings& theme = settings.theme(mode);
    const ChartThemeSettings built_in = built_in_chart_theme(mode);
    return {.background = norm_hex(theme.background_color, built_in.background_color),
            .up = norm_hex(theme.up_color, built_in.up_color),
            .down = norm_hex(theme.down_color, built_in.down_color)};
}

ChartPanelOverrides::ChartPanelOverrides(StateRepository& state)
    : _state(state), _entries(stored_entries(state)) {}

Json ChartPanelOverrides::entry(int slot) const {
    return object_or_empty(field(_entries, std::to_string(slot)));
}

PanelColors ChartPanelOverrides::effective_panel_colors(int slot, const PanelColors& base) const {
    const Json own = entry(slot);
    PanelColors colors;
    for (const auto& [key, color] : COLOR_KEYS)
        colors.*color = norm_hex(as_text(field(own, key)), base.*color);
    return colors;
}

void ChartPanelOverrides::set_panel_colors(int slot, const PanelColors& colors,
                                           const PanelColors& base,
                                           std::function<void(const Result<>&)> saved) {
    Json own = entry(slot);
    for (const auto& [key, color] : COLOR_KEYS) {
        const QString chosen = norm_hex(colors.*color, base.*color);
        if (chosen == base.*color)
            own.erase(key);
        else
            own[key] = chosen;
    }
    if (own.empty())
        _entries.erase(std::to_string(slot));
    else
        _entries[std::to_string(slot)] = own;
    _state.queue_kv(STORE_KEY, json_text(_entries), std::move(saved));
}

} // namespace morvane
