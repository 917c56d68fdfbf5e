#include "support/fake_time.h"
#include "support/testing.h"
#include "trading/accounts/account_gateway.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/desktop_api/session_open.h"

namespace morvane {
namespace {

BrokerGatewayOpenSessionResult refused(int status, const QString& code, const QString& error = {}) {
    BrokerGatewayOpenSessionResult result;
    result.status_code = status;
    result.reason_code = code;
    result.error = error;
    return result;
}

TEST(GatewayRefusals, PayloadsCarryTheRefusalWhole) {
    const QString payload = broker_gateway_error_payload(BROKER_GATEWAY_AUTH_REJECT_PREFIX, 401,
                                                         " A|B ", "bad | worse ");
    EXPECT_EQ(payload, "BROKER_GATEWAY_AUTH_REJECTED|401|A/B|bad / worse");
    const GatewayErrorParts parts = broker_gateway_error_parts(payload);
    EXPECT_EQ(parts.prefix, BROKER_GATEWAY_AUTH_REJECT_PREFIX);
    EXPECT_EQ(parts.status, 401);
    EXPECT_EQ(parts.code, "A/B");
    EXPECT_EQ(parts.message, "bad / worse");

    EXPECT_EQ(broker_gateway_error_payload(" ", 0), "BROKER_GATEWAY_AUTH_REJECTED|0||");
    // The message may hold further bars; only the first three split.
    EXPECT_EQ(broker_gateway_error_parts("BROKER_GATEWAY_CREDENTIALS_REQUIRED|x|C|a|b").message,
              "a|b");
    EXPECT_EQ(broker_gateway_error_parts("BROKER_GATEWAY_CREDENTIALS_REQUIRED|x|C|a").status, 0);
    for (const QString plain : {"OTHER|1|C|m", "a|b", "  plain text  ", ""}) {
        const GatewayErrorParts read = broker_gateway_error_parts(plain);
        EXPECT_TRUE(read.prefix.isEmpty()) << plain.toStdString();
        EXPECT_EQ(read.message, plain.trimmed());
        EXPECT_TRUE(read.code.isEmpty());
    }
}

TEST(GatewayRefusals, OpenResultsAreSortedIntoTheirClass) {
    struct Case {
        BrokerGatewayOpenSessionResult result;
        QString text;
    };
    const std::vector<Case> cases = {
        // Credentials required wins over the 401.
        {refused(401, "BROKER_EMAIL_REQUIRED", "e-mail missing"),
         "BROKER_GATEWAY_CREDENTIALS_REQUIRED|401|BROKER_EMAIL_REQUIRED|e-mail missing"},
        {refused(400, "", "Broker metadata is incomplete"),
         "BROKER_GATEWAY_CREDENTIALS_REQUIRED|400||Broker metadata is incomplete"},
        {refused(401, "INVALID_CREDENTIALS", "bad password"),
         "BROKER_GATEWAY_AUTH_REJECTED|401|INVALID_CREDENTIALS|bad password"},
        {refused(403, ""), "BROKER_GATEWAY_AUTH_REJECTED|403||broker gateway open-session failed"},
        {refused(400, "morvane_token_expired", "x"),
         "BROKER_GATEWAY_AUTH_REJECTED|400|morvane_token_expired|x"},
        {refused(400, "ACCOUNT_AUTH_LOCKED", "x"),
         "BROKER_GATEWAY_AUTH_REJECTED|400|ACCOUNT_AUTH_LOCKED|x"},
        {refused(500, "MANAGER_ACCOUNT_NOT_CONFIGURED", "x|y"),
         "BROKER_GATEWAY_AUTH_REJECTED|500|MANAGER_ACCOUNT_NOT_CONFIGURED|x/y"},
        {refused(500, "MORVANE_QUOTA", "busy"), "MORVANE_QUOTA: busy"},
        {refused(500, "RATE", "RATE"), "RATE"},
        {refused(500, "RATE"), "RATE: broker gateway open-session failed"},
        {refused(0, ""), "broker gateway open-session failed"},
        {refused(502, "", "HTTP 502"), "HTTP 502"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(broker_gateway_open_session_error(c.result), c.text)
            << c.result.reason_code.toStdString();
}

TEST(GatewayRefusals, ErrorTextsAreSortedIntoTheirClass) {
    struct Case {
        QString text;
        bool auth_rejected;
        bool credentials_required;
        QString user_text;
    };
    const QString auth = BROKER_GATEWAY_AUTH_REJECT_USER_MESSAGE;
    const QString credentials = BROKER_GATEWAY_CREDENTIALS_REQUIRED_USER_MESSAGE;
    const std::vector<Case> cases = {
        {"BROKER_GATEWAY_AUTH_REJECTED|401|INVALID_CREDENTIALS|bad", true, false,
         auth + " Server code: INVALID_CREDENTIALS."},
        {"BROKER_GATEWAY_CREDENTIALS_REQUIRED|0|BROKER_EMAIL_REQUIRED|x", false, true,
         credentials + " Server code: BROKER_EMAIL_REQUIRED."},
        {"BROKER_GATEWAY_CREDENTIALS_REQUIRED|0||x", false, true, credentials},
        {"Broker authentication failed", true, false, auth},
        {"account NOT AUTHORIZED here", true, false, auth},
        {"Credentials required for this broker", false, true, credentials},
        // A plain text has no code: only its phrases count.
        {"INVALID_CREDENTIALS", false, false, auth},
        {"broker gateway socket is not connected", false, false, auth},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(broker_gateway_error_is_auth_rejected(c.text), c.auth_rejected)
            << c.text.toStdString();
        EXPECT_EQ(broker_gateway_error_is_credentials_required(c.text), c.credentials_required)
            << c.text.toStdString();
        EXPECT_EQ(broker_gateway_user_auth_reject_message(c.text), c.user_text)
            << c.text.toStdString();
    }
}

TEST(GatewayRefusals, WhichErrorsCallForAFreshSession) {
    struct Case {
        QString text;
        bool reconnect;
    };
    const std::vector<Case> cases = {
        {"broker gateway socket is not connected", true},
        {"  SESSION_NOT_FOUND: gone", true},
        {"WebSocket handshake status 403", true},
        {"[WinError 10054] forcibly closed", true},
        {"BROKER_GATEWAY_AUTH_REJECTED|401|INVALID_CREDENTIALS|bad", true},
        {"Broker metadata is incomplete", true},
        // Taken over by another socket or device: a new session would take it back.
        {"broker gateway security mismatch: connection reset", false},
        {"SESSION_EPOCH_MISMATCH session not found", false},
        {"session_device_mismatch", false},
        {"session_duplicate_active_socket", false},
        {"Not enough money", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(broker_gateway_error_needs_reconnect(c.text), c.reconnect)
            << c.text.toStdString();
}

class RefusalStateTest : public testing::Test {
protected:
    RefusalStateTest() {
        refusals.set_on_block(
            [this](std::int64_t id, const QString& text) { shown.push_back({id, text}); });
    }
    FakeClock clock;
    GatewayRefusals refusals{clock};
    std::vector<std::pair<std::int64_t, QString>> shown;
};

const QString REJECTED = "BROKER_GATEWAY_AUTH_REJECTED|401|INVALID_CREDENTIALS|bad";

TEST_F(RefusalStateTest, ThreeRefusalsOfOneAccountStopItsReconnects) {
    EXPECT_FALSE(refusals.record_auth_rejected(7, REJECTED));
    EXPECT_FALSE(refusals.record_auth_rejected(7, REJECTED));
    EXPECT_FALSE(refusals.record_auth_rejected(9, REJECTED));
    EXPECT_EQ(refusals.state().account_id, 9);
    EXPECT_EQ(refusals.state().count, 1);
    EXPECT_FALSE(refusals.reconnect_blocked(7));
    EXPECT_FALSE(refusals.record_auth_rejected(9, REJECTED));
    EXPECT_TRUE(refusals.record_auth_rejected(9, REJECTED));
    EXPECT_TRUE(refusals.reconnect_blocked(9));
    EXPECT_FALSE(refusals.reconnect_blocked(7));
    EXPECT_FALSE(refusals.reconnect_blocked(0));
    ASSERT_EQ(shown.size(), 2u); // The block, and the blocked test.
    EXPECT_EQ(shown.back().first, 9);
    EXPECT_EQ(shown.back().second,
              BROKER_GATEWAY_AUTH_REJECT_USER_MESSAGE + " Server code: INVALID_CREDENTIALS.");

    // A success of another account leaves the block alone; one of this account lifts it.
    refusals.reset(7);
    EXPECT_TRUE(refusals.reconnect_blocked(9));
    refusals.reset(9);
    EXPECT_FALSE(refusals.reconnect_blocked(9));
    EXPECT_EQ(refusals.state().count, 0);
}

TEST_F(RefusalStateTest, CredentialsRequiredBlocksAtOnce) {
    const QString required = "BROKER_GATEWAY_CREDENTIALS_REQUIRED|0|BROKER_EMAIL_REQUIRED|x";
    EXPECT_TRUE(refusals.record_auth_rejected(4, required));
    EXPECT_EQ(refusals.state().count, BROKER_GATEWAY_AUTH_REJECT_FAST_ATTEMPTS);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, BROKER_GATEWAY_CREDENTIALS_REQUIRED_USER_MESSAGE +
                                   " Server code: BROKER_EMAIL_REQUIRED.");
}

TEST_F(RefusalStateTest, AnotherAccountStartsFromAClearState) {
    const QString required = "BROKER_GATEWAY_CREDENTIALS_REQUIRED|0||x";
    ASSERT_TRUE(refusals.record_auth_rejected(4, required));
    // One refusal of account 5 must not find account 4's stop.
    EXPECT_FALSE(refusals.record_auth_rejected(5, REJECTED));
    EXPECT_FALSE(refusals.reconnect_blocked(5));
    EXPECT_FALSE(refusals.state().blocked);
    EXPECT_EQ(refusals.state().count, 1);
}

TEST_F(RefusalStateTest, OnlyAPassedTestAddLiftsTheStop) {
    // Before the stop a Test/Add leaves the count: it lifts a stop, and is no success.
    refusals.record_auth_rejected(3, REJECTED);
    refusals.record_auth_rejected(3, REJECTED);
    refusals.test_add_passed(3);
    EXPECT_TRUE(refusals.record_auth_rejected(3, REJECTED));
    // Time alone lifts nothing.
    clock.advance(std::chrono::hours(5));
    EXPECT_TRUE(refusals.reconnect_blocked(3));
    EXPECT_DOUBLE_EQ(refusals.state().blocked_at, double(clock.now_ms()) / 1000.0);
    refusals.test_add_passed(8); // Another account's Test/Add.
    EXPECT_TRUE(refusals.reconnect_blocked(3));
    refusals.test_add_passed(3);
    EXPECT_FALSE(refusals.reconnect_blocked(3));
    EXPECT_EQ(refusals.state().count, 0);
}

TEST_F(RefusalStateTest, AStopWithoutItsTextShowsTheRejectText) {
    refusals.block_auto_reconnect(2, "");
    shown.clear();
    EXPECT_TRUE(refusals.reconnect_blocked(2));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, BROKER_GATEWAY_AUTH_REJECT_USER_MESSAGE);
}

} // namespace
} // namespace morvane
