// A broker position that arrives on the gateway's stream, between polls.
#include "chart/view/ui/native_chart_view.h"
#include "support/workstation_fixture.h"
#include "trading/model/account_selection.h"
#include "trading/orders/money_management_settings.h"

namespace morvane {
namespace {

TEST_F(WorkstationTest, AStreamedBrokerPositionIsRegisteredAndGetsItsBoxAtOnce) {
    launch();
    ASSERT_TRUE(charts_go_live());
    Services& s = app();
    // The automatic box has to be enabled before the position arrives, because the stream's report
    // is handled only once here.
    ASSERT_TRUE(succeeded(
        store->state().set_state(MONEY_MANAGEMENT_SETTINGS_KEY,
                                 R"({"defaults": {"auto_rr": {"enabled": true, "candles": 5}}})")));
    // A broker account, as the connect path leaves it, whose clock is known.
    s.trade_account.set_selected_trade_account_state(make_broker_account_key(12), false);
    ASSERT_TRUE(s.trade_account.selection().is_broker());
    // Emitted by hand, so that whatever follows the selection hears of the broker account without
    // a real connect.
    Q_EMIT s.trade_account.selection_changed(s.trade_account.selection());
    const QString account = s.trade_account.monitor_account_key();
    // With an offset of 0 the broker's times equal the chart's, so the box can be compared with
    // the open time unshifted.
    s.broker_time->remember(Json{{"broker_utc_offset_sec", 0}, {"valid", true}}, account);

    const QString symbol = panel(0).symbol().trimmed().toUpper();
    const EpochSeconds opened = clock.now() - 30;
    // The time is given in milliseconds, hence the factor of 1000. The stop at 1.19 lies below the
    // entry of 1.2, as a buy needs, and supplies the box's second price. The comment text is what
    // marks the trade as "magic" in the record.
    const PositionRow streamed{.ticket = 9101,
                               .symbol = symbol,
                               .side = Side::Buy,
                               .volume = 0.2,
                               .price_open = 1.2,
                               .sl = 1.19,
                               .time_msc = opened * 1000,
                               .comment = "Morvane-magic"};
    // The checks follow this call without moving the clock or turning the event loop, so no poll
    // can have done the work.
    s.gateway_trade_lines.apply_fast_trade_visuals(BROKER_GATEWAY_HOST + ":session-1", account,
                                                   {streamed}, {}, true);

    // The record is found by account and ticket together; an empty one means the position was
    // never registered.
    const Json record = s.money_management.record(position_uid(account, 9101));
    ASSERT_FALSE(record.empty()) << "registered from the stream, before any poll";
    EXPECT_EQ(record.value("discovered_via", ""), "event");
    EXPECT_EQ(record.value("open_trade_kind", ""), "magic");
    const NativeChartView* view = panel(0).view();
    ASSERT_NE(view, nullptr);
    int boxes = 0;
    // Other kinds of drawing are skipped. Counting instead of stopping at the first box also
    // catches one drawn twice.
    for (const drawings::DrawingShape& shape : view->export_drawings_state().shapes) {
        if (shape.kind != drawings::ShapeKind::RiskReward)
            continue;
        ++boxes;
        // The first end is the entry in time and price, the second carries the stop.
        EXPECT_EQ(shape.ends().first.time, opened);
        EXPECT_DOUBLE_EQ(shape.ends().first.price, 1.2);
        EXPECT_DOUBLE_EQ(shape.ends().second.price, 1.19);
    }
    EXPECT_EQ(boxes, 1) << "its box stands on a chart of its symbol";
    window().close();
}

} // namespace
} // namespace morvane
