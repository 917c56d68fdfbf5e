/*
 * Translates between the accounts manager's types and those of the gateway sessions, in both
 * directions. Opening a session alone and testing with sockets start from the same converted
 * request, and both report an opened session through the same facts. The caller's stop token is
 * handed on to the blocking calls.
 */
#include "app/shell/ui/gateway_account_tester.h"

#include "trading/desktop_api/gateway_sessions.h"

namespace morvane {
namespace {

SessionOpenRequest open_request(const GatewayOpenRequest& request) {
    return {.client_token = request.client_token,
            .broker_slug = request.broker_slug,
            .trading_account = request.trading_account,
            .client_instance_id = request.client_instance_id,
            .broker_email = request.broker_email,
            .broker_password = request.broker_password};
}

GatewaySessionFacts facts_of(const BrokerGatewayOpenSessionResult& opened) {
    return {.session_id = opened.session_id,
            .manager_server = opened.manager_server,
            .account_group = opened.account_group,
            .permissions = opened.permissions};
}

class SessionsAccountTester final : public BrokerGatewayTester {
public:
    explicit SessionsAccountTester(std::shared_ptr<GatewaySessions> sessions)
        : _sessions(std::move(sessions)) {}

    Result<GatewaySessionFacts> open_session(const GatewayOpenRequest& request,
                                             const std::stop_token& stop) override {
        const BrokerGatewayOpenSessionResult opened = open_broker_gateway_session(
            _sessions->urls(), request.session_open_url, open_request(request), stop);
        // The reason code travels with the message, so the caller gets both.
        if (!opened.ok)
            return fail(opened.error, opened.reason_code);
        return facts_of(opened);
    }

    GatewayTestResult test_sockets(const GatewayOpenRequest& request,
                                   const std::stop_token& stop) override {
        const GatewayAccountTest test = test_broker_gateway_account(
            *_sessions, request.session_open_url, open_request(request), stop);
        GatewayTestResult result;
        // The facts depend on the opening alone, so they are filled in even when the sockets then
        // fail.
        if (test.opened.ok)
            result.facts = facts_of(test.opened);
        result.ok = test.opened.ok && test.sockets.has_value();
        // A socket error takes precedence: its message is used whenever `sockets` holds an error,
        // and the opening's own error otherwise.
        if (!result.ok)
            result.error = test.sockets ? test.opened.error : test.sockets.error().message;
        return result;
    }

private:
    // Shared, so the sessions live at least as long as the tester.
    const std::shared_ptr<GatewaySessions> _sessions;
};

} // namespace

// The sessions must not be null, since both calls dereference them unchecked.
std::shared_ptr<BrokerGatewayTester>
make_gateway_account_tester(std::shared_ptr<GatewaySessions> sessions) {
    return std::make_shared<SessionsAccountTester>(std::move(sessions));
}

} // namespace morvane
