/*
 * Keeps the last price's line and badge, and the ask line, in step with the chart. For the last
 * price, the canvas signals, a one-second timer and both setters lead to `_update`, which rebuilds
 * line, badge and countdown from the canvas and the stored override instead of patching single
 * values. The ask line has no such cycle: its owner pushes each price and colour straight into the
 * line item.
 */
#include "chart/overlays/ui/price_lines.h"

#include "base/theming/color.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/overlays/ui/axis_badges.h"
#include "chart/overlays/ui/passive_line.h"
#include "data/market/price.h"

#include <utility>

namespace morvane {
namespace {

constexpr double LAST_PRICE_Z = 206.0;
// Just below LAST_PRICE_Z, so that the last price's line is painted over the ask's where the two
// meet.
constexpr double ASK_PRICE_Z = 205.8;
// The last price is only ever read on the axis, so an alert's badge there (whose price its pill
// also shows) must not hide it.
constexpr double LAST_PRICE_BADGE_Z = 221.0;
constexpr double LINE_WIDTH = 0.8;
constexpr QColor DEFAULT_ASK_LINE_COLOR(0xa8, 0x55, 0xf7);

} // namespace

LastPriceLine::LastPriceLine(ChartCanvas& canvas, const Clock& clock, Scheduler& scheduler)
    : _canvas(canvas),
      _clock(clock),
      _line(new_passive_line(canvas, Qt::Horizontal, LAST_PRICE_Z)),
      _badge(new LastPriceOverlayItem(canvas, OutsidePlot::Pin)),
      _countdown_timer(scheduler) {
    _badge->setZValue(LAST_PRICE_BADGE_Z);
    // The time is stamped before `_update`, which reads it for the countdown. Candles from any
    // other source clear it, so the countdown is not told of a live update that belongs to earlier
    // candles.
    connect(&canvas, &ChartCanvas::candles_changed, this, [this](CandleSource source) {
        _last_live_update =
            source == CandleSource::Live ? std::optional(_clock.now()) : std::nullopt;
        _update();
    });
    connect(&canvas, &ChartCanvas::context_set, this, &LastPriceLine::_update);
    connect(&canvas, &ChartCanvas::price_format_changed, this, &LastPriceLine::_update);
    connect(&canvas, &ChartCanvas::appearance_changed, this, &LastPriceLine::_update);
    // The countdown depends on the clock, so it has to be refreshed even when no signal arrives.
    _countdown_timer.start_repeating(1s, [this] { _update(); });
}

void LastPriceLine::set_countdown_text(const QString& text) {
    // The exchange stores the new text and hands back the old one, so equal texts cause no update.
    // Blanks alone trim to an empty text and bring the line's own countdown back.
    if (std::exchange(_external_countdown, text.trimmed()) != text.trimmed())
        _update();
}

void LastPriceLine::set_override(const std::optional<LastPriceOverride>& outside) {
    // An unusable price is turned into no override before the comparison, so going from none to an
    // unusable one changes nothing.
    const auto usable = outside && is_price(outside->price) ? outside : std::nullopt;
    if (std::exchange(_override, usable) != usable)
        _update();
}

void LastPriceLine::_update() {
    const CandleSpan candles = _canvas.candles();
    _line->setVisible(!candles.empty());
    if (candles.empty()) {
        _badge->set_state(std::nullopt);
    } else {
        const ChartAppearance& appearance = _canvas.appearance();
        const LastPriceState state = last_price_line_state_plan(candles.back(), _override,
                                                                appearance, _canvas.price_format());
        _line->set_pen(QPen(state.color, LINE_WIDTH, Qt::DotLine));
        _line->set_value(state.price);
        _badge->set_state(PriceBadge{state.price, state.price_text, _countdown_text(), state.color,
                                     appearance.last_price_text_color()});
    }
    // Runs in both branches and after the badge has its new state, so that the axis is also told
    // when the badge has been emptied.
    _canvas.set_price_badge_needs(_badge->minimum_axis_width());
}

QString LastPriceLine::_countdown_text() const {
    if (!_external_countdown.isEmpty())
        return _external_countdown;
    // `back()` needs a stored bar; the only caller comes here only when the canvas has candles.
    return last_price_countdown_text_plan({.now = _clock.now(),
                                           .bar_time = _canvas.series().stored().back().time,
                                           .timeframe_seconds = _canvas.timeframe_seconds(),
                                           .last_live_update = _last_live_update});
}

AskPriceLine::AskPriceLine(ChartCanvas& canvas)
    : _line(new_passive_line(canvas, Qt::Horizontal, ASK_PRICE_Z)) {
    _set_color(DEFAULT_ASK_LINE_COLOR);
}

void AskPriceLine::set_state(double price, const QString& color) {
    // An empty colour leaves the pen alone, so `clear()` hides the line but keeps its colour for
    // the next price.
    if (!color.trimmed().isEmpty())
        _set_color(parse_color(color, DEFAULT_ASK_LINE_COLOR));
    _line->set_value(price);
    _line->setVisible(is_price(price));
}

void AskPriceLine::_set_color(const QColor& color) {
    _line->set_pen(QPen(color, LINE_WIDTH, Qt::DashLine));
}

} // namespace morvane
