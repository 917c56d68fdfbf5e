#include "app/shell/connection_states.h"

#include <utility>

namespace morvane {
namespace {

constexpr Millis LOSS_DELAY = 7s;

} // namespace

QString connection_state_text(ServerStatus state) {
    if (state == ServerStatus::Connected)
        return "connected";
    return state == ServerStatus::Connecting ? "connecting" : "disconnected";
}

void ConnectionStates::report_data_server_status(ServerStatus state) {
    _last_reported = state;
    if (state == ServerStatus::Connected) {
        _commit_timer.stop();
        apply_data_server_status_now(state);
    } else if (!_commit_timer.is_active()) {
        // Not restarted: a dead server is reported more often than the delay is long.
        _commit_timer.start(LOSS_DELAY, [this] { apply_data_server_status_now(_last_reported); });
    }
}

void ConnectionStates::apply_data_server_status_now(ServerStatus state) {
    if (std::exchange(_data_server, state) != state)
        Q_EMIT changed();
}

void ConnectionStates::set_trade_connection(ServerStatus proxy_server, ServerStatus meta_trader) {
    // Every poll of the live trades reports them; the status line is restyled only for a change.
    const bool proxy_changed = std::exchange(_proxy_server, proxy_server) != proxy_server;
    if (std::exchange(_meta_trader, meta_trader) != meta_trader || proxy_changed)
        Q_EMIT changed();
}

} // namespace morvane
