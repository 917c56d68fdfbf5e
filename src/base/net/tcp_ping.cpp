/*
 * Times a TCP connect with an object that lives only as long as one measurement. The socket's
 * signals and the timeout all lead to `_finish`, where the first to arrive takes the callback and
 * later ones find it gone. The result is then queued, and its delivery also schedules the object's
 * deletion.
 */
#include "base/net/tcp_ping.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

namespace morvane {
namespace {

class Ping : public QObject {
public:
    using Callback = std::function<void(std::optional<double>)>;

    Ping(QObject& owner, Callback done) : QObject(&owner), _done(std::move(done)) {
        // The name lookup is no part of the round trip.
        connect(&_socket, &QTcpSocket::hostFound, this, [this] { _elapsed.start(); });
        connect(&_socket, &QTcpSocket::connected, this, [this] {
            _finish(std::chrono::duration<double, std::milli>(
                        std::chrono::nanoseconds(_elapsed.nsecsElapsed()))
                        .count());
        });
        connect(&_socket, &QTcpSocket::errorOccurred, this, [this] { _finish(std::nullopt); });
    }

    void start(const QString& host, quint16 port, Millis timeout) {
        QTimer::singleShot(timeout, this, [this] { _finish(std::nullopt); });
        // `hostFound` starts the clock again, so a lookup of 30 ms and a connect of 12 ms report
        // 12.
        _elapsed.start();
        _socket.connectToHost(host, port);
    }

private:
    void _finish(std::optional<double> rtt_ms) {
        if (!_done)
            return;
        auto deliver = [this, rtt_ms, done = std::exchange(_done, nullptr)] {
            // Asked for before `done`, which may destroy the owner and this object with it.
            deleteLater();
            done(rtt_ms);
        };
        QMetaObject::invokeMethod(this, std::move(deliver), Qt::QueuedConnection);
    }

    Callback _done;
    QElapsedTimer _elapsed;
    QTcpSocket _socket;
};

} // namespace

void tcp_ping(const QString& host, quint16 port, Millis timeout, QObject& owner,
              std::function<void(std::optional<double>)> done) {
    auto* ping = new Ping(owner, std::move(done));
    ping->start(host, port, timeout);
}

} // namespace morvane
