// The data proxy's live sockets: each streams one symbol's minutes as the market's clock moves.
#pragma once

#include "standin/market/market.h"
#include "standin/message.h"

#include <QPointer>
#include <QTimer>
#include <optional>
#include <vector>

class QWebSocket;

namespace morvane::standin {

class Server;

// It looks at the clock many times a second, so a test has only to move the clock and wait.
class LiveChannel {
public:
    LiveChannel(Server& server, const Market& market);

    // While stalled, the sockets stay open and say nothing; afterwards they catch up.
    void set_stalled(bool stalled) { _stalled = stalled; }
    // The minutes that open in [from, before) are never streamed, although history has them.
    void miss_minutes(BrokerSeconds from, BrokerSeconds before);
    // Sends any text, such as a malformed message, on every socket.
    void broadcast(const QString& text);

private:
    struct Stream {
        QPointer<QWebSocket> socket;
        const SymbolHistory* symbol = nullptr;
        BrokerSeconds from = 0; // the oldest minute that the client may lack; 0 for the newest few
        std::optional<CandlePayload> last_sent;
        std::int64_t last_tick = 0;
    };
    struct Span {
        BrokerSeconds from = 0;
        BrokerSeconds before = 0;
    };

    void _accept(QWebSocket& socket, const Request& request);
    void _poll();
    void _push(Stream& stream, Moment now) const;
    bool _is_missed(const CandlePayload& minute) const;

    const Market& _market;
    EpochMillis _started_at;
    std::vector<Stream> _streams;
    std::vector<Span> _missed;
    bool _stalled = false;
    QTimer _poll_timer;
};

} // namespace morvane::standin
