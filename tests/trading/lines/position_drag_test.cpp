/*
 * Tests how a dragged stop or target becomes a change of the position, first the pure policy
 * functions, then the whole path through the trade lines. A drag is imitated by handing the
 * chart's own shapes back with one price altered; the lines wait for the echoes to end, check the
 * level and call modify_position on the port. The fake port stores the completion, so each test
 * decides when and how the account answers. Time moves only through the scheduler, which makes the
 * waiting periods exact.
 */
#include "trade_lines_fixture.h"

#include "trading/lines/position_drag_policy.h"
#include "trading/lines/trade_line_ids.h"

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

TEST(PositionDragPolicy, FirstLevelsPastThePriceAndImmediateTriggers) {
    // With a point the tolerance here is a quarter of it, 0.01 / 4 = 0.0025; without one it is a
    // billionth of the price, 2000 * 1e-9 = 2e-6.
    EXPECT_DOUBLE_EQ(price_tolerance(2000.0, 0.01), 0.0025);
    EXPECT_DOUBLE_EQ(price_tolerance(2000.0, std::nullopt), 2e-6);

    DraggedLevels buy{Side::Buy, 2000.0, 1990.0, 0.01, 2005.0, std::nullopt, {}, true, false};
    CanonicalLevels out = canonicalize_trade_levels_for_side(buy);
    // A buy's stop belongs below 2000, so a first stop let go at 2005 is taken as the target
    // instead; the sell below mirrors this, its first target at 2005 becoming the stop.
    EXPECT_EQ(out.sl, std::nullopt);
    EXPECT_EQ(out.tp, 2005.0);
    DraggedLevels sell{Side::Sell, 2000.0, 2010.0, 0.01, std::nullopt, 2005.0, {}, false, true};
    out = canonicalize_trade_levels_for_side(sell);
    EXPECT_EQ(out.sl, 2005.0);
    EXPECT_EQ(out.tp, std::nullopt);
    // A position that already has a target keeps what was dragged.
    buy.previous = {std::nullopt, 2010.0};
    buy.tp = 2010.0;
    out = canonicalize_trade_levels_for_side(buy);
    EXPECT_EQ(out.sl, 2005.0);

    struct Case {
        Side side;
        std::optional<double> sl, tp;
        bool hit;
    };
    // With price 2000 and tolerance 0.0025 a level within the tolerance already counts as reached.
    // A buy stop triggers from 1999.9975 upwards and a buy target from 2000.0025 downwards; the
    // sell cases are the mirror image.
    const Case cases[] = {
        {Side::Buy, 1999.9975, {}, true},  {Side::Buy, 1999.997, {}, false},
        {Side::Buy, {}, 2000.0025, true},  {Side::Buy, {}, 2000.003, false},
        {Side::Buy, {}, 1995.0, true},     {Side::Sell, 2000.0025, {}, true},
        {Side::Sell, 2000.003, {}, false}, {Side::Sell, {}, 1999.997, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(position_levels_would_trigger_immediately(c.side, 2000.0, c.sl, c.tp, 0.01),
                  c.hit)
            << (c.side == Side::Buy ? "buy " : "sell ") << c.sl.value_or(0) << " "
            << c.tp.value_or(0);
    }
    // Without a side nothing can be judged, so the answer is false even for 2100, which as a buy's
    // stop would trigger.
    EXPECT_FALSE(position_levels_would_trigger_immediately(std::nullopt, 2000.0, 2100.0, {}, 0.01));
}

// Stands in for the account. Nothing is answered on its own: a test calls completions[i] to
// confirm or refuse sent[i], which allows late and out-of-order answers.
class FakeDragPort final : public PositionDragPort {
public:
    std::optional<PositionRow> live_position(Ticket ticket, const QString&) const override {
        if (!row || row->ticket != ticket)
            return std::nullopt;
        return row;
    }
    double chart_last_price(int) const override { return 0.0; }
    std::optional<double> default_take_profit(double entry, double sl, Side, int,
                                              double) const override {
        if (!default_tp)
            return std::nullopt;
        // Puts the target twice as far from the entry as the stop, on the other side: entry 1.2
        // and stop 1.1940 give 1.2120.
        return entry + 2 * (entry - sl);
    }
    void modify_position(Ticket ticket, const QString&, std::optional<double> sl,
                         std::optional<double> tp, std::function<void(bool)> done) override {
        sent.push_back({ticket, sl, tp});
        completions.push_back(std::move(done));
    }
    void show_error(const QString& message, Millis shown_for) override {
        errors << message;
        error_times.push_back(shown_for);
    }
    void kick_sync_burst() override { ++bursts; }

    struct Sent {
        Ticket ticket;
        std::optional<double> sl, tp;
    };
    std::optional<PositionRow> row;
    bool default_tp = false;
    std::vector<Sent> sent;
    std::vector<std::function<void(bool)>> completions;
    QStringList errors;
    std::vector<Millis> error_times;
    int bursts = 0;
};

class PositionDrags : public TradeLinesFixture {
protected:
    // Starts each test from a drawn buy at 1.2 with stop 1.1950, no target and the price at
    // 1.2010. The last advance lets the scheduled drawing run; without it the view would have no
    // stop line to drag.
    void SetUp() override {
        view = &host.open(1, "EURUSD");
        lines.set_drag_port(&port);
        PositionRow row;
        row.ticket = 11;
        row.symbol = "EURUSD";
        row.side = Side::Buy;
        row.volume = 1.0;
        row.price_open = 1.2;
        row.price_current = 1.2010;
        row.sl = 1.1950;
        port.row = row;
        lines.create_lines_for_position(1, "EURUSD", 11, 1.2, 1.1950, {}, Side::Buy, 1.0, ACCOUNT);
        scheduler.advance(35ms);
    }

    // The chart hands back its lines with the stop at `sl`, as after a drag.
    void drag_stop_to(double sl) {
        // Works on a copy, so the view keeps its old stop until the lines themselves redraw it.
        drawings::DrawingsPayload echo = view->export_trade_positions_state();
        for (drawings::DrawingShape& shape : echo.shapes) {
            if (shape.style.get(keys::ROLE) == "sl")
                shape.geometry = drawings::AtPrice{sl};
        }
        lines.handle_trade_positions_changed(1, "EURUSD", echo);
    }
    // Reads what the chart shows, whereas get_position_snapshot gives what the lines hold; the two
    // can differ until a redraw. A missing stop line reads as 0.0.
    double shown_stop() const {
        const drawings::DrawingShape* sl =
            view->export_trade_positions_state().find("trade-" + uid_slug(ACCOUNT + ":11") + "-sl");
        return sl ? sl->price() : 0.0;
    }

    NativeChartView* view = nullptr;
    FakeDragPort port;
};

TEST_F(PositionDrags, ABurstOfEchoesSendsOneModificationWithTheLastLevels) {
    drag_stop_to(1.1960);
    scheduler.advance(100ms);
    drag_stop_to(1.1970);
    // Each echo restarts the 260 ms wait: 259 ms after the second one nothing has gone out,
    // although 359 ms have passed since the first.
    scheduler.advance(259ms);
    EXPECT_TRUE(port.sent.empty());
    scheduler.advance(1ms);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].sl, 1.1970);
    EXPECT_EQ(port.sent[0].tp, std::nullopt);

    // The account confirms; a poll that still has the old stop does not move the line back.
    port.completions[0](true);
    EXPECT_EQ(port.bursts, 1);
    // This row still has stop 1.1950, as a poll would that was taken before the change reached the
    // account.
    PositionRow stale = *port.row;
    lines.sync_open_positions_cache({stale}, ACCOUNT);
    scheduler.advance(4s);
    EXPECT_EQ(lines.get_position_snapshot(11, ACCOUNT).sl, 1.1970);
    stale.sl = 1.1970;
    lines.sync_open_positions_cache({stale}, ACCOUNT);
    scheduler.advance(200ms);
    EXPECT_FALSE(lines.has_position_drag(1)) << "the poll with the sent stop ends the hold";
    EXPECT_DOUBLE_EQ(shown_stop(), 1.1970);
}

