// The three connections whose state the status bar names.
#pragma once

#include "base/core/scheduler.h"
#include "data/servers/server_choice_policy.h"

#include <QObject>

namespace morvane {

// "connected", "connecting" or "disconnected".
QString connection_state_text(ServerStatus state);

class ConnectionStates : public QObject {
    Q_OBJECT

public:
    explicit ConnectionStates(Scheduler& scheduler) : _commit_timer(scheduler) {}

    ServerStatus data_server() const { return _data_server; }
    ServerStatus proxy_server() const { return _proxy_server; }
    ServerStatus meta_trader() const { return _meta_trader; }

    // A connection shows at once. Its loss shows only when it has lasted 7 s, so that one lost ping
    // does not make the label flicker.
    void report_data_server_status(ServerStatus state);
    void apply_data_server_status_now(ServerStatus state);
    void set_trade_connection(ServerStatus proxy_server, ServerStatus meta_trader);

Q_SIGNALS:
    void changed();

private:
    ServerStatus _data_server = ServerStatus::Disconnected;
    ServerStatus _proxy_server = ServerStatus::Disconnected;
    ServerStatus _meta_trader = ServerStatus::Disconnected;
    ServerStatus _last_reported = ServerStatus::Disconnected;
    Timer _commit_timer;
};

} // namespace morvane
