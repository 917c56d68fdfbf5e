// The gateway's scripts for the trading tests: its own clock, repeated and reordered events, the
// whole book on demand, and quotes that close positions at their levels.
#include "standin/gateway_service.h"
#include "standin/trade_desk.h"

#include <QDateTime>
#include <QWebSocket>
#include <algorithm>

namespace morvane::standin {

// With a skew set, the message carries the current time plus the skew, so a negative skew dates it
// in the past. Without one, or for a message that is no object, it passes through unchanged.
Json GatewayService::_stamped(Json message) const {
    if (_stamp_skew && message.is_object())
        message["updated_at_ms"] = QDateTime::currentMSecsSinceEpoch() + _stamp_skew->count();
    return message;
}

// Decides both which commands get a fingerprint and which replies are kept for a repeated id.
bool GatewayService::_changes_book(const QString& cmd) {
    static const QStringList changing{"order.create",   "position.create.magic", "position.modify",
                                      "position.close", "order.modify",          "order.cancel"};
    return changing.contains(cmd);
}

// The command's id is left out on purpose: the same order sent twice under two ids yields the same
// text, so the counts by fingerprint reveal it. Commands that do not change the book yield an
// empty string, which the caller does not count.
QString GatewayService::_fingerprint(const Json& command) {
    const QString cmd = first_text(command, {"cmd"});
    if (!_changes_book(cmd))
        return {};
    QStringList parts{cmd};
    for (const char* key : {"symbol", "order_type", "side", "volume", "price", "sl", "tp",
                            "position", "order", "client_tag", "comment"})
        parts << as_text(field(command, key));
    return parts.join('|');
}

void GatewayService::_broadcast_account_state(const QString& command_id) {
    const Json account = _desk.answer("account.info", Json::object()).value_or(Json::object());
    broadcast({{"type", "account.state"},
               {"state", field(account, "account")},
               {"command_id", command_id}});
}

void GatewayService::_broadcast_positions_snapshot(const QString& command_id) {
    const Json listed = _desk.answer("positions.list", Json::object()).value_or(Json::object());
    broadcast({{"type", "positions.snapshot"},
               {"reason", "positions.closed"},
               {"source", "position.closed"},
               {"positions_scope", "account"},
               {"trading_account", TradeDesk::ACCOUNT_NUMBER},
               {"positions", field(listed, "positions")},
               {"command_id", command_id}});
}

// Aborts without a closing handshake. The command sockets are left alone.
void GatewayService::drop_streams() {
    for (auto& [stream, symbol] : _streams)
        if (stream)
            stream->abort();
}

// Releasing sends the held messages newest first, each with its repeats: A then B, with one
// repeat, arrive as B, B, A, A. They go to the streams known at release, not those known when the
// event occurred.
void GatewayService::hold_events(bool hold) {
    _holding = hold;
    if (hold)
        return;
    std::vector<Json> held;
    held.swap(_held);
    std::ranges::reverse(held);
    // Sent directly and not through broadcast(), which would stamp them again with the time of
    // release.
    for (const Json& message : held)
        for (int copy = 0; copy <= _event_repeats; ++copy)
            for (auto& [stream, symbol] : _streams)
                _send(stream, message);
}

// Goes out even while events are held and is not repeated. A stream that has not subscribed yet
// gets the book for EURUSD.
void GatewayService::send_book() {
    for (auto& [stream, symbol] : _streams) {
        Json book = _snapshot(symbol.isEmpty() ? QString("EURUSD") : symbol);
        book["positions_authoritative"] = true;
        _send(stream, _stamped(book));
    }
}

void GatewayService::push_quote(const QString& symbol, double bid, double ask) {
    broadcast({{"type", "quote.tick"},
               {"symbol", symbol},
               {"source", "common"},
               {"quote", {{"bid", bid}, {"ask", ask}}},
               {"broker_time_context", {{"valid", true}, {"broker_utc_offset_sec", 7200}}}});
    // The quote goes out first, so a client sees the price before the close it caused. No command
    // caused it, hence the empty command id.
    if (!_desk.close_crossed(symbol, bid, ask).empty())
        _broadcast_changes({});
}

std::vector<std::int64_t> TradeDesk::close_crossed(const QString& symbol, double bid, double ask) {
    std::vector<std::int64_t> closed;
    for (auto row = _positions.begin(); row != _positions.end();) {
        const Json& position = row->second;
        // A type of 0 is a buy, which closes at the bid; a sell closes at the ask.
        const bool buy = !is_truthy(field(position, "type"));
        const double price = buy ? bid : ask;
        const double tp = first_number(position, {"tp"}).value_or(0);
        const double sl = first_number(position, {"sl"}).value_or(0);
        // A level of 0 or a missing one never triggers. A buy with tp 1.1050 closes at a bid of
        // 1.1060; a sell with sl 1.1050 closes at an ask of 1.1060.
        const bool crossed = first_text(position, {"symbol"}) == symbol.trimmed().toUpper() &&
                             price > 0 &&
                             ((tp > 0 && (buy ? price > tp : price < tp)) ||
                              (sl > 0 && (buy ? price < sl : price > sl)));
        if (!crossed) {
            ++row;
            continue;
        }
        // Recorded before the erase, because position refers into the row that is about to go.
        _add_deal(position, /*closes=*/true, first_number(position, {"volume"}).value_or(0), price);
        closed.push_back(row->first);
        row = _positions.erase(row);
    }
    return closed;
}

} // namespace morvane::standin