TEST_F(PositionDrags, ADraggedStopGoesOutAtTheSymbolsDigitsAndThePollWithItEndsTheHold) {
    drag_stop_to(1.196047); // Where the pointer let go, between two prices of the symbol.
    scheduler.advance(260ms);
    ASSERT_EQ(port.sent.size(), 1u);
    // 1.196047 rounds to 1.19605 at five digits. The poll will report the rounded price, so that
    // is the one the hold has to be compared with.
    EXPECT_DOUBLE_EQ(*port.sent[0].sl, 1.19605);
    port.completions[0](true);
    PositionRow polled = *port.row;
    polled.sl = 1.19605;
    lines.sync_open_positions_cache({polled}, ACCOUNT);
    scheduler.advance(200ms);
    EXPECT_FALSE(lines.has_position_drag(1));
    EXPECT_DOUBLE_EQ(shown_stop(), 1.19605);
}

TEST_F(PositionDrags, AStopDraggedAmongTheChartsDrawingsIsSentToo) {
    // Here the trade shapes arrive mixed into the report of ordinary drawings and through
    // handle_drawings_changed, which must lead to the same delayed sending.
    drawings::DrawingsPayload report = view->export_drawings_state();
    for (drawings::DrawingShape shape : view->export_trade_positions_state().shapes) {
        if (shape.style.get(keys::ROLE) == "sl")
            shape.geometry = drawings::AtPrice{1.1930};
        report.shapes.append(shape);
    }
    lines.handle_drawings_changed(1, "EURUSD", report);
    scheduler.advance(260ms);
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].sl, 1.1930);
}

