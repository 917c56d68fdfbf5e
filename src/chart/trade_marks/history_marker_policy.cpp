/*
 * Plans the lines, texts and dots that show a past trade on the chart, without drawing them. The
 * trade's kind picks one of two layouts: a single link from entry to exit, or a set of horizontal
 * levels with a closing mark and dots for stop and target points. Positions are in plot units,
 * with x taken from the frame's time mapping; screen heights serve only to keep neighbouring
 * labels apart. A trade that lacks what its layout needs gives an empty plan.
 */
#include "chart/trade_marks/history_marker_policy.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace morvane {
namespace {

constexpr double STACK_GAP_PX = 12.0;
const QList<qreal> DASH_DOT = {6, 3, 1, 3};

// Blank text and unknown colour names both make an invalid QColor and so give the fallback.
QColor colour_or(const QString& text, const QColor& fallback) {
    const QColor colour(text.trimmed());
    return colour.isValid() ? colour : fallback;
}

QColor neutral(ThemeMode theme) {
    return QColor(theme == ThemeMode::Light ? "#6b7280" : "#9ca3af");
}

QColor accent(ThemeMode theme) {
    return QColor(theme == ThemeMode::Light ? "#7c6f00" : "#d4af37");
}

QString text_or(const QString& text, const char* fallback) {
    return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

bool finite(double value) {
    return std::isfinite(value);
}

MarkerPlan plan_simple(const HistoryTradeOverlayPayload& trade, const MarkerFrame& frame) {
    MarkerPlan plan;
    const QColor link = colour_or(trade.neutral_color, neutral(frame.theme));
    const QColor result = colour_or(trade.result_color, neutral(frame.theme));
    const QPointF open(frame.x_for_time(trade.open_time), trade.entry);
    const QPointF close(frame.x_for_time(trade.close_time), trade.exit);
    plan.lines.push_back({open, close, link, {}});
    plan.texts.push_back({open, text_or(trade.entry_marker_text, "\u25B2"), link, true});
    plan.texts.push_back({close, text_or(trade.close_marker_text, "\u25BC"), result, true});
    return plan;
}

struct Level {
    QString label;
    double price;
    QColor color;
    int stack = 0;
};

MarkerPlan plan_ladder(const HistoryTradeOverlayPayload& trade, const MarkerFrame& frame) {
    MarkerPlan plan;
    const double risk = std::abs(trade.entry - trade.stop);
    // Without a distance between entry and stop, every target would fall on the entry. The negated
    // test also catches NaN.
    if (!(risk > 0.0) || trade.open_time <= 0)
        return plan;
    const QColor result = colour_or(trade.result_color, neutral(frame.theme));
    const QColor rr = colour_or(trade.rr_line_color, result);
    const QColor entry_colour = colour_or(trade.entry_color, accent(frame.theme));
    // Kept above 0 so that the levels do not shrink to points when the frame gives no bar width.
    const double step = std::max(frame.bar_step, 1e-6);
    const double open_x = frame.x_for_time(trade.open_time);
    // A trade without a candle count is drawn 3 bars wide.
    const double end_x = open_x + (trade.candles > 0 ? trade.candles : 3) * step;
    const bool buy = trade.side.trimmed().toLower() == "buy";

    std::vector<Level> levels = {{"S", trade.stop, rr}, {"E", trade.entry, entry_colour}};
    const int targets = std::clamp(trade.tp_levels_visible, 1, 3);
    // A buy at 100 with its stop at 95 has targets at 105, 110 and 115; any side other than "buy"
    // counts downwards from the entry.
    for (int k = 1; k <= targets; ++k)
        levels.push_back({QString::number(k), trade.entry + (buy ? k : -k) * risk, rr});

    // Labels of levels close on screen are set side by side, as the chart shows them now.
    std::vector<double> ys;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const auto y = frame.scene_y ? frame.scene_y({end_x, levels[i].price}) : std::nullopt;
        // A level without a screen height gets 20 times its index. With no heights at all, the
        // levels thus lie further apart than the gap of 12, and no label is moved.
        ys.push_back(y && finite(*y) ? *y : 20.0 * static_cast<double>(i));
    }
    std::vector<std::size_t> top_down(levels.size());
    std::iota(top_down.begin(), top_down.end(), 0);
    // Indices are sorted instead of the levels, so the order of drawing stays as built. The stable
    // sort keeps levels at equal height in that order too.
    std::ranges::stable_sort(top_down, {}, [&](std::size_t i) { return ys[i]; });
    for (std::size_t n = 1; n < top_down.size(); ++n) {
        const std::size_t previous = top_down[n - 1];
        const std::size_t current = top_down[n];
        // Each label is compared only with the one above it, so closeness chains: heights of 10,
        // 18 and 27 give stacks 0, 1 and 2, though the last is 17 below the first. A gap of 12 or
        // more starts again at 0.
        if (ys[current] - ys[previous] < STACK_GAP_PX)
            levels[current].stack = levels[previous].stack + 1;
    }

    // The sideways step is in plot units: with bars 1 apart, a stack of 2 sets the label 1.4 to
    // the right of the line's end.
    const double offset = std::max(0.7 * step, 0.35);
    for (const Level& level : levels) {
        plan.lines.push_back({{open_x, level.price}, {end_x, level.price}, level.color, DASH_DOT});
        plan.texts.push_back(
            {{end_x + level.stack * offset, level.price}, level.label, level.color, false});
    }

    // A trade without a close time gets its mark at the end of the levels, and an exit of 0 counts
    // as missing and falls back to the entry.
    const double close_x = trade.close_time > 0 ? frame.x_for_time(trade.close_time) : end_x;
    const double close_price = trade.exit != 0.0 ? trade.exit : trade.entry;
    plan.texts.push_back(
        {{close_x, close_price}, text_or(trade.close_marker_text, "\u2022"), result, true});

    for (const QList<HistoryTradePoint>* list : {&trade.sl_points, &trade.tp_points}) {
        MarkerDots dots{{}, trade.highlighted ? 6.0 : 4.0, rr};
        for (const HistoryTradePoint& point : *list) {
            const double x = frame.x_for_time(point.time);
            // Points without a time or with a non-finite position are dropped one by one, and the
            // rest of the list is still shown.
            if (point.time > 0 && finite(x) && finite(point.value))
                dots.points.append({x, point.value});
        }
        // A list with no usable points adds no set of dots to the plan.
        if (!dots.points.isEmpty())
            plan.dots.push_back(dots);
    }
    return plan;
}

} // namespace

MarkerPlan plan_history_marker(const HistoryTradeOverlayPayload& trade, const MarkerFrame& frame) {
    const QString kind = trade.kind.trimmed().toLower();
    // Both layouts call x_for_time without testing it, so it has to be checked before either is
    // chosen; scene_y may be missing and is tested where it is used.
    if (!frame.x_for_time)
        return {};
    // This layout needs both ends of the trade. The other makes its own checks and also accepts a
    // trade without a close time or exit.
    if (kind == "no_sl")
        return trade.open_time > 0 && trade.close_time > 0 && trade.entry > 0.0 && trade.exit > 0.0
                   ? plan_simple(trade, frame)
                   : MarkerPlan{};
    if (kind == "rr")
        return plan_ladder(trade, frame);
    return {};
}

} // namespace morvane
