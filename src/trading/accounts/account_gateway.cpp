#include "trading/accounts/account_gateway.h"

#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/trade_error_texts.h"

#include <QStringList>

namespace morvane {
namespace {

const QStringList SUPERSEDED = {"broker gateway security mismatch",
                                "session_duplicate_active_socket", "session_epoch_mismatch",
                                "session_device_mismatch"};
const QStringList NEEDS_NEW_SESSION = {"broker gateway socket is not connected",
                                       "broker gateway command socket is not connected",
                                       "session_not_found",
                                       "session not found",
                                       "session_not_active",
                                       "session not active",
                                       "socket_session_not_found",
                                       "socket_session_not_active",
                                       "socket_ticket_not_usable",
                                       "socket_ticket_not_found",
                                       "handshake status 403",
                                       "403 forbidden",
                                       "command_runtime_not_ready",
                                       "runtime readiness failed",
                                       "command runtime not ready",
                                       "socket is already closed",
                                       "connection to remote host was lost",
                                       "forcibly closed",
                                       "winerror 10054",
                                       "empty response",
                                       "connection reset",
                                       "connection aborted",
                                       "broken pipe"};

bool contains_any(const QString& text, const QStringList& phrases) {
    for (const QString& phrase : phrases)
        if (text.contains(phrase))
            return true;
    return false;
}

// The text and the code of an error, as one text for the rules above.
QString error_words(const Error& error) {
    const QString code = error.code.trimmed();
    return code.isEmpty() || error.message.contains(code) ? error.message
                                                          : error.message + " " + code;
}

class AccountGateway final : public BrokerGateway {
public:
    AccountGateway(std::shared_ptr<BrokerGateway> transport, std::shared_ptr<BrokerTime> time)
        : _transport(std::move(transport)), _time(std::move(time)) {}

    TradeEngineResult<Json> proxy_call(const TradeSessionId& session, const Json& request,
                                       Millis timeout, const std::stop_token& stop) override {
        return _transport->proxy_call(session, request, timeout, stop);
    }
    bool socket_connected(const TradeSessionId& session) const override {
        return _transport->socket_connected(session);
    }
    Result<TradeConnectionContext> ensure_socket_connected(const TradeConnectionContext& connection,
                                                           const QString& broker_symbol,
                                                           StatusUpdates updates,
                                                           const std::stop_token& stop) override {
        return _transport->ensure_socket_connected(connection, broker_symbol, updates, stop);
    }
    Result<TradeConnectionContext> reconnect(std::int64_t account_id, const QString& broker_symbol,
                                             StatusUpdates updates,
                                             const std::stop_token& stop) override {
        return _transport->reconnect(account_id, broker_symbol, updates, stop);
    }
    bool error_needs_reconnect(const Error& error) const override {
        return broker_gateway_error_needs_reconnect(error_words(error));
    }
    Result<> ensure_required_broker_time_context() override {
        if (const auto context = _time->ensure_required({}); !context)
            return std::unexpected(context.error());
        return {};
    }
    bool broker_time_error_is_transient(const Error& error) const override {
        return morvane::broker_time_error_is_transient(
            Json{{"code", error.code.trimmed()}, {"message", error.message}});
    }
    std::vector<PositionRow>
    enrich_time_fields(std::vector<PositionRow> positions,
                       const MonitorAccountKey& account_key) const override {
        return _time->enrich_positions(std::move(positions), account_key);
    }

private:
    const std::shared_ptr<BrokerGateway> _transport;
    const std::shared_ptr<BrokerTime> _time;
};

} // namespace

bool broker_gateway_error_needs_reconnect(const QString& text) {
    const QString lower = text.trimmed().toLower();
    if (contains_any(lower, SUPERSEDED))
        return false;
    if (broker_gateway_error_is_auth_rejected(text) ||
        broker_gateway_error_is_credentials_required(text))
        return true;
    return contains_any(lower, NEEDS_NEW_SESSION);
}

std::shared_ptr<BrokerGateway> make_account_gateway(std::shared_ptr<BrokerGateway> transport,
                                                    std::shared_ptr<BrokerTime> time) {
    return std::make_shared<AccountGateway>(std::move(transport), std::move(time));
}

} // namespace morvane
