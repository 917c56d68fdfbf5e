/*
 * Wires the market, the server and the route groups together in the constructor. `start` then
 * loads the configured messages and bars and listens last, so a client can't ask for prices that
 * are still to be replaced.
 */
#include "standin/standin.h"

#include "standin/catalog_routes.h"
#include "standin/history_routes.h"
#include "standin/market/recorded_minutes.h"
#include "standin/site_routes.h"
#include "standin/trade_routes.h"

namespace morvane::standin {

// Members are built in the order the class declares them, so `_options`, `_system_clock`,
// `_market` and `_server` must stay ahead of the members that take them.
StandIn::StandIn(Options options, const Clock* clock)
    : _options(std::move(options)),
      _market(clock ? *clock : _system_clock, _options.market),
      _server(_options.token),
      _live(_server, _market),
      _control(_server, _market),
      _desk(_market),
      _relay(_server, _desk),
      _updates(_server),
      _support(_server) {
    add_site_routes(_server);
    add_history_routes(_server, _market);
    add_catalog_routes(_server, _market);
    add_remote_account_routes(_server, _relay);
    add_trade_manager_routes(_server, _desk);
}

Result<> StandIn::start() {
    if (_options.update)
        _updates.publish(*_options.update);
    if (!_options.public_messages.isEmpty()) {
        Json messages = Json::array();
        for (const QString& text : _options.public_messages)
            messages.push_back({{"id", static_cast<int>(messages.size()) + 1}, {"text", text}});
        _support.set_public_messages(messages);
    }
    for (const auto& [symbol, path] : _options.recorded_bars) {
        auto minutes = read_minutes_file(path);
        if (!minutes)
            return fail(minutes.error());
        _market.replace_minutes(symbol, std::move(*minutes));
    }
    // If the relay can't listen, the server stays closed and the caller gets the relay's error.
    if (const auto listening = _relay.listen(); !listening)
        return listening;
    return _server.listen(_options.port);
}

} // namespace morvane::standin
