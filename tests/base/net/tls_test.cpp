/*
 * Checks that the HTTP and the WebSocket client make the same decision about a server's
 * certificate. The test creates self-signed certificates with the openssl program, starts a TLS
 * server with one of them for each case and connects with both clients, which pin a certificate
 * file or none. A refused connection must fail as a TLS error before the server has seen a
 * request.
 */
#include "base/net/http_client.h"
#include "base/net/url.h"
#include "base/net/websocket_client.h"
#include "standin/server.h"
#include "support/testing.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

namespace morvane {
namespace {

using namespace standin;

// Writes a key and a self-signed certificate for the address, as NAME.key and NAME.pem.
void make_certificate(const QString& name, const QString& address) {
    QProcess openssl;
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                   "-subj", "/CN=test", "-addext", "subjectAltName=IP:" + address, "-keyout",
                   name + ".key", "-out", name + ".pem"});
    // A failed ASSERT returns from this function only, which is why it is void; the calling test
    // goes on.
    ASSERT_TRUE(openssl.waitForFinished());
    ASSERT_EQ(openssl.exitCode(), 0);
}

QSslConfiguration server_tls(const QString& name) {
    QFile key(name + ".key");
    EXPECT_TRUE(key.open(QIODevice::ReadOnly));
    QSslConfiguration tls;
    // The key type has to match the "ec" that make_certificate asks for.
    tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
    tls.setLocalCertificateChain(QSslCertificate::fromPath(name + ".pem"));
    // The server asks for no client certificate; only the clients verify here.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

// Turns the client's two signals into one result: opened stores a success, closed stores its
// error. The client is destroyed on return, so this tells only whether opening worked.
NetResult<void> open_socket(const WebSocketRequest& request) {
    std::optional<NetResult<void>> outcome;
    WebSocketClient client;
    QObject::connect(&client, &WebSocketClient::opened, [&] { outcome.emplace(); });
    QObject::connect(&client, &WebSocketClient::closed,
                     [&](const NetError& error) { outcome = std::unexpected(error); });
    client.open(request);
    EXPECT_TRUE(wait_until([&] { return outcome.has_value(); }));
    // If neither signal came in time, value() throws here, so the caller never gets an invented
    // result.
    return outcome.value();
}

TEST(Tls, OnlyATrustedCertificateForTheHostIsAccepted) {
    const QTemporaryDir folder;
    make_certificate(folder.filePath("ours"), "127.0.0.1");
    make_certificate(folder.filePath("stranger"), "127.0.0.1");
    make_certificate(folder.filePath("other_host"), "192.0.2.1");
    const struct {
        QString served;
        QString pinned;
        bool accepted;
    } cases[] = {
        {"ours", "ours", true},      {"ours", "", false},
        {"stranger", "ours", false}, {"other_host", "other_host", false},
        {"ours", "missing", false},
    };
    for (const auto& [served, pinned, accepted] : cases) {
        SCOPED_TRACE((served + " against " + pinned).toStdString());
        Server server("secret", server_tls(folder.filePath(served)));
        server.route("GET", "/", Access::Public, [](const Request&) { return Response{}; });
        server.socket_route("/", Access::Public, [](QWebSocket&, const Request&) {});
        ASSERT_TRUE(server.listen());
        const QUrl url = join_url(server.base_url(), "/");
        const QString ca_file = pinned.isEmpty() ? QString() : folder.filePath(pinned + ".pem");

        const auto answer = http_call({.url = url, .pinned_ca_file = ca_file});
        const auto socket = open_socket({.url = websocket_url(url), .pinned_ca_file = ca_file});

        // Must stop the test on a mismatch, because error() may be read below only if there is no
        // value.
        ASSERT_EQ(answer.has_value(), accepted);
        ASSERT_EQ(socket.has_value(), accepted);
        if (!accepted) {
            EXPECT_EQ(answer.error().kind, NetFailure::Tls);
            EXPECT_EQ(socket.error().kind, NetFailure::Tls);
            EXPECT_EQ(server.request_count(), 0);
        }
    }
}

} // namespace
} // namespace morvane
