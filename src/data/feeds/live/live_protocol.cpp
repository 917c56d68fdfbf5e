/*
 * Builds the request that opens a symbol's live socket, and sorts the messages that come back by
 * their "type" field. Broken JSON and unreadable bars are failures, while an unknown type gives an
 * empty LiveMessage.
 */
#include "data/feeds/live/live_protocol.h"

#include "base/core/json.h"
#include "base/net/url.h"
#include "data/feeds/proxy_access.h"
#include "data/feeds/proxy_bars.h"
#include "data/market/bar_json.h"
#include "data/market/symbol.h"

namespace morvane {
namespace {

constexpr auto LIVE_PATH = "/ws/proxy/live/";

Result<LiveMessage> read_minutes(const Json& message) {
    Result<Bars> minutes = read_proxy_bars(field(message, "bars"), SECONDS_PER_MINUTE);
    if (!minutes)
        return fail(minutes.error());
    if (!minutes->empty()) {
        // The quote and its time stand beside the bars in the message, not inside them, so they
        // are put on the last bar alone. A missing bid or ask becomes 0.0.
        CandlePayload& newest = minutes->back();
        newest.bid = first_number(message, {"bid"}).value_or(0.0);
        newest.ask = first_number(message, {"ask"}).value_or(0.0);
        newest.time_msc = coerce_epoch_milliseconds(field(message, "time_msc"));
        newest.utc_time_msc = newest.time_msc;
    }
    return LiveMessage{.minutes = std::move(*minutes), .symbol = as_text(field(message, "symbol"))};
}

ProviderState read_provider_state(const Json& message) {
    return {
        .online = is_truthy(field(message, "online")),
        .preload_started_at = coerce_epoch_milliseconds(field(message, "preload_started_at")),
        .preload_finished_at = coerce_epoch_milliseconds(field(message, "preload_finished_at")),
    };
}

} // namespace

WebSocketRequest live_request(const ProxyAccess& access, const QString& symbol,
                              EpochSeconds resume_from) {
    // One-minute bars are requested whatever the charts show, since the other timeframes are built
    // from them on this side.
    QueryItems items{{"symbol", display_symbol_from_full(symbol)}, {"timeframe", "M1"}};
    if (resume_from > 0)
        items.append({"from_broker_open_ts", QString::number(resume_from)});
    return {.url = websocket_url(access.proxy_url(LIVE_PATH, items)), .headers = access.headers()};
}

Result<LiveMessage> read_live_message(const QByteArray& utf8) {
    const Result<Json> message = parse_json(utf8);
    if (!message)
        return fail(message.error());
    const QString type = as_text(field(*message, "type"));
    // Each message fills either the minutes or the provider state, not both.
    if (type == u"bars")
        return read_minutes(*message);
    if (type == u"provider_state")
        return LiveMessage{.provider_state = read_provider_state(*message)};
    return LiveMessage{};
}

} // namespace morvane
