#include "data/settings/chart_panel_settings.h"

#include "base/core/json.h"
#include "base/core/json_records.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/platform/data_folder.h"
#include "data/storage/state_repository.h"

#include <utility>

namespace morvane {
namespace {

constexpr char STATE_KEY[] = "chart_panel_settings";
constexpr char DEFAULT_FILE[] = "default-chart-panel/default.json";

QString text_of(const Json& section, const char* key, const QString& fallback) {
    const Json& value = field(section, key);
    return is_truthy(value) ? text_or(as_text(value), fallback) : fallback;
}

QString non_blank_text_of(const Json& section, const char* key, const QString& fallback) {
    const QString text = text_of(section, key, fallback);
    return text.trimmed().isEmpty() ? fallback : text;
}

int whole_number_of(const Json& section, const setting::Whole& setting) {
    const Json& value = field(section, setting.key);
    const std::int64_t number =
        (value.is_string() ? parse_integer(as_text(value)) : as_integer(value)).value_or(0);
    return number == 0 ? setting.default_value : setting.clamped(saturate_to_int(number));
}

QString grid_color_for(const QString& background) {
    const bool white = QStringList{"#ffffff", "white"}.contains(trimmed_lower(background));
    return built_in_chart_theme(white ? ThemeMode::Light : ThemeMode::Dark).grid_color;
}

ChartThemeSettings theme_from_json(const Json& section) {
    ChartThemeSettings theme;
    theme.chart_type = text_of(section, "chartType", theme.chart_type);
    theme.up_color = text_of(section, "upColor", theme.up_color);
    theme.down_color = text_of(section, "downColor", theme.down_color);
    theme.price_time_text_color =
        text_of(section, "priceTimeTextColor", theme.price_time_text_color);
    theme.background_color = text_of(section, "backgroundColor", theme.background_color);
    theme.grid_color =
        non_blank_text_of(section, "gridColor", grid_color_for(theme.background_color));
    theme.grid_line_width = whole_number_of(section, setting::GRID_LINE_WIDTH);
    theme.last_price_box_text_color =
        non_blank_text_of(section, "lastPriceBoxTextColor", theme.last_price_box_text_color);
    return theme;
}

Json theme_to_json(const ChartThemeSettings& theme) {
    return {{"chartType", theme.chart_type},
            {"upColor", theme.up_color},
            {"downColor", theme.down_color},
            {"priceTimeTextColor", theme.price_time_text_color},
            {"backgroundColor", theme.background_color},
            {"gridColor", theme.grid_color},
            {setting::GRID_LINE_WIDTH.key, theme.grid_line_width},
            {"lastPriceBoxTextColor", theme.last_price_box_text_color}};
}

} // namespace

ChartThemeSettings built_in_chart_theme(ThemeMode mode) {
    if (mode == ThemeMode::Light)
        return {};
    return {.price_time_text_color = "#FFD54A",
            .background_color = "#0b0f14",
            .grid_color = "rgba(255,255,255,0.06)"};
}

Json ChartPanelSettings::to_json() const {
    const Json shared_section{{setting::PANEL_DEFAULT_ZOOM.key, shared.default_zoom},
                              {"showPriceTimeBar", shared.show_price_time_bar},
                              {"toolsOpen", shared.tools_open},
                              {"showGrid", shared.show_grid}};
    return {
        {"light", theme_to_json(light)}, {"dark", theme_to_json(dark)}, {"shared", shared_section}};
}

ChartPanelSettings normalize_settings(const Json& record) {
    const Json& shared = field(record, "shared");
    return {.light = theme_from_json(field(record, "light")),
            .dark = theme_from_json(field(record, "dark")),
            .shared = {.default_zoom = whole_number_of(shared, setting::PANEL_DEFAULT_ZOOM),
                       .show_price_time_bar = flag_or_true(shared, "showPriceTimeBar"),
                       .tools_open = flag_or_true(shared, "toolsOpen"),
                       .show_grid = flag_or_true(shared, "showGrid")}};
}

Json merge_settings(Json base, const Json& overrides) {
    if (!base.is_object())
        base = Json::object();
    for (const char* name : {"light", "dark", "shared"}) {
        Json& section = base[name];
        if (!section.is_object())
            section = Json::object();
        if (const Json& edits = field(overrides, name); edits.is_object())
            section.update(edits);
    }
    return base;
}

ChartPanelSettings load_defaults() {
    const Result<QByteArray> content = read_file(data_path(DEFAULT_FILE));
    if (!content)
        return {};
    const Result<Json> record = parse_json(content->isEmpty() ? "{}" : *content);
    return record ? normalize_settings(*record) : ChartPanelSettings{};
}

ChartPanelSettings load_chart_panel_settings(StateRepository& state,
                                             const ChartPanelSettings& defaults) {
    const Json stored = parse_json_text(state.get_state(STATE_KEY).value_or("")).value_or(Json());
    return normalize_settings(merge_settings(defaults.to_json(), stored));
}

void save_chart_panel_settings(StateRepository& state, const ChartPanelSettings& settings,
                               std::function<void(const Result<>&)> saved) {
    state.queue_states({{STATE_KEY, json_text(settings.to_json())}}, std::move(saved));
}

QString chart_type_label(const QString& text) {
    const QString first_word = text.simplified().section(' ', 0, 0);
    for (const QString& label : CHART_TYPES) {
        if (!first_word.isEmpty() && label.startsWith(first_word, Qt::CaseInsensitive))
            return label;
    }
    return DEFAULT_CHART_TYPE;
}

} // namespace morvane
