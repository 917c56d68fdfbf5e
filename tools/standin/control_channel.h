// The data proxy's report and its control sockets, which tell the broker's time every second.
#pragma once

#include "standin/market/market.h"

#include <QPointer>
#include <QTimer>
#include <optional>
#include <vector>

class QWebSocket;

namespace morvane::standin {

class Server;

class ControlChannel {
public:
    ControlChannel(Server& server, const Market& market);

    // While stalled, the sockets stay open and say nothing.
    void set_stalled(bool stalled) { _stalled = stalled; }
    // Sends any text, such as a malformed message, on every socket.
    void broadcast(const QString& text);

private:
    struct Listener {
        QPointer<QWebSocket> socket;
        std::optional<BrokerSeconds> last_told; // nothing before the greeting
    };

    void _poll();
    void _tell(Listener& listener, Moment now) const;

    const Market& _market;
    std::vector<Listener> _listeners;
    bool _stalled = false;
    QTimer _poll_timer;
};

} // namespace morvane::standin
