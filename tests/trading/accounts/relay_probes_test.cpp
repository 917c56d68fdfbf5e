// The probes that ask a relay to connect its terminal, against relays that misbehave.
#include "base/core/json.h"
#include "support/testing.h"
#include "trading/accounts/relay_probes.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <future>

namespace morvane {
namespace {

// Answers each connection by handing it to `reply` once a request has arrived.
class FakeRelay {
public:
    // The server lives in the thread that builds it, so replies go out only while that thread runs
    // its event loop. The lambdas hold a pointer to this object, which must therefore stay in
    // place.
    explicit FakeRelay(std::function<void(QTcpSocket&)> reply) : _reply(std::move(reply)) {
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = _server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may arrive in pieces, so the bytes are gathered and no reply is made
                // before a line end has come. The buffer is kept for the tests to read.
                received += socket->readAll();
                if (received.contains('\n') || received.contains("\r\n\r\n"))
                    _reply(*socket);
            });
        });
        // No port is named, so the system picks a free one, and port() has a value to give from
        // here on.
        _server.listen(QHostAddress::LocalHost);
    }
    int port() const { return _server.serverPort(); }
    QByteArray received;

private:
    QTcpServer _server;
    std::function<void(QTcpSocket&)> _reply;
};

// The blanks around the login are deliberate, since one test checks that they are sent unchanged.
// The short reply timeout keeps the cases that run into it brief.
ProbeRequest request() {
    return {.login = " 5001 ",
            .server = "Srv",
            .placeholder_password = "__relay_connection__",
            .connect_timeout = 2s,
            .reply_timeout = 1500ms};
}

