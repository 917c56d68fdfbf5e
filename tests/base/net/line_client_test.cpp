/*
 * Checks line_call, which sends one line over TCP and returns the first line of the reply. ask()
 * plays the peer with a local QTcpServer and hands the connected socket to the test's function
 * once the line has arrived. The refused connection is tested without ask(), as it needs a port
 * where nobody listens.
 */
#include "base/net/line_client.h"

#include "support/testing.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace morvane {
namespace {

// Sends "ask" to a peer that reacts to the complete line as given.
NetResult<QByteArray> ask(const std::function<void(QTcpSocket&)>& peer) {
    // The server lives on the calling thread, so it can react only because line_call runs that
    // thread's event loop while it waits.
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&peer, socket] {
            EXPECT_EQ(socket->readAll(), "ask\n");
            peer(*socket);
        });
    });
    return line_call({.host = "127.0.0.1",
                      .port = server.serverPort(),
                      .line = "ask",
                      .reply_timeout = 300ms,
                      .max_reply_bytes = 1000});
}

TEST(LineClient, ReadsTheFirstLineOrWhatCameBeforeTheClose) {
    // A close before any byte gives an empty reply and no error.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"one\ntwo\n", "one"}, {"unended", "unended"}, {"", ""}};
    for (const auto& sent_and_read : cases) {
        const auto reply = ask([&](QTcpSocket& socket) {
            socket.write(sent_and_read.first);
            socket.disconnectFromHost();
        });
        EXPECT_EQ(reply.value(), sent_and_read.second);
    }
}

TEST(LineClient, GivesUpOnALineThatNeverEnds) {
    const auto trickled = ask([](QTcpSocket& socket) {
        // A byte every 20 ms never leaves a long gap, so the 300 ms must limit the whole reply and
        // not the silence between bytes.
        auto* drip = new QTimer(&socket);
        QObject::connect(drip, &QTimer::timeout, [&socket] { socket.write("."); });
        drip->start(20ms);
    });
    ASSERT_FALSE(trickled);
    EXPECT_EQ(trickled.error().message, "timed out");
    EXPECT_TRUE(trickled.error().may_have_been_sent);

    // One byte over the limit of 1000, with no line end.
    const auto flooded = ask([](QTcpSocket& socket) { socket.write(QByteArray(1001, 'x')); });
    ASSERT_FALSE(flooded);
    EXPECT_EQ(flooded.error().kind, NetFailure::TooLarge);
}

TEST(LineClient, ARefusedLineWasNotSent) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // This port was free a moment ago and has no listener after close(), so connecting to it is
    // refused.
    const quint16 closed_port = server.serverPort();
    server.close();

    const auto reply = line_call({.host = "127.0.0.1", .port = closed_port, .line = "ask"});

    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().message, "connection refused");
    EXPECT_FALSE(reply.error().may_have_been_sent);
}

} // namespace
} // namespace morvane
