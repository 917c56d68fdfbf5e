/*
 * Turns a panel's JSON settings and the theme into the colours and the grid pen that a chart
 * paints with. from_json leaves a colour empty where none is set, and the ChartAppearance getters
 * fill the gap from the palette at each call. A theme change thus moves the unset colours and
 * leaves the chosen ones alone. Limits on the grid's width and opacity are applied in grid_pen, so
 * the parsed panel still holds the number as it was given.
 */
#include "chart/canvas/chart_appearance.h"

#include "base/core/json.h"
#include "base/theming/color.h"

#include <algorithm>

namespace morvane {
namespace {

constexpr double THINNEST_GRID_PX = 0.5;
constexpr double THICKEST_GRID_PX = 2.0;

// Both are alpha values from 0 to 255: the one that replaces full opacity, and the floor for a
// colour that is already translucent.
struct GridAlpha {
    int for_opaque_color;
    int faintest;
};
constexpr GridAlpha DARK_GRID_ALPHA{88, 52};
constexpr GridAlpha LIGHT_GRID_ALPHA{84, 46};

// Null and empty text take the fallback, so a blank entry does not switch off something that is on
// by default.
bool switch_setting(const Json& value, bool fallback) {
    return value.is_null() || value == "" ? fallback : is_truthy(value);
}

} // namespace

// Both palettes are built at the first call and live until the program ends, so the returned
// reference stays valid.
const ChartPalette& chart_palette(ThemeMode theme) {
    static const ChartPalette dark{
        .background = QColor("#101316"),
        .grid = QColor("#2a333d"),
        .text = QColor("#d9dde3"),
        .bull = QColor("#22c55e"),
        .bear = QColor("#ef4444"),
        .line = QColor("#7f8fa4"),
        .accent = QColor("#d4af37"),
        .selection = QColor("#38bdf8"),
        .neutral = QColor("#9ca3af"),
    };
    static const ChartPalette light{
        .background = QColor("#f7f8fb"),
        .grid = QColor("#d8dee8"),
        .text = QColor("#1f2937"),
        .bull = QColor("#16a34a"),
        .bear = QColor("#dc2626"),
        .line = QColor("#667085"),
        .accent = QColor("#7c6f00"),
        .selection = QColor("#2563eb"),
        .neutral = QColor("#6b7280"),
    };
    return theme == ThemeMode::Light ? light : dark;
}

ChartType chart_type_value(const QString& text) {
    // Tested before "hollow", so "Hollow line" gives Line. Text with neither word, empty text
    // included, gives Candlestick.
    if (text.contains("line", Qt::CaseInsensitive))
        return ChartType::Line;
    return text.contains("hollow", Qt::CaseInsensitive) ? ChartType::Hollow
                                                        : ChartType::Candlestick;
}

PanelAppearance PanelAppearance::from_json(const Json& settings) {
    const auto color = [&](std::string_view key) {
        return parse_color(as_text(field(settings, key)));
    };
    PanelAppearance panel;
    panel.background_color = color("backgroundColor");
    panel.price_time_text_color = color("priceTimeTextColor");
    panel.up_color = color("upColor");
    panel.down_color = color("downColor");
    panel.last_price_text_color = color("lastPriceBoxTextColor");
    panel.grid_color = color("gridColor");
    panel.show_grid = switch_setting(field(settings, "showGrid"), true);
    panel.grid_line_width = as_number(field(settings, "gridLineWidth")).value_or(1.0);
    panel.chart_type = chart_type_value(as_text(field(settings, "chartType")));
    panel.tools_open = switch_setting(field(settings, "toolsOpen"), true);
    if (settings.contains("showPriceTimeBar"))
        panel.show_price_scale = is_truthy(field(settings, "showPriceTimeBar"));
    return panel;
}

QColor ChartAppearance::background_color() const {
    return panel.background_color.value_or(palette().background);
}

QColor ChartAppearance::price_text_color() const {
    return panel.price_time_text_color.value_or(palette().text);
}

QColor ChartAppearance::up_color() const {
    return panel.up_color.value_or(palette().bull);
}

QColor ChartAppearance::down_color() const {
    return panel.down_color.value_or(palette().bear);
}

QColor ChartAppearance::last_price_text_color() const {
    // White in both themes, as this text has no colour in the palette.
    return panel.last_price_text_color.value_or(Qt::white);
}

QPen ChartAppearance::grid_pen() const {
    const GridAlpha& alpha = theme == ThemeMode::Light ? LIGHT_GRID_ALPHA : DARK_GRID_ALPHA;
    QColor color = panel.grid_color.value_or(palette().grid);
    // In the dark theme alpha 255 becomes 88, 20 is raised to 52 and 120 stays 120. The palettes'
    // own grid colours are opaque, so they take the first branch.
    color.setAlpha(color.alpha() == 255 ? alpha.for_opaque_color
                                        : std::max(color.alpha(), alpha.faintest));
    QPen pen(color, std::clamp(panel.grid_line_width, THINNEST_GRID_PX, THICKEST_GRID_PX));
    // Qt measures the pattern in pen widths, so it scales with the line: the 3.5 stands for 3.5 px
    // at width 1 and 7 px at width 2.
    pen.setDashPattern({1.0, 3.5});
    return pen;
}

} // namespace morvane
