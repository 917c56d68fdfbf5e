#include "order_fixture.h"

#include "trading/orders/money/money_management.h"

namespace morvane {
namespace {

class Automation : public PositionFixture {
protected:
    Automation() {
        store_settings(R"({"risk": {"fixed": {"value": 100}}, "defaults": {
            "default_tp": {"enabled": true, "value": 2}, "trail": {"enabled": true, "value": 1},
            "auto_rr": {"enabled": false}}})");
    }

    void pass() {
        automation.process_positions(positions());
        settle();
    }
    QString uid(Ticket ticket) { return position_uid(key, ticket); }

    const QString key = MORVANE_DEMO_PREFIX + "1001";
    PositionManagementStore records{store->state()};
    MoneyManagement automation{
        {clock, scheduler, store->state(), records, local_math, actions, [this] { return key; }}};
};

TEST_F(Automation, APolledStopGetsItsTakeProfitOnceAndTrailsTowardProfit) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).tp, 1.11) << "2 R beyond the entry";
    EXPECT_EQ(automation.record(uid(ticket)).at("discovered_via"), "poll");

    actions.proxy_position_modify(ticket, "EURUSD", {}, 0.0);
    settle();
    clock.advance(4s);
    pass();
    EXPECT_EQ(position(ticket).tp, 0) << "a take-profit removed by the trader stays removed";

    quote("EURUSD", 1.1049);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.095);
    quote("EURUSD", 1.105);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.1) << "one step: break-even";
    clock.advance(3s);
    quote("EURUSD", 1.1102);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.105);
    clock.advance(3s);
    quote("EURUSD", 1.106);
    pass();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.105) << "never back";
    EXPECT_EQ(automation.record(uid(ticket)).at("trail_last_step"), 2);
}

TEST_F(Automation, AClosedPositionLosesItsRecordsAndOtherAccountsKeepTheirs) {
    const Ticket ticket = open(Side::Sell, 0.1, 1.1, 1.105);
    ASSERT_TRUE(succeeded(records.save(
        "trade-account:demo:9:5", Json{{"account_key", "trade-account:demo:9"}, {"ticket", 5}})));
    pass();
    EXPECT_FALSE(records.get(uid(ticket)).empty());
    actions.request_position_close(ticket, "EURUSD");
    settle();
    pass();
    EXPECT_TRUE(automation.record(uid(ticket)).empty());
    EXPECT_TRUE(records.get(uid(ticket)).empty());
    EXPECT_FALSE(records.get("trade-account:demo:9:5").empty());
}

TEST_F(Automation, AnOpenGetsItsTakeProfitFromThePostOpenRuns) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.095);
    automation.register_opened({.chart_id = 1,
                                .symbol = "EURUSD",
                                .side = Side::Buy,
                                .volume = 0.1,
                                .ticket = ticket,
                                .entry = 1.1,
                                .sl = 1.095,
                                .account_key = key,
                                .kind = OpenTradeKind::Magic});
    EXPECT_EQ(automation.record(uid(ticket)).at("chart_id"), 1);
    EXPECT_EQ(position(ticket).tp, 0);
    scheduler.advance(1100ms);
    settle();
    EXPECT_DOUBLE_EQ(position(ticket).tp, 1.11);

    store_settings(R"({"defaults": {"auto_rr": {"enabled": false}}})");
    const Ticket plain = open(Side::Buy, 0.1, 1.1, 1.095);
    pass();
    EXPECT_TRUE(automation.record(uid(plain)).empty()) << "with every automation off";
}

TEST_F(Automation, AStopGivenByTheTraderBringsThePositionIn) {
    QObject::connect(&actions, &PositionActions::levels_modified, &automation,
                     &MoneyManagement::register_after_level_modify);
    store_settings(R"({"defaults": {"trail": {"enabled": true, "value": 1},
                      "auto_rr": {"enabled": false}}})");
    const Ticket ticket = open(Side::Buy, 0.1, 1.1);
    pass();
    EXPECT_TRUE(automation.record(uid(ticket)).empty()) << "no stop, no record";
    actions.proxy_position_modify(ticket, "EURUSD", 1.095, 1.12);
    settle();
    const Json record = automation.record(uid(ticket));
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.at("discovered_via"), "level_modify");
    EXPECT_EQ(record.at("initial_sl"), 1.095);
    EXPECT_FALSE(records.get(uid(ticket)).empty());
}

} // namespace
} // namespace morvane
