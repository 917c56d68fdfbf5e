/*
 * Answers trade commands in two ways: one gateway refuses whatever needs a connection, the other
 * sends commands through the shared sessions. The session gateway keeps only the proxied call and
 * the socket check for itself and hands the remaining calls to a detached gateway that it holds as
 * a member. A call's reply comes back whole on success and travels inside the error on failure.
 * Neither class changes a member after construction, so concurrent workers share no state here
 * beyond the sessions object.
 */
#include "trading/commands/broker_gateway.h"

#include "trading/desktop_api/gateway_sessions.h"

namespace morvane {
namespace {

const QString NOT_CONNECTED = "broker gateway socket is not connected";

class DetachedGateway final : public BrokerGateway {
public:
    // Nothing goes out, so the failure is built with not_sent rather than the plain fail used
    // below: this result type also carries a delivery, and a resend hangs on it.
    TradeEngineResult<Json> proxy_call(const TradeSessionId&, const Json&, Millis,
                                       const std::stop_token&) override {
        return not_sent(NOT_CONNECTED);
    }
    bool socket_connected(const TradeSessionId&) const override { return false; }
    Result<TradeConnectionContext> ensure_socket_connected(const TradeConnectionContext&,
                                                           const QString&, StatusUpdates,
                                                           const std::stop_token&) override {
        return fail(NOT_CONNECTED);
    }
    Result<TradeConnectionContext> reconnect(std::int64_t, const QString&, StatusUpdates,
                                             const std::stop_token&) override {
        return fail(NOT_CONNECTED);
    }
    // No error asks for a reconnect, since reconnect here could only fail as well.
    bool error_needs_reconnect(const Error&) const override { return false; }
    Result<> ensure_required_broker_time_context() override { return fail(NOT_CONNECTED); }
    bool broker_time_error_is_transient(const Error&) const override { return false; }
    // There is no broker clock to convert by, so the rows and their times go back as they came.
    std::vector<PositionRow> enrich_time_fields(std::vector<PositionRow> positions,
                                                const MonitorAccountKey&) const override {
        return positions;
    }
};

class SessionGateway final : public BrokerGateway {
public:
    explicit SessionGateway(std::shared_ptr<GatewaySessions> sessions)
        : _sessions(std::move(sessions)) {}

    TradeEngineResult<Json> proxy_call(const TradeSessionId& session, const Json& request,
                                       Millis timeout, const std::stop_token& stop) override {
        // Blocks the calling worker for as long as the sessions take; timeout and stop are handed
        // on untouched.
        GatewayCallResult result =
            _sessions->broker_gateway_proxy_call(session, request, timeout, stop);
        if (result.ok)
            return std::move(result.reply);
        // The code must be read before the reply is moved into the error below. It is a string of
        // its own, so it outlives that move.
        const QString code = as_text(field(field(result.reply, "error"), "code")).trimmed();
        return std::unexpected(
            TradeError({result.error, code}, result.delivery, std::move(result.reply)));
    }
    bool socket_connected(const TradeSessionId& session) const override {
        return _sessions->broker_gateway_socket_connected(session);
    }
    // Fails even while socket_connected answers true for a session, because the detached member
    // looks at no session.
    Result<TradeConnectionContext> ensure_socket_connected(const TradeConnectionContext& connection,
                                                           const QString& symbol,
                                                           StatusUpdates updates,
                                                           const std::stop_token& stop) override {
        return _detached.ensure_socket_connected(connection, symbol, updates, stop);
    }
    Result<TradeConnectionContext> reconnect(std::int64_t account_id, const QString& symbol,
                                             StatusUpdates updates,
                                             const std::stop_token& stop) override {
        return _detached.reconnect(account_id, symbol, updates, stop);
    }
    bool error_needs_reconnect(const Error& error) const override {
        return _detached.error_needs_reconnect(error);
    }
    Result<> ensure_required_broker_time_context() override {
        return _detached.ensure_required_broker_time_context();
    }
    bool broker_time_error_is_transient(const Error& error) const override {
        return _detached.broker_time_error_is_transient(error);
    }
    std::vector<PositionRow>
    enrich_time_fields(std::vector<PositionRow> positions,
                       const MonitorAccountKey& account_key) const override {
        return _detached.enrich_time_fields(std::move(positions), account_key);
    }

private:
    // Shared, since a trade command's worker may outlive the shutdown.
    const std::shared_ptr<GatewaySessions> _sessions;
    // Held by value and without data, so sharing it between threads needs no lock.
    DetachedGateway _detached;
};

} // namespace

std::shared_ptr<BrokerGateway> make_detached_gateway() {
    return std::make_shared<DetachedGateway>();
}

// The sessions must not be null: proxy_call and socket_connected dereference them without a check.
std::shared_ptr<BrokerGateway> make_session_gateway(std::shared_ptr<GatewaySessions> sessions) {
    return std::make_shared<SessionGateway>(std::move(sessions));
}

} // namespace morvane
