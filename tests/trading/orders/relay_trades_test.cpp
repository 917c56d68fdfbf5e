#include "order_fixture.h"

#include "standin/standin.h"
#include "support/sandbox.h"
#include "trading/accounts/account_policy.h"
#include "trading/commands/broker_gateway.h"

namespace morvane {
namespace {

// A remote account whose commands go to the stand-in's relay.
class RelayAccount final : public OrderAccountSource {
public:
    RelayAccount(standin::StandIn& server, std::shared_ptr<DemoEngine> engine, const Clock& clock)
        : _server(server),
          _client(std::move(engine), TradeTransport(make_detached_gateway()), clock) {}

    SelectedTradeAccount selection() const override { return _selection; }
    // The relay listens once the server has started.
    TradeConnectionContext connection() const override {
        return {"127.0.0.1", _server.relay().tcp_port(),
                standin::Relay::SESSION + "::" + _server.token(), 4};
    }
    QString symbol_refusal(const QString&) const override { return {}; }
    AccountTrading trading() const override {
        return {_client, AccountSnapshot{.selection = _selection, .connection = connection()}};
    }
    std::optional<TradeAccountInfo> polled_account_info() const override { return {}; }
    int live_trade_price_digits(const QString&) const override { return 5; }

private:
    SelectedTradeAccount _selection = parse_selected_trade_account_state("morvane:remote:4");
    standin::StandIn& _server;
    TradeClient _client;
};

class RelayTrades : public OrderFixture {
protected:
    RelayTrades() {
        EXPECT_TRUE(succeeded(server.start()));
        entry.set_account_source(&relay);
    }

    double price(const char* symbol) {
        const auto tick = relay.trading().queries().symbol_tick(symbol);
        EXPECT_TRUE(tick.has_value()) << (tick ? "" : tick.error().message.toStdString());
        return tick ? tick->bid : 0;
    }

    standin::StandIn server{{}, &clock};
    RelayAccount relay{server, engine, clock};
};

TEST_F(RelayTrades, TheRelaySizesAMarketTradeFromTheRiskAndTheStop) {
    charts.symbols[1] = "EURUSD";
    const double now = price("EURUSD");
    entry.request_magic_trade(1, now + 0.001, now - 0.002, RiskOrderType::Market);
    settle();
    ASSERT_FALSE(server.relay().requests().empty()) << last_message().toStdString();
    const Json& sent = server.relay().requests().back();
    EXPECT_EQ(first_text(sent, {"cmd"}), "position.create.magic");
    EXPECT_EQ(as_number(field(sent, "risk_amount")), 100.0);
    EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("Magic BUY opened: 0.5 EURUSD"))
        << "the relay chose the volume: 100 at 200 a lot";
    ASSERT_EQ(follow_up.opened.size(), 1u) << "a remote account's position is drawn at once";
    EXPECT_EQ(follow_up.opened.front().kind, OpenTradeKind::Magic);
}

TEST_F(RelayTrades, APendingStopKeepsTheStopsLevelFromTheQuote) {
    charts.symbols[1] = "EURUSD";
    const double ask = price("EURUSD");
    const QString refusal =
        QString("BUY STOP entry must be above current Ask (%1).").arg(QString::number(ask, 'f', 5));
    entry.request_magic_trade(1, ask + 0.00008, ask - 0.002, RiskOrderType::Stop);
    settle();
    EXPECT_EQ(last_message(), refusal) << "10 points of stops level and one more";
    EXPECT_EQ(last_toast().kind, StatusKind::Error);

    entry.request_magic_trade(1, ask + 0.00020, ask - 0.002, RiskOrderType::Stop);
    settle();
    EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("Magic BUY STOP placed"));
    ASSERT_FALSE(pending.all().empty());
    const RiskSizingMeta& meta = *pending.all().back().risk_sizing_meta;
    EXPECT_DOUBLE_EQ(meta.commission_per_lot, 7.0) << "a charge of -7 is 7 per lot";
    EXPECT_NEAR(meta.risk_per_lot_total, meta.risk_per_lot + 7.0, 1e-9);
}

} // namespace
} // namespace morvane
