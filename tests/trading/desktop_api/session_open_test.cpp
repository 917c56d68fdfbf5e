#include "gateway_fixture.h"
#include "support/json_literal.h"

namespace morvane {
namespace {

using namespace standin;

class SessionOpen : public GatewayFixture {
protected:
    Response answer(int status, const QByteArray& body,
                    const QByteArray& type = "application/json") {
        return {status, {{"Content-Type", type}}, body};
    }
    void answer_next(Response response) {
        gateway_server->faults().add(GatewayService::OPEN_PATH, fault::Answer{std::move(response)});
    }
    Json last_body() {
        return parse_json(_bodies.empty() ? QByteArray() : _bodies.back()).value_or(Json());
    }
    void SetUp() override {
        GatewayFixture::SetUp();
        QObject::connect(gateway_server.get(), &Server::request_received,
                         [this](const Request& request) { _bodies.push_back(request.body); });
    }

private:
    std::vector<QByteArray> _bodies;
};

TEST_F(SessionOpen, SendsTheBodyInItsOrderAndReadsTheSession) {
    SessionOpenRequest request = login();
    request.broker_email = "  " + request.broker_email + " ";
    const auto opened = open(request);
    ASSERT_TRUE(opened.ok) << opened.error.toStdString();
    const Json body = last_body();
    QStringList keys;
    for (const auto& [key, value] : body.items())
        keys << QString::fromStdString(key);
    EXPECT_EQ(keys.join(','), "client_token,client_instance_id,broker_slug,trading_account,"
                              "broker_email,broker_password,requested_permissions,symbol");
    EXPECT_TRUE(has_fields(body, "{'symbol':'EURUSD','broker_email':'trader@example.com',"
                                 "'requested_permissions':[]}"));
    EXPECT_EQ(opened.client_instance_id, CLIENT_ID);
    EXPECT_EQ(opened.permissions, QStringList{"trade"});
    EXPECT_EQ(opened.status_code, 200);
    EXPECT_FALSE(opened.reconnect_token.isEmpty());

    // A password with blanks is sent as it is.
    request.broker_password = " " + GatewayService::PASSWORD;
    request.symbol.clear();
    const auto refused = open(request);
    EXPECT_EQ(refused.reason_code, "INVALID_CREDENTIALS");
    EXPECT_EQ(refused.status_code, 401);
    EXPECT_EQ(as_text(last_body()["broker_password"]), request.broker_password);
    EXPECT_FALSE(last_body().contains("symbol"));
}

TEST_F(SessionOpen, EveryFailedAnswerIsAResultWithItsTextAndStatus) {
    const struct {
        const char* name;
        std::optional<Response> response;
        const char* error;
        const char* code;
        int status;
    } cases[] = {
        {"empty 200", answer(200, ""), "broker gateway open-session failed", "", 200},
        {"not JSON", answer(200, "<html>"), "invalid JSON response: not valid JSON", "", 200},
        {"a list", answer(200, "[1]"), "invalid broker gateway response", "", 200},
        {"flat refusal", answer(200, R"({"ok":false,"reason_code":"BROKER_INACTIVE"})"),
         "broker gateway open-session failed", "BROKER_INACTIVE", 200},
        {"nested refusal",
         answer(401, R"({"error":{"code":"INVALID_CREDENTIALS","message":"Wrong login"}})"),
         "Wrong login", "INVALID_CREDENTIALS", 401},
        {"HTML 502", answer(502, "<html>Bad gateway</html>", "text/html"), "HTTP 502", "", 502},
        {"over a MiB", answer(200, R"({"ok":true,"pad":")" + QByteArray(1100000, 'x') + R"("})"),
         "invalid JSON response: not valid JSON", "", 200},
        {"quoting the secrets",
         answer(403, R"({"message":"bad password broker-pass for desk-token-5"})"),
         "bad password *** for ***", "", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer_next(*c.response);
        const auto opened = open(login());
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.error, c.error);
        EXPECT_EQ(opened.reason_code, c.code);
        EXPECT_EQ(opened.status_code, c.status);
        EXPECT_TRUE(opened.session_id.isEmpty());
    }
}

// A reply is decoded as UTF-8, undecodable bytes replaced, before it is parsed.
TEST_F(SessionOpen, BytesThatAreNotUtf8AreReplacedNotRefused) {
    answer_next(
        answer(200, "{\"ok\":true,\"session\":{\"id\":\"s9\",\"manager_server\":\"M\xffX\"}}"));
    const auto opened = open(login());
    ASSERT_TRUE(opened.ok) << opened.error.toStdString();
    EXPECT_EQ(opened.session_id, "s9");
    EXPECT_EQ(opened.manager_server, QString("M") + QChar(0xFFFD) + "X");
}

TEST_F(SessionOpen, RefusesBeforeSendingWhatCannotSucceed) {
    SessionOpenRequest no_slug = login();
    no_slug.broker_slug = " ";
    EXPECT_EQ(open(no_slug).error, "broker slug is missing");
    SessionOpenRequest no_account = login();
    no_account.trading_account.clear();
    EXPECT_EQ(open(no_account).error, "trading account is missing");
    const auto missing_ca = off_thread([&] {
        return open_broker_gateway_session(urls(folder.filePath("nowhere.pem")), open_url(),
                                           login());
    });
    EXPECT_TRUE(missing_ca.error.contains("CA certificate is missing"));
    EXPECT_EQ(gateway_server->request_count(), 0);

    const auto reconnect = [&](SessionReconnectRequest request) {
        return off_thread([&] { return reconnect_broker_gateway_session(urls(), {}, request); });
    };
    EXPECT_EQ(reconnect({.reconnect_token = ""}).reason_code, "SESSION_ID_REQUIRED");
    EXPECT_EQ(reconnect({.session_id = "s"}).reason_code, "SESSION_EPOCH_REQUIRED");
    EXPECT_EQ(reconnect({.session_id = "s", .session_epoch = "1"}).reason_code,
              "CLIENT_INSTANCE_ID_REQUIRED");
    EXPECT_EQ(
        reconnect({.session_id = "s", .session_epoch = "1", .client_instance_id = "c"}).reason_code,
        "SESSION_RECONNECT_TOKEN_REQUIRED");
}

TEST_F(SessionOpen, AStallOrAForeignCertificateFailsWithoutAStatus) {
    gateway_server->faults().add(GatewayService::OPEN_PATH, fault::Stall{});
    SessionOpenRequest request = login();
    request.timeout_s = 1; // Raised to 5 s.
    const auto stalled = open(request);
    EXPECT_EQ(stalled.error, "timed out");
    EXPECT_EQ(stalled.status_code, 0);
    gateway_server->drop_stalled_requests();

    const auto untrusted = off_thread([&] {
        return open_broker_gateway_session(urls(test_authority("stranger") + "/ca.pem"), open_url(),
                                           login());
    });
    EXPECT_TRUE(untrusted.error.startsWith("secure connection failed"))
        << untrusted.error.toStdString();
}

TEST_F(SessionOpen, AReplyForAnotherAccountIsRefused) {
    answer_next(answer(200, R"({"ok":true,"session":{"id":"s1","trading_account":"777"}})"));
    const auto opened = open(login());
    EXPECT_FALSE(opened.ok);
    EXPECT_EQ(opened.error, "broker gateway opened a session for another trading account");
}

TEST(SupportedBrokers, AnyKeyFindsTheOneFirm) {
    const GatewayUrls urls(packaged_gateway_deployment());
    for (const char* key : {"TARNIX-FINANCE", " tarnix-finance ", "nobody", ""})
        EXPECT_EQ(get_supported_broker(urls, key).slug, "tarnix-finance") << key;
    EXPECT_EQ(list_supported_brokers(urls).front().session_open_url,
              urls.default_session_open_url());
}

} // namespace
} // namespace morvane
