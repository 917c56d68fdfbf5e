#include "app/panel/live_feed_status.h"

#include "app/panel/candle_countdown.h"
#include "base/core/numbers.h"
#include "base/core/text.h"

#include <cmath>

namespace morvane {
namespace {

constexpr int MAX_PRICE_DECIMALS = 8;

BadgePart pair_part(const PairKey& pair) {
    return {(pair.symbol + ' ' + pair.timeframe).trimmed()};
}

BadgePart price_part(const QString& letter, double price) {
    const QString number = std::isfinite(price) ? trimmed_text(price, MAX_PRICE_DECIMALS) : "--";
    return {letter + ' ' + number, true};
}

std::pair<BadgeKind, QString> describe(LiveLineState state) {
    if (state == LiveLineState::Green)
        return {BadgeKind::Live, "live line"};
    if (state == LiveLineState::Yellow)
        return {BadgeKind::Warning, "live line idle"};
    return {BadgeKind::Error, "live line disconnected"};
}

} // namespace

void LiveFeedStatus::reset(const PairKey& pair, bool accept_live, const QString& message) {
    _last_bar.clear();
    _accepting = accept_live;
    _countdown.clear();
    const QString text = text_or(message.simplified(), "waiting for live OHLCV...");
    _show({BadgeKind::Idle, {pair_part(pair), {text}}, LiveLineState::Red});
}

void LiveFeedStatus::show_bar(const PairKey& pair, const CandlePayload& bar) {
    if (!_accepting)
        return;
    _last_bar = {pair_part(pair), price_part("O", bar.open), price_part("H", bar.high),
                 price_part("L", bar.low), price_part("C", bar.close)};
    set_line_state(pair, LiveLineState::Green);
}

void LiveFeedStatus::set_line_state(const PairKey& pair, LiveLineState state) {
    if (state == LiveLineState::Red)
        _countdown.clear();
    const auto [kind, message] = describe(state);
    const std::vector<BadgePart> without_bar{pair_part(pair), {message}};
    _show({kind, _last_bar.empty() ? without_bar : _last_bar, state});
}

void LiveFeedStatus::set_error(const PairKey& pair, const QString& message) {
    _accepting = false;
    _countdown.clear();
    const QString text = text_or(message.simplified(), "error");
    _show({BadgeKind::Error, {pair_part(pair), {text}}, LiveLineState::Red});
}

BadgeContent LiveFeedStatus::brief_content() const {
    if (_content.parts.empty())
        return _content;
    const BadgePart& last = _content.parts.back();
    return {_content.kind,
            {last.is_price ? BadgePart{describe(*_content.dot).second} : last},
            _content.dot};
}

void LiveFeedStatus::_show(BadgeContent content) {
    if (content == _content)
        return;
    _content = std::move(content);
    Q_EMIT changed();
}

} // namespace morvane
