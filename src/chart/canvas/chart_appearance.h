// How a chart looks: its two palettes, and the panel settings that override parts of them.
#pragma once

#include "base/core/json_fwd.h"
#include "base/theming/theme_mode.h"

#include <QColor>
#include <QPen>
#include <optional>

namespace morvane {

struct ChartPalette {
    QColor background;
    QColor grid;
    QColor text;
    QColor bull;
    QColor bear;
    QColor line;
    QColor accent;
    QColor selection;
    QColor neutral;
};

const ChartPalette& chart_palette(ThemeMode theme);

enum class ChartType { Candlestick, Hollow, Line };

// Any text that holds "line" or else "hollow" names that type.
ChartType chart_type_value(const QString& text);

// The settings of one panel. A colour that is not set follows the palette.
struct PanelAppearance {
    std::optional<QColor> background_color;
    std::optional<QColor> price_time_text_color;
    std::optional<QColor> up_color;
    std::optional<QColor> down_color;
    std::optional<QColor> last_price_text_color;
    std::optional<QColor> grid_color;
    bool show_grid = true;
    double grid_line_width = 1.0;
    ChartType chart_type = ChartType::Candlestick;
    bool tools_open = true;
    // Not set leaves the price axis as it is.
    std::optional<bool> show_price_scale;

    // A value that is missing, null, empty or unreadable counts as not set.
    static PanelAppearance from_json(const Json& settings);

    bool operator==(const PanelAppearance&) const = default;
};

struct ChartAppearance {
    ThemeMode theme = ThemeMode::Dark;
    PanelAppearance panel;

    const ChartPalette& palette() const { return chart_palette(theme); }

    QColor background_color() const;
    QColor price_text_color() const;
    QColor up_color() const;
    QColor down_color() const;
    QColor last_price_text_color() const;
    // Dotted and translucent, yet never so faint that it cannot be seen.
    QPen grid_pen() const;

    bool operator==(const ChartAppearance&) const = default;
};

} // namespace morvane
