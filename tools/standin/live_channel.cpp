/*
 * Streams minutes to the connected sockets, driven by a timer that compares the market's clock
 * with what each stream was last sent. _accept registers a stream and polls at once, so a new
 * client need not wait for the timer. _poll drops dead streams and passes one reading of the clock
 * to _push, which sends the minutes that are new or changed.
 */
#include "standin/live_channel.h"

#include "base/core/numbers.h"
#include "data/market/bar_json.h"
#include "standin/market/forming_minute.h"
#include "standin/market_paths.h"
#include "standin/server.h"

#include <QWebSocket>
#include <algorithm>

namespace morvane::standin {
namespace {

// Ten looks for each tick of 250 ms, so a tick goes out soon after the clock reaches it.
constexpr Millis POLL_INTERVAL = 25ms;
constexpr std::size_t GREETING_MINUTES = 11;

Json bars_message(const Instrument& instrument, const Bars& minutes, Moment now) {
    Json message{{"type", "bars"}, {"symbol", instrument.symbol}, {"bars", bars_to_rows(minutes)}};
    // Prices are quoted only while the newest minute is still forming. For XAUUSD, 30 points at
    // 100 points per unit are 0.30, so a close of 2650.00 gives an ask of 2650.30. The list must
    // not be empty.
    if (const CandlePayload& newest = minutes.back(); !newest.is_confirmed()) {
        const double spread = instrument.spread_points / instrument.points_per_unit();
        message["bid"] = newest.close;
        message["ask"] = round_to(newest.close + spread, instrument.digits);
        message["time_msc"] = now.utc_ms;
    }
    return message;
}

// Catching up reaches back to the start of last week, so that every bar it begins is whole.
SymbolHistory::Query minutes_since(BrokerSeconds from, Moment now) {
    if (from <= 0)
        return {.limit = GREETING_MINUTES};
    const BrokerSeconds this_week = period_start(now.broker_time(), SECONDS_PER_WEEK);
    return {.from = std::max(from, this_week - SECONDS_PER_WEEK)};
}

} // namespace

LiveChannel::LiveChannel(Server& server, const Market& market)
    : _market(market), _started_at(market.now().utc_ms) {
    // Both callbacks hold this object's address, so it must stay in place while the server can
    // still open sockets.
    server.socket_route(
        LIVE_PATH, Access::Token,
        [this](QWebSocket& socket, const Request& request) { _accept(socket, request); });
    _poll_timer.callOnTimeout([this] { _poll(); });
    _poll_timer.setInterval(POLL_INTERVAL);
}

void LiveChannel::miss_minutes(BrokerSeconds from, BrokerSeconds before) {
    _missed.push_back({from, before});
}

void LiveChannel::broadcast(const QString& text) {
    for (const Stream& stream : _streams) {
        if (stream.socket)
            stream.socket->sendTextMessage(text);
    }
}

void LiveChannel::_accept(QWebSocket& socket, const Request& request) {
    const SymbolHistory* symbol = _market.find(request.parameter("symbol"));
    if (!symbol) {
        // Hanging up would only make the client knock again.
        socket.sendTextMessage(json_text({{"type", "error"}, {"reason", "unknown-symbol"}}));
        return;
    }
    socket.sendTextMessage(json_text({{"type", "provider_state"},
                                      {"online", true},
                                      {"preload_started_at", _started_at},
                                      {"preload_finished_at", _started_at}}));
    const auto from = parse_integer(request.parameter("from_broker_open_ts"));
    _streams.push_back({.socket = &socket, .symbol = symbol, .from = from.value_or(0)});
    _poll_timer.start();
    _poll();
}

void LiveChannel::_poll() {
    // A QPointer turns null when its socket is deleted. Pruning comes before the stall check, so
    // dead streams go during a stall too.
    std::erase_if(_streams, [](const Stream& stream) { return !stream.socket; });
    if (_streams.empty())
        _poll_timer.stop();
    if (_stalled)
        return;
    const Moment now = _market.now();
    for (Stream& stream : _streams)
        _push(stream, now);
}

void LiveChannel::_push(Stream& stream, Moment now) const {
    const std::int64_t tick = now.utc_ms / TICK_INTERVAL_MS;
    // Allows one push per stream and tick. While the clock stands still, nothing more is sent.
    if (std::exchange(stream.last_tick, tick) == tick)
        return;
    Bars minutes = client_bars(*stream.symbol, minutes_since(stream.from, now), now);
    if (minutes.empty())
        return;
    // Advances before the filter, so missed minutes are left behind for good. The newest minute
    // stays in the next query because it may still change.
    stream.from = minutes.back().broker_open_ts;
    std::erase_if(minutes, [&](const CandlePayload& minute) {
        return minute == stream.last_sent || _is_missed(minute);
    });
    if (minutes.empty())
        return;
    stream.last_sent = minutes.back();
    stream.socket->sendTextMessage(
        json_text(bars_message(stream.symbol->instrument(), minutes, now)));
}

bool LiveChannel::_is_missed(const CandlePayload& minute) const {
    return std::ranges::any_of(_missed, [&](const Span& span) {
        return minute.broker_open_ts >= span.from && minute.broker_open_ts < span.before;
    });
}

} // namespace morvane::standin
