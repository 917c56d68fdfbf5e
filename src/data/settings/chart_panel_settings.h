// How every chart looks: its colours and type in each theme, and what the themes share.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"
#include "base/theming/theme_mode.h"
#include "data/settings/setting_keys.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace morvane {

class StateRepository;

inline const QStringList CHART_TYPES = {"Hollow Candle", "Candlestick", "Line"};
inline constexpr char DEFAULT_CHART_TYPE[] = "Candlestick";

namespace setting {

inline constexpr Whole GRID_LINE_WIDTH{"gridLineWidth", 1, 1, 6};
inline constexpr Whole PANEL_DEFAULT_ZOOM{"defaultZoom", 200, 2, 200};

} // namespace setting

// Colours are kept as they were written. The defaults here are those of the light theme.
struct ChartThemeSettings {
    QString chart_type = DEFAULT_CHART_TYPE;
    QString up_color = "#26a69a";
    QString down_color = "#ef5350";
    QString price_time_text_color = "#111827";
    QString background_color = "#ffffff";
    QString grid_color = "rgba(0,0,0,0.06)";
    int grid_line_width = setting::GRID_LINE_WIDTH.default_value;
    QString last_price_box_text_color = "#ffffff";

    bool operator==(const ChartThemeSettings&) const = default;
};

ChartThemeSettings built_in_chart_theme(ThemeMode mode);

struct ChartSharedSettings {
    // Only carried along: a chart is framed by the general settings.
    int default_zoom = setting::PANEL_DEFAULT_ZOOM.default_value;
    bool show_price_time_bar = true;
    bool tools_open = true;
    bool show_grid = true;

    bool operator==(const ChartSharedSettings&) const = default;
};

struct ChartPanelSettings {
    ChartThemeSettings light = built_in_chart_theme(ThemeMode::Light);
    ChartThemeSettings dark = built_in_chart_theme(ThemeMode::Dark);
    ChartSharedSettings shared;

    const ChartThemeSettings& theme(ThemeMode mode) const {
        return mode == ThemeMode::Light ? light : dark;
    }
    Json to_json() const;

    bool operator==(const ChartPanelSettings&) const = default;
};

// Completes a record of any shape. What either theme lacks is taken from the light one's defaults.
ChartPanelSettings normalize_settings(const Json& record);
// Lays the keys of the three sections of `overrides` over those of `base`.
Json merge_settings(Json base, const Json& overrides);

// From the defaults file in the data folder; the built-in ones when that cannot be read.
ChartPanelSettings load_defaults();
// The user's edits over the defaults.
ChartPanelSettings load_chart_panel_settings(StateRepository& state,
                                             const ChartPanelSettings& defaults);
// Has the record written on the store's thread, so that the caller never waits for another writer;
// reads answer it at once. `saved` is told how the write went, on any thread
// (`StateRepository::queue_states`).
void save_chart_panel_settings(StateRepository& state, const ChartPanelSettings& settings,
                               std::function<void(const Result<>&)> saved);

// The entry of CHART_TYPES that begins with the text's first word, else the default.
QString chart_type_label(const QString& text);

} // namespace morvane
