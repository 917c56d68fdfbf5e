#include "trading/commands/broker_gateway.h"

namespace morvane {
namespace {

const QString NOT_CONNECTED = "broker gateway socket is not connected";

class DetachedGateway final : public BrokerGateway {
public:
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
    bool error_needs_reconnect(const Error&) const override { return false; }
    Result<> ensure_required_broker_time_context() override { return fail(NOT_CONNECTED); }
    bool broker_time_error_is_transient(const Error&) const override { return false; }
    PositionRow enrich_time_fields(PositionRow position, const MonitorAccountKey&) const override {
        return position;
    }
};

} // namespace

std::shared_ptr<BrokerGateway> make_detached_gateway() {
    return std::make_shared<DetachedGateway>();
}

} // namespace morvane