TEST_F(PositionDrags, AnEchoThatMovesNothingSendsNothing) {
    drag_stop_to(1.1950);
    scheduler.advance(1s);
    EXPECT_TRUE(port.sent.empty());
}

TEST_F(PositionDrags, AStopAboveThePriceIsRefusedAndTheLinesGoBack) {
    drag_stop_to(1.2020);
    // The stop at 1.2020 lies above the price of 1.2010. As the position already has a stop, it is
    // not reinterpreted as a target but refused before reaching the port.
    scheduler.advance(1s);
    EXPECT_TRUE(port.sent.empty());
    EXPECT_EQ(port.errors, QStringList{"Ignored immediate-trigger trade level for ticket=11."});
    EXPECT_EQ(port.error_times, std::vector<Millis>{5000ms});
    EXPECT_DOUBLE_EQ(shown_stop(), 1.1950);
}

TEST_F(PositionDrags, AFailedChangePutsTheLinesBackAndIgnoresEchoesAMoment) {
    drag_stop_to(1.1900);
    scheduler.advance(260ms);
    ASSERT_EQ(port.sent.size(), 1u);
    port.completions[0](false);
    clock.set_now(clock.now_ms() / 1000 -
                  3600); // The wall clock set back an hour shortens nothing.
    scheduler.advance(700ms);
    EXPECT_DOUBLE_EQ(shown_stop(), 1.1950);
    // This echo comes 700 ms after the failure and is dropped. The next 120 ms bring the time to
    // 820 ms, past the 800 ms limit, so the drag to 1.1920 counts again.
    drag_stop_to(1.1910);
    scheduler.advance(120ms);
    EXPECT_EQ(port.sent.size(), 1u) << "ignored within 800 ms";
    drag_stop_to(1.1920);
    scheduler.advance(260ms);
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[1].sl, 1.1920);
}

TEST_F(PositionDrags, AnAnswerToAnOlderDragLeavesTheNewerOneAlone) {
    drag_stop_to(1.1900);
    scheduler.advance(260ms);
    ASSERT_EQ(port.sent.size(), 1u);
    // The trader drags again while the first change is still out; then the first one fails.
    drag_stop_to(1.1930);
    port.completions[0](false);
    scheduler.run_due();
    // The failure belongs to 1.1900; rolling back now would wipe out the newer drag and its
    // pending send.
    EXPECT_EQ(lines.get_position_snapshot(11, ACCOUNT).sl, 1.1930);
    EXPECT_TRUE(lines.has_position_drag(1));
    scheduler.advance(260ms);
    ASSERT_EQ(port.sent.size(), 2u);
    EXPECT_EQ(port.sent[1].sl, 1.1930);
    port.completions[1](true);
    // A single burst after both answers shows that the failed change did not ask for a poll.
    EXPECT_EQ(port.bursts, 1);
}

TEST_F(PositionDrags, AChangeConfirmedAfterItsLinesWentIsStillPolledFor) {
    drag_stop_to(1.1900);
    scheduler.advance(260ms);
    ASSERT_EQ(port.sent.size(), 1u);
    // The lines go while the change is out, so handling the answer must not depend on their still
    // being there.
    lines.remove_position_lines(11, ACCOUNT);
    port.completions[0](true);
    EXPECT_EQ(port.bursts, 1);
}

TEST_F(PositionDrags, AStopWithoutTargetTakesTheDefaultTakeProfit) {
    port.default_tp = true;
    drag_stop_to(1.1940);
    scheduler.advance(260ms);
    ASSERT_EQ(port.sent.size(), 1u);
    // The stop is 0.006 below the entry, so the target is expected at 1.2 + 0.012 = 1.212.
    EXPECT_NEAR(*port.sent[0].tp, 1.2 + 2 * (1.2 - 1.1940), 1e-9);
}

TEST_F(PositionDrags, AChartWaitsWhileItsDragIsOut) {
    drag_stop_to(1.1900);
    EXPECT_TRUE(lines.has_position_drag(1));
    // A profit poll meanwhile neither redraws nor badges the dragged lines.
    PositionRow row = *port.row;
    row.profit = 12.0;
    lines.update_existing_position_profits({row}, ACCOUNT);
    // Long enough for the change to be sent, but its completion is never called, so the drag is
    // still out when the badge is read.
    scheduler.advance(600ms);
    EXPECT_EQ(
        view->export_trade_positions_state().shapes.front().style.get(keys::PROFIT_BADGE_TEXT),
        "P/L 0.00");
}

} // namespace
} // namespace morvane::test
