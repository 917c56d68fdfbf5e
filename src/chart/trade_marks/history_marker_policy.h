// How a closed trade is marked on its chart: a risk/reward ladder from its entry bar for a trade
// that had a stop, else an entry and a close marker joined by a dashed link.
#pragma once

#include "base/core/time_units.h"
#include "base/theming/theme_mode.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace morvane {

struct HistoryTradePoint {
    EpochSeconds time = 0;
    double value = 0.0;
    bool operator==(const HistoryTradePoint&) const = default;
};

// One closed trade as the trade history hands it over. Empty texts take their defaults.
struct HistoryTradeOverlayPayload {
    QString kind; // "rr" or "no_sl"; anything else draws nothing
    EpochSeconds open_time = 0;
    EpochSeconds close_time = 0;
    double entry = 0.0;
    double exit = 0.0;
    QString result_color;
    QString neutral_color;
    QString entry_marker_text;
    QString close_marker_text;
    double stop = 0.0;
    QString side;
    int candles = 0;           // 0: 3 bars
    int tp_levels_visible = 0; // 0: 1 level; at most 3
    QString rr_line_color;
    QString entry_color;
    bool highlighted = false;
    QList<HistoryTradePoint> sl_points; // after the first value
    QList<HistoryTradePoint> tp_points;
    // Which trade it is, for the host; the chart draws without them.
    QString uid;
    std::int64_t trade_id = 0;
    QString symbol;
    QString link_color; // the neutral colour
};

// In plot units: x on the bar axis, y in prices.
struct MarkerLine {
    QPointF from;
    QPointF to;
    QColor color;
    QList<qreal> dash; // empty: the standard dashes
};
struct MarkerText {
    QPointF at;
    QString text;
    QColor color;
    bool centred = true; // else its left edge and middle sit at the point
};
struct MarkerDots {
    QList<QPointF> points;
    double size = 4.0;
    QColor color;
};
struct MarkerPlan {
    std::vector<MarkerLine> lines;
    std::vector<MarkerText> texts;
    std::vector<MarkerDots> dots;
};

struct MarkerFrame {
    std::function<double(EpochSeconds)> x_for_time; // not clamped
    double bar_step = 1.0;
    // The screen height of a point as the chart shows it now, for stacking labels.
    std::function<std::optional<double>(QPointF plot_point)> scene_y;
    ThemeMode theme = ThemeMode::Dark;
};

MarkerPlan plan_history_marker(const HistoryTradeOverlayPayload& trade, const MarkerFrame& frame);

} // namespace morvane
