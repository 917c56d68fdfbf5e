/*
 * Serves a report on request and feeds the control sockets from one timer. A connecting socket
 * joins the listeners and starts the timer, whose polls greet new listeners and send the time
 * whenever the broker's second has changed. The timer stops once no listener is left. The socket
 * handler holds a pointer to the channel, so the channel must outlive the server's routes.
 */
#include "standin/control_channel.h"

#include "base/core/date_text.h"
#include "standin/market_paths.h"
#include "standin/server.h"

#include <QWebSocket>

namespace morvane::standin {
namespace {

// Well below a second, so that a new broker second is told about 25 ms late at most while the
// event loop is free.
constexpr Millis POLL_INTERVAL = 25ms;

Json storage_state() {
    return {{"type", "storage_state"}, {"state", "ready"}, {"detail", "synthetic prices"}};
}

Json catalog_state(const Market& market) {
    return {{"type", "catalog"}, {"revision", "1"}, {"symbol_count", market.symbols().size()}};
}

Json reference_tick(Moment now) {
    return {{"symbol", "EURUSD"},
            {"broker_time_text", utc_text(now.broker_time())},
            {"utc_time", iso_utc_text(now.utc_ms)}};
}

Json storage_time(Moment now) {
    Json message{{"type", "storage_time"},
                 {"broker_time_msc", now.broker_ms()},
                 {"broker_offset_minutes", now.broker_offset_minutes},
                 {"updated_at", iso_utc_text(now.utc_ms)}};
    message.update(reference_tick(now));
    return message;
}

} // namespace

ControlChannel::ControlChannel(Server& server, const Market& market) : _market(market) {
    server.route("GET", REPORT_PATH, Access::Token, [&market](const Request&) {
        return json_response({{"storage_state", storage_state()},
                              {"reference_tick", reference_tick(market.now())},
                              {"catalog", catalog_state(market)}});
    });
    server.socket_route(CONTROL_PATH, Access::Token, [this](QWebSocket& socket, const Request&) {
        _listeners.push_back({&socket});
        _poll_timer.start();
        // Polled at once, so that the greeting does not wait for the first timeout.
        _poll();
    });
    _poll_timer.callOnTimeout([this] { _poll(); });
    _poll_timer.setInterval(POLL_INTERVAL);
}

void ControlChannel::broadcast(const QString& text) {
    for (const Listener& listener : _listeners) {
        if (listener.socket)
            listener.socket->sendTextMessage(text);
    }
}

void ControlChannel::_poll() {
    // Done before the stall check, so closed sockets leave the list and the timer can stop during
    // a stall too. A socket that connects meanwhile is greeted when the stall ends.
    std::erase_if(_listeners, [](const Listener& listener) { return !listener.socket; });
    if (_listeners.empty())
        _poll_timer.stop();
    if (_stalled)
        return;
    const Moment now = _market.now();
    for (Listener& listener : _listeners)
        _tell(listener, now);
}

void ControlChannel::_tell(Listener& listener, Moment now) const {
    if (!listener.last_told) {
        listener.socket->sendTextMessage(json_text(storage_state()));
        listener.socket->sendTextMessage(json_text(catalog_state(_market)));
    }
    // The exchange stores the new second and returns the old one. An empty last_told differs from
    // every second, so the first time message directly follows the greeting.
    if (std::exchange(listener.last_told, now.broker_time()) != now.broker_time())
        listener.socket->sendTextMessage(json_text(storage_time(now)));
}

} // namespace morvane::standin
