#include "base/net/line_client.h"

#include "base/net/blocking_wait.h"

#include <QTcpSocket>
#include <QTimer>

namespace morvane {

NetResult<QByteArray> line_call(const LineRequest& request, const std::stop_token& stop) {
    if (stop.stop_requested())
        return std::unexpected(net_error(NetFailure::Cancelled));
    BlockingWait<QByteArray> wait;
    QByteArray received;
    bool written = false;
    QTimer deadline;
    QTcpSocket socket;

    QObject::connect(&deadline, &QTimer::timeout,
                     [&] { wait.finish(std::unexpected(net_error(NetFailure::Timeout))); });
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        written = true;
        deadline.start(request.reply_timeout);
        socket.write(request.line + '\n');
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        const QByteArray piece = socket.readAll();
        const qsizetype line_end = piece.indexOf('\n');
        received += line_end < 0 ? piece : piece.first(line_end);
        if (received.size() > request.max_reply_bytes)
            wait.finish(std::unexpected(net_error(NetFailure::TooLarge)));
        else if (line_end >= 0)
            wait.finish(received);
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            wait.finish(received);
        else
            wait.finish(std::unexpected(socket_error(error, socket.errorString())));
    });

    deadline.start(request.connect_timeout);
    socket.connectToHost(request.host, request.port);
    auto result = wait.run(stop);
    socket.abort();
    if (!result)
        result.error().may_have_been_sent = written;
    return result;
}

} // namespace morvane
