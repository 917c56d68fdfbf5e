#include "base/net/websocket_client.h"

#include "base/net/url.h"
#include "standin/server.h"
#include "support/testing.h"

#include <QWebSocket>

namespace morvane {
namespace {

using namespace standin;

class WebSocketClientTest : public testing::Test {
protected:
    void SetUp() override {
        server.socket_route("/echo", Access::Token, [](QWebSocket& socket, const Request&) {
            socket.sendTextMessage("hello");
            // The socket is both context and receiver, so the echo ends together with it.
            QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                             &QWebSocket::sendTextMessage);
        });
        ASSERT_TRUE(server.listen());
        request.url = websocket_url(join_url(server.base_url(), "/echo"));
        request.headers = {{"X-User-Token", "secret"}};
        QObject::connect(&client, &WebSocketClient::text_received,
                         [this](const QString& text) { texts << text; });
        QObject::connect(&client, &WebSocketClient::closed,
                         [this](const NetError& error) { endings << error; });
    }

    void open_and_await_hello() {
        // Without this, the greeting of an earlier opening would end the wait at once.
        texts.clear();
        client.open(request);
        ASSERT_TRUE(wait_until([&] { return texts.contains("hello"); }));
    }

    NetError await_ending() {
        EXPECT_TRUE(wait_until([&] { return !endings.isEmpty(); }));
        EXPECT_EQ(endings.size(), 1);
        EXPECT_FALSE(client.is_open());
        // Empties the list, so the next round can again expect exactly one ending. value(0) gives
        // a default error if the wait failed, where indexing would read past the end.
        return std::exchange(endings, {}).value(0);
    }

    Server server{"secret"};
    WebSocketRequest request;
    QStringList texts;
    QList<NetError> endings;
    // Declared last and so destroyed first: its signals write to the two lists above, which must
    // still exist.
    WebSocketClient client;
};

TEST_F(WebSocketClientTest, TalksReportsALossAndOpensAgain) {
    EXPECT_FALSE(client.send_text("too early"));
    open_and_await_hello();
    EXPECT_TRUE(client.send_text("päng"));
    ASSERT_TRUE(wait_until([&] { return texts.contains("päng"); }));

    server.drop_sockets();
    EXPECT_EQ(await_ending().kind, NetFailure::Reset);

    server.faults().add("/", fault::Delay{20ms});
    open_and_await_hello();
    // The dropped socket is no longer counted, and opening again made just one new one.
    EXPECT_EQ(server.open_sockets(), 1);
}

TEST_F(WebSocketClientTest, SaysWhyItCouldNotOpen) {
    server.faults().add("/", fault::Drop{});
    client.open(request);
    EXPECT_EQ(await_ending().kind, NetFailure::Reset);

    request.headers = {{"X-User-Token", "wrong"}};
    client.open(request);
    EXPECT_EQ(await_ending().http_status, 401);

    // The wrong token stays set from here on, but both remaining attempts end before the server
    // judges it.
    server.faults().add("/", fault::Stall{});
    request.connect_timeout = 200ms;
    client.open(request);
    EXPECT_EQ(await_ending().kind, NetFailure::Timeout);

    server.shut_down();
    client.open(request);
    EXPECT_EQ(await_ending().message, "connection refused");
}

TEST_F(WebSocketClientTest, EndsOnSilenceUnlessPingsAreAnswered) {
    request.silence_timeout = 300ms;
    // A copy, so the pings and the 300 ms apply to the second client only. The fixture's client
    // gets 500 ms and ends later, when the pinging one has long passed its own limit and must
    // still be open.
    WebSocketRequest pinging = request;
    pinging.ping_interval = 20ms;
    WebSocketClient kept_alive;
    kept_alive.open(pinging);
    ASSERT_TRUE(wait_until([&] { return kept_alive.is_open(); }));

    request.silence_timeout = 500ms;
    open_and_await_hello();

    EXPECT_EQ(await_ending().kind, NetFailure::Timeout);
    EXPECT_TRUE(kept_alive.is_open());
}

TEST_F(WebSocketClientTest, RefusesAnOversizedMessage) {
    request.max_message_bytes = 1000;
    open_and_await_hello();
    // The echo is one character over the limit, so the greeting stays the only text received.
    client.send_text(QString(1001, 'x'));

    EXPECT_EQ(await_ending().kind, NetFailure::TooLarge);
    EXPECT_EQ(texts.size(), 1);
}

TEST_F(WebSocketClientTest, IsSilentAfterClose) {
    open_and_await_hello();
    // Qt calls slots in the order they were connected, so the fixture records "first" before this
    // closes the client. The echo of "second" must then go unreported, and so must the ending.
    QObject::connect(&client, &WebSocketClient::text_received, &client, &WebSocketClient::close);
    client.send_text("first");
    client.send_text("second");

    // Waits until the server has no child objects left, which gives a late text or ending time to
    // show up.
    ASSERT_TRUE(wait_until([&] { return server.children().isEmpty(); }));
    EXPECT_EQ(texts, QStringList({"hello", "first"}));
    EXPECT_TRUE(endings.isEmpty());
}

} // namespace
} // namespace morvane