// The probe blocks until it has an answer, and the fake relay answers from the test's own thread.
// Run directly, the probe would hold up the very thread it waits for, so it gets its own while
// this one keeps polling and serving sockets. If the polling gives up, get() still waits, so a
// probe has to end by its own deadline.
template <class Probe>
ProbeResult run(Probe probe) {
    auto answer = std::async(std::launch::async, probe);
    EXPECT_TRUE(wait_until(
        [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

TEST(TcpProbe, ReadsTheFirstLineOrWhatCameBeforeTheClose) {
    // Where close is false the connection stays open after the reply, so the probe has to stop at
    // the line end. Where it is true there is no line end, and the close completes the reply. The
    // error is the code of an error object, else the text as it stands, else a plain word.
    const struct {
        QByteArray reply;
        bool close;
        bool ok;
        const char* error;
    } cases[] = {
        {R"({"ok": true, "data": {"session": "s1"}})"
         "\n{junk",
         false, true, ""},
        {R"({"ok": true, "data": {"session": "s1"}})", true, true, ""},
        {R"({"ok": false, "error": {"code": "E1"}})"
         "\n",
         false, false, "E1"},
        {R"({"ok": false, "error": "<b>down</b>"})"
         "\n",
         false, false, "<b>down</b>"},
        {R"({"ok": false})"
         "\n",
         false, false, "error"},
        {"not json\n", false, false, "invalid JSON response: not json"},
        {"\n", false, false, "empty response from proxy"},
    };
    for (const auto& c : cases) {
        FakeRelay relay([&](QTcpSocket& socket) {
            socket.write(c.reply);
            // Qt sends the written bytes before it closes, so the probe gets the whole reply
            // first.
            if (c.close)
                socket.disconnectFromHost();
        });
        const ProbeResult result = run(
            [&] { return proxy_mt5_connect_probe("127.0.0.1", relay.port(), " t ", request()); });
        EXPECT_EQ(result.ok, c.ok) << c.reply.toStdString();
        EXPECT_EQ(result.error, c.error) << c.reply.toStdString();
        if (c.ok)
            EXPECT_EQ(result.session, "s1");
    }
}

TEST(TcpProbe, SendsTheTerminalsOwnLoginAndNoPassword) {
    FakeRelay relay([](QTcpSocket& socket) { socket.write("{\"ok\": true}\n"); });
    // The token is trimmed on its way out, but the login keeps its blanks.
    run([&] { return proxy_mt5_connect_probe("127.0.0.1", relay.port(), " t ", request()); });
    const Json sent = parse_json(relay.received.trimmed()).value();
    EXPECT_EQ(as_text(field(sent, "cmd")), "mt5.connect");
    EXPECT_EQ(as_text(field(sent, "login")), " 5001 ");
    EXPECT_EQ(as_text(field(sent, "token")), "t");
    // What goes out is the placeholder from the request, with use_terminal set beside it.
    EXPECT_EQ(as_text(field(sent, "password")), "__relay_connection__");
    EXPECT_TRUE(is_truthy(field(sent, "use_terminal")));
}

TEST(TcpProbe, ARelayThatTricklesOrFloodsFailsWithinTheDeadline) {
    // Declared before the relay, so the timer is still there when the relay and its sockets are
    // destroyed.
    QTimer trickle;
    FakeRelay slow([&](QTcpSocket& socket) {
        // A blank every 100 ms means the line is never silent for long. A timeout that began again
        // with each byte would not fire, so the limit has to cover the whole reply.
        QObject::connect(&trickle, &QTimer::timeout, &socket, [&socket] { socket.write(" "); });
        trickle.start(100);
    });
    const ProbeResult slow_result =
        run([&] { return proxy_mt5_connect_probe("127.0.0.1", slow.port(), "t", request()); });
    EXPECT_FALSE(slow_result.ok);
    EXPECT_TRUE(slow_result.error.contains("timed out")) << slow_result.error.toStdString();

    // Two mebibytes without a line end: the probe has to give up and not take this for an answer.
    FakeRelay flood([](QTcpSocket& socket) { socket.write(QByteArray(2 * 1048576, 'x')); });
    const ProbeResult flood_result =
        run([&] { return proxy_mt5_connect_probe("127.0.0.1", flood.port(), "t", request()); });
    EXPECT_FALSE(flood_result.ok);

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    // Read before closing, since a closed server reports port 0. Afterwards nothing listens there,
    // and the connection is refused.
    const int port = closed.serverPort();
    closed.close();
    const ProbeResult refused =
        run([&] { return proxy_mt5_connect_probe("127.0.0.1", port, "t", request()); });
    EXPECT_TRUE(refused.error.contains("refused")) << refused.error.toStdString();
}

TEST(HttpProbe, ReadsTheRelaysErrorOrItsStatus) {
    // A readable error in the body wins over the status, as with 500 and boom. Without one, a
    // failed status is named, and a body that is not JSON is blamed only when the status was good.
    const struct {
        QByteArray status;
        QByteArray body;
        const char* error;
    } cases[] = {
        {"200 OK", R"({"ok": true, "data": {"session": "s2"}})", ""},
        {"401 Unauthorized", "no json", "HTTP 401"},
        {"500 Internal Server Error", R"({"error": {"message": "boom"}})", "boom"},
        {"200 OK", "garbage", "invalid JSON response"},
    };
    for (const auto& c : cases) {
        FakeRelay relay([&](QTcpSocket& socket) {
            // The length is taken from the body, and the connection is closed afterwards, so the
            // client can tell where the answer ends.
            socket.write("HTTP/1.1 " + c.status +
                         "\r\nContent-Type: application/json\r\n"
                         "Content-Length: " +
                         QByteArray::number(c.body.size()) + "\r\nConnection: close\r\n\r\n" +
                         c.body);
            socket.disconnectFromHost();
        });
        const QString url = QString("http://127.0.0.1:%1/relay").arg(relay.port());
        const ProbeResult result =
            run([&] { return proxy_mt5_connect_probe_http(url, "tok", request()); });
        EXPECT_EQ(result.error, c.error) << c.status.toStdString();
        // The token goes out in both headers.
        EXPECT_TRUE(relay.received.contains("Authorization: Bearer tok"));
        EXPECT_TRUE(relay.received.contains("X-Desktop-Token: tok"));
    }
    // These two are called directly, because they report the missing value and need no relay to be
    // served meanwhile. A blank token counts as missing.
    EXPECT_EQ(proxy_mt5_connect_probe_http("", "tok", request()).error,
              "remote relay URL is not available");
    EXPECT_EQ(proxy_mt5_connect_probe_http("http://x", " ", request()).error,
              "desktop token is not available");
}

// A number beyond 65535 is dropped for the default port while the host is kept. When what follows
// the colon is no number, the whole text is the host. An address with several colons is not split,
// or ::1 would lose its last digit to the port.
TEST(HostPort, TakesAPortOnlyWhenItIsOne) {
    EXPECT_EQ(parse_host_port("relay.example:9100"), (HostPort{"relay.example", 9100}));
    EXPECT_EQ(parse_host_port("relay.example:70000"), (HostPort{"relay.example", 8900}));
    EXPECT_EQ(parse_host_port("relay.example:abc"), (HostPort{"relay.example:abc", 8900}));
    EXPECT_EQ(parse_host_port(""), (HostPort{"", 8900}));
    EXPECT_EQ(parse_host_port("::1"), (HostPort{"::1", 8900}));
}

} // namespace
} // namespace morvane
