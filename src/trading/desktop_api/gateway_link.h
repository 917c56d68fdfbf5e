// The two sockets of one gateway session on a thread of their own, whose event loop reads both and
// runs the keep-alive timer. Callers on other threads open, send and close through it.
#pragma once

#include "base/net/websocket_client.h"
#include "trading/desktop_api/gateway_bundle.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace morvane {

class GatewayLink {
public:
    struct Handlers {
        // Each frame after the hello, in order, on the link's thread.
        std::function<void(GatewayLine, const QString& frame)> frame;
        // The line was lost or closed by the peer; not called after `close_line` or `stop`.
        std::function<void(GatewayLine, const NetError&)> closed;
        std::function<void()> keepalive;
    };

    GatewayLink();
    ~GatewayLink();

    // Frames that came before the handlers are handed over now.
    void set_handlers(Handlers handlers);

    // Opens the line and answers its first frame, the hello. Not for the link's own thread.
    NetResult<QString> open(GatewayLine line, const WebSocketRequest& request,
                            Millis hello_timeout);
    // False when the line is not open; the frame may have left when the connection broke just then.
    bool send(GatewayLine line, const QString& text);
    // Hands the frame to the link's thread without waiting; false when the line is not open.
    bool post_send(GatewayLine line, const QString& text);
    void close_line(GatewayLine line);
    bool is_open(GatewayLine line) const;

    void start_keepalive(Millis interval);
    void stop_keepalive();

    // Closes both lines and ends the thread. Waits for it unless called on it.
    void stop();
    bool on_link_thread() const;

    // Links whose thread has not been waited for yet, in the whole process.
    static int alive();

private:
    struct Lines;

    void _run(std::function<void()> task);

    QThread _thread;
    std::unique_ptr<Lines> _lines;
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _thread_ended{false};
    std::atomic<bool> _command_open{false};
    std::atomic<bool> _stream_open{false};
    std::mutex _stop_mutex;
};

} // namespace morvane
