/*
 * Drives a TradeRaysManager over the fixture's fake host and checks what reaches the charts. A
 * call records a position or an order, a flush is scheduled, and once the test moves the scheduler
 * the lines appear in the view: positions in its trade positions state, orders among its drawings.
 * Nothing is drawn by waiting in real time, so an expectation holds for the exact moment the
 * scheduler was advanced to. Tests share no state, since each gets a fresh fixture; the waits they
 * rely on are 35 ms before a flush and 500 ms between badge updates.
 */
#include "trade_lines_fixture.h"

#include "base/core/files.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "chart/drawings/model/shape_tags.h"
#include "support/sandbox.h"
#include "trading/lines/classic_latency.h"
#include "trading/lines/trade_line_ids.h"

#include <QTemporaryDir>

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

// A position's uid is its account key, a colon and its ticket. 11 is the ticket that open_buy
// uses, so the three ids below match its lines only as long as both agree.
const QString UID = ACCOUNT + ":11";
const QString ENTRY = "trade-" + uid_slug(UID) + "-entry";
const QString SL = "trade-" + uid_slug(UID) + "-sl";
const QString TP = "trade-" + uid_slug(UID) + "-tp";

// A buy limit of the account's at 1.09 with its stop at 1.085, placed as ticket 77.
PendingLineRow placed_buy_limit() {
    // It carries no symbol figures of its own, so its profit texts come from the host's catalog
    // until a test fills in math. It has no target either; a test that wants a TP line sets one.
    return {.client_tag = "magic_0123456789",
            .symbol = "EURUSD",
            .order_kind = "buy_limit",
            .side = Side::Buy,
            .volume = 1.0,
            .price = 1.09,
            .sl = 1.085,
            .account_key = ACCOUNT,
            .order_ticket = 77,
            .state = "placed"};
}

class TradeRays : public TradeLinesFixture {
protected:
    // The symbol is in lower case on purpose of the check: the charts say "EURUSD", so the lines
    // appear only if case is ignored. No delay means the usual 35 ms wait, and a negative one
    // records the position without scheduling a flush.
    void open_buy(int chart_id = 1, std::optional<Millis> delay = {}) {
        lines.create_lines_for_position(chart_id, "eurusd", 11, 1.1, 1.0950, 1.1060, Side::Buy, 0.5,
                                        ACCOUNT, delay);
    }
};

TEST_F(TradeRays, APositionIsDrawnOnItsChartOnceItsChangesHaveSettled) {
    NativeChartView& view = host.open(1, "EURUSD");
    open_buy();
    scheduler.advance(10ms);
    open_buy();
    scheduler.advance(10ms);
    // 20 ms after the first call the 35 ms wait is still running, so neither call has drawn
    // anything.
    EXPECT_TRUE(shown(view).isEmpty());
    scheduler.advance(35ms);
    // The stop is 0.005 from the entry, 500 points, times 0.5 lots: 250.00 lost. The target is 600
    // points away: 300.00 gained.
    EXPECT_EQ(shown(view), QStringList({ENTRY + " BUY 0.5", SL + " sl-250.00", TP + " tp+300.00"}));
    const drawings::DrawingShape& entry = *view.export_trade_positions_state().find(ENTRY);
    EXPECT_TRUE(entry.locked);
    EXPECT_EQ(entry.style.get(keys::STROKE_COLOR), "#FFD400");
    EXPECT_EQ(entry.style.get(keys::TAG), drawings::TAG_POSITION_LINE);
    EXPECT_EQ(entry.style.get(keys::UID), UID);
    EXPECT_EQ(badge(view, ENTRY), "P/L 0.00");
    EXPECT_EQ(view.export_trade_positions_state().find(SL)->style.get(keys::STROKE_COLOR),
              "#FF3B30");
    EXPECT_FALSE(view.export_trade_positions_state().find(SL)->locked);

    // The light theme's accent, once the lines are built again.
    host.mode = ThemeMode::Light;
    // Colours are chosen when the lines are built, so the new theme shows after a flush. Even a
    // delay of 0 goes through the scheduler, hence the run_due.
    lines.schedule_chart_flush(1, {}, 0ms);
    scheduler.run_due();
    EXPECT_EQ(view.export_trade_positions_state().find(ENTRY)->style.get(keys::STROKE_COLOR),
              "#F97316");
}

TEST_F(TradeRays, AnImmediateFlushSendsWhatWasRecordedWithoutOne) {
    NativeChartView& view = host.open(1, "EURUSD");
    // With -1 ms no timer starts, and a whole second passes without a line.
    open_buy(1, -1ms);
    scheduler.advance(1s);
    EXPECT_TRUE(shown(view).isEmpty());
    // This sends within the call; the scheduler is not moved before the lines are checked.
    lines.flush_position_overlays_now(std::vector<int>{1});
    EXPECT_EQ(shown(view).size(), 3);
}

TEST_F(TradeRays, ANewViewOfAChartGetsItsLinesAgain) {
    host.open(1, "EURUSD");
    open_buy();
    scheduler.advance(35ms);
    // The layout changes: the chart's view is a new object, elsewhere or where the old one was.
    EXPECT_EQ(shown(host.open(1, "EURUSD")).size(), 0);
    lines.schedule_chart_flush(1, {}, 0ms);
    scheduler.run_due();
    EXPECT_EQ(shown(*host.chart_view(1)).size(), 3);

    // Address, chart id and recorded positions are all as before, so a manager that compared view
    // pointers alone would take the lines as already sent and leave the new view empty.
    NativeChartView& same_place = host.replace_in_place(1);
    lines.schedule_chart_flush(1, {}, 0ms);
    scheduler.run_due();
    EXPECT_EQ(shown(same_place).size(), 3);
}

TEST_F(TradeRays, AChartBeingDraggedWaitsAndIsDroppedAfterSixtyRetries) {
    NativeChartView& view = host.open(1, "EURUSD");
    NativeChartView& other = host.open(2, "EURUSD");
    suspended.insert(1);
    open_buy(1);
    lines.create_lines_for_position(2, "EURUSD", 12, 1.2, {}, {}, Side::Sell, 1.0, ACCOUNT);
    // The first try comes at 35 ms and the retries 180 ms apart, so this moment is the fifty-ninth
    // retry. Chart 2 is not suspended and gets its line without waiting for chart 1.
    scheduler.advance(35ms + 59 * 180ms);
    EXPECT_TRUE(shown(view).isEmpty());
    EXPECT_EQ(shown(other).size(), 1);
    suspended.clear();
    scheduler.advance(180ms);
    EXPECT_EQ(shown(view).size(), 3) << "the sixtieth retry still flushes";

    suspended.insert(1);
    // Moves the stop and takes the target away. If this reached the chart it would show two lines,
    // so the three counted below prove that the flush was dropped.
    lines.refresh_position_lines(11, ACCOUNT, 1.0940, std::nullopt);
    // One interval beyond the sixtieth retry, with the drag still on, uses the retries up. Ending
    // the drag afterwards revives nothing, even after ten seconds.
    scheduler.advance(35ms + 61 * 180ms);
    suspended.clear();
    scheduler.advance(10s);
    EXPECT_EQ(shown(view).size(), 3) << "dropped until the next schedule";
    lines.schedule_chart_flush(1);
    scheduler.advance(35ms);
    EXPECT_EQ(shown(view).size(), 2);

    // Sent at once, a chart's position lines wait 50 ms at a time, twenty times.
    suspended.insert(1);
    // Puts the target back, so a successful send raises the count from two to three.
    lines.create_lines_for_position(1, "EURUSD", 11, 1.1, 1.0940, 1.1060, Side::Buy, 0.5, ACCOUNT,
                                    -1ms);
    lines.flush_position_overlays_now(std::vector<int>{1});
    // Nineteen retries, 950 ms, pass during the drag; the next 50 ms bring the twentieth, after
    // the drag has ended.
    scheduler.advance(19 * 50ms);
    suspended.clear();
    scheduler.advance(50ms);
    EXPECT_EQ(shown(view).size(), 3) << "the twentieth retry still sends";
    suspended.insert(1);
    // Without a target a send would leave two lines, so a count still at three means that nothing
    // was sent.
    lines.create_lines_for_position(1, "EURUSD", 11, 1.1, 1.0940, {}, Side::Buy, 0.5, ACCOUNT,
                                    -1ms);
    lines.flush_position_overlays_now(std::vector<int>{1});
    scheduler.advance(21 * 50ms);
    suspended.clear();
    scheduler.advance(1s);
    EXPECT_EQ(shown(view).size(), 3) << "dropped after the twentieth";
}

TEST_F(TradeRays, ProfitsReachTheBadgesAtMostTwiceASecond) {
    NativeChartView& view = host.open(1, "EURUSD");
    open_buy();
    lines.create_lines_for_position(1, "EURUSD", 12, 1.2, {}, {}, Side::Sell, 1.0, ACCOUNT);
    scheduler.advance(35ms);
    const QString other = "trade-" + uid_slug(ACCOUNT + ":12") + "-entry";
    // Volume and opening price repeat what the lines were created with, so reports built here
    // differ from the records only in profit or in the levels passed.
    const auto row = [](Ticket ticket, double profit, double sl, double tp, Side side) {
        PositionRow r;
        r.ticket = ticket;
        r.symbol = "EURUSD";
        r.side = side;
        r.volume = ticket == 11 ? 0.5 : 1.0;
        r.price_open = ticket == 11 ? 1.1 : 1.2;
        r.sl = sl;
        r.tp = tp;
        r.profit = profit;
        return r;
    };
    // Five reports 90 ms apart span 450 ms, short of the half second, so the badges still read
    // 0.00. The next 50 ms complete it and show the last report alone: 10 * 5 = 50.00 and -1.5 * 5
    // = -7.50.
    for (int i = 1; i <= 5; ++i) {
        lines.sync_open_positions_cache(
            {row(11, 10.0 * i, 1.0950, 1.1060, Side::Buy), row(12, -1.5 * i, 0, 0, Side::Sell)},
            ACCOUNT);
        scheduler.advance(90ms);
    }
    EXPECT_EQ(badge(view, ENTRY), "P/L 0.00");
    scheduler.advance(50ms);
    EXPECT_EQ(badge(view, ENTRY), "P/L +50.00");
    EXPECT_EQ(badge(view, other), "P/L -7.50");

    // A level that moved redraws the lines, badge and all.
    lines.sync_open_positions_cache({row(11, 60.0, 1.0940, 1.1060, Side::Buy)}, ACCOUNT);
    // 35 ms is enough here because a moved stop goes through the ordinary flush, which carries the
    // new profit along instead of waiting for the badge interval.
    scheduler.advance(35ms);
    EXPECT_EQ(view.export_trade_positions_state().find(SL)->price(), 1.0940);
    EXPECT_EQ(badge(view, ENTRY), "P/L +60.00");

    // A quote that moves the profit by less than half a cent changes nothing.
    lines.update_existing_position_profits({row(11, 60.004, 0, 0, Side::Buy)}, ACCOUNT);
    EXPECT_EQ(lines.record(1, UID)->profit, 60.0);
    lines.update_existing_position_profits({row(11, 60.006, 0, 0, Side::Buy)}, ACCOUNT);
    EXPECT_EQ(lines.record(1, UID)->profit, 60.006);
    scheduler.advance(500ms);
    EXPECT_EQ(badge(view, ENTRY), "P/L +60.01");
    EXPECT_EQ(view.export_trade_positions_state().find(SL)->price(), 1.0940) << "levels untouched";
}

TEST_F(TradeRays, RemovingAndRestrictingTellWhichChartsLostThePosition) {
    NativeChartView& first = host.open(1, "EURUSD");
    host.open(2, "EURUSD");
    NativeChartView& third = host.open(3, "EURUSD");
    for (const int chart : {1, 2, 3})
        open_buy(chart);
    scheduler.advance(35ms);
    // The result names the charts that lost the position, not the one that keeps it. The lines
    // vanish on run_due, without the 35 ms wait.
    EXPECT_EQ(lines.restrict_position_to_chart(11, ACCOUNT, 2), (std::set<int>{1, 3}));
    scheduler.run_due();
    EXPECT_TRUE(shown(first).isEmpty());
    EXPECT_TRUE(shown(third).isEmpty());
    EXPECT_EQ(lines.get_position_snapshot(11, ACCOUNT).chart_ids, std::vector<int>{2});
    EXPECT_EQ(lines.remove_position_lines(11, ACCOUNT), std::set<int>{2});
    // Chart 2 was the last to hold the position, so a second removal has no chart to report.
    EXPECT_TRUE(lines.remove_position_lines(11, ACCOUNT).empty());
}

TEST_F(TradeRays, LinesOfAnotherAccountOrSymbolAreNotDrawn) {
    NativeChartView& view = host.open(1, "EURUSD");
    lines.create_lines_for_position(1, "EURUSD", 5, 1.1, {}, {}, Side::Buy, 1.0, "other:account");
    lines.create_lines_for_position(1, "GBPUSD", 6, 1.3, {}, {}, Side::Buy, 1.0, ACCOUNT);
    open_buy();
    scheduler.advance(35ms);
    // The three are the entry, stop and target of ticket 11. Tickets 5 and 6 would each add an
    // entry line if account or symbol were not checked.
    EXPECT_EQ(shown(view).size(), 3);
}

TEST_F(TradeRays, PendingOrdersFollowTheirRecordsAndLeaveTheTradersDrawings) {
    NativeChartView& view = host.open(1, "EURUSD");
    drawings::DrawingsPayload own;
    drawings::DrawingShape mine;
    mine.id = "native-0-mine";
    mine.kind = drawings::ShapeKind::HLine;
    mine.geometry = drawings::AtPrice{1.2};
    own.shapes.append(mine);
    // The trader's own line has to survive the flushes below and stay first, which is why the
    // order line is looked up at index 1 from here on.
    view.set_drawings_state(own);

    PendingLineRow order = placed_buy_limit();
    order.tp = 1.1;
    host.pending = {order};
    lines.create_pending_order_line(1, "EURUSD", order.client_tag, order.price, ACCOUNT);
    scheduler.advance(35ms);

    const auto texts = [&view] {
        QStringList seen;
        for (const drawings::DrawingShape& shape : view.export_drawings_state().shapes)
            seen << shape.id + " " + shape.style.get(keys::TEXT);
        return seen;
    };
    // The stop is 500 points from 1.09 and the target 1000, at one lot and 1 USD a point. The
    // underscore of the tag becomes a hyphen in the ids.
    EXPECT_EQ(texts(),
              QStringList({"native-0-mine ", "pending-magic-0123456789-order ORDER: BUY LIMIT",
                           "pending-magic-0123456789-sl SL  P/L -500.00",
                           "pending-magic-0123456789-tp TP  P/L +1,000.00"}));
    EXPECT_EQ(view.export_drawings_state().shapes[1].style.get(keys::STROKE_COLOR), "#69C9FF");

    // An order with figures of its own is drawn from what was built for it before. Drawings put in
    // from elsewhere lose the order lines until the next flush, even one whose orders are as they
    // were.
    order.math.point = 0.00001;
    order.math.point_value_usd = 1.0;
    host.pending = {order};
    const auto flush = [&] {
        lines.create_pending_order_line(1, "EURUSD", order.client_tag, order.price, ACCOUNT);
        scheduler.advance(35ms);
    };
    flush();
    const QStringList drawn = texts();
    ASSERT_EQ(drawn.size(), 4);
    flush();
    EXPECT_EQ(texts(), drawn);
    // The order rows have not changed since the last flush, so skipping the send on that ground
    // alone would leave the chart without its order lines.
    view.set_drawings_state(own, drawings::TradeLines::Replace);
    ASSERT_EQ(texts().size(), 1);
    flush();
    EXPECT_EQ(texts(), drawn);
    order.price = 1.091;
    host.pending = {order};
    flush();
    EXPECT_EQ(view.export_drawings_state().shapes[1].price(), 1.091);

    // A cancel hold hides it at once; once the records no longer hold it, it stays gone.
    host.canceled.insert(order.client_tag);
    lines.remove_pending_order_line(order.client_tag, 77, ACCOUNT);
    scheduler.advance(35ms);
    EXPECT_EQ(texts(), QStringList({"native-0-mine "}));
    host.canceled.clear();
    host.pending.clear();
    // With no rows left the order must stay away although its hold has ended. The call also serves
    // to start a flush.
    lines.prune_pending_orders(ACCOUNT);
    scheduler.advance(35ms);
    EXPECT_EQ(texts(), QStringList({"native-0-mine "}));

    // A draft has its red order line only.
    order.state = "";
    host.pending = {order};
    lines.prune_pending_orders(ACCOUNT);
    scheduler.advance(35ms);
    EXPECT_EQ(texts(),
              QStringList({"native-0-mine ", "pending-magic-0123456789-order SET: BUY LIMIT"}));
    const drawings::DrawingShape& draft = view.export_drawings_state().shapes[1];
    EXPECT_EQ(draft.style.get(keys::STROKE_COLOR), "#FF3B30");
    EXPECT_TRUE(draft.style.get(keys::SHOW_SET_BUTTONS));
}

TEST_F(TradeRays, TheStoresSymbolFiguresAreReadOnceUntilTheCatalogChanges) {
    NativeChartView& view = host.open(1, "EURUSD");
    host.open(2, "EURUSD");
    PendingLineRow order = placed_buy_limit();
    host.pending = {order};
    open_buy();
    lines.create_lines_for_position(1, "EURUSD", 12, 1.2, {}, {}, Side::Buy, 1.0, ACCOUNT);
    scheduler.advance(35ms);
    // The count so far is taken as the baseline, so the test does not depend on how many reads the
    // first drawing needs.
    const int reads = host.catalog_reads;
    // Every round records a new position and the order again, then flushes, so both paths get a
    // chance to read the store.
    for (int i = 0; i < 3; ++i) {
        lines.create_lines_for_position(1, "EURUSD", 13 + i, 1.2, {}, {}, Side::Buy, 1.0, ACCOUNT);
        lines.create_pending_order_line(2, "EURUSD", order.client_tag, order.price, ACCOUNT, 0ms);
        scheduler.advance(35ms);
    }
    EXPECT_EQ(host.catalog_reads, reads) << "neither a record nor a flush reads the store again";
    const auto order_stop = [&view] {
        const drawings::DrawingShape* sl =
            view.export_drawings_state().find("pending-magic-0123456789-sl");
        return sl ? sl->style.get(keys::TEXT) : QString();
    };
    EXPECT_EQ(order_stop(), "SL  P/L -500.00");

    // The catalog brings other figures: the lines are drawn with them.
    host.catalog["EURUSD"].point_value_usd = 2.0;
    // The kept figures hold until this call, which is what makes the changed catalog entry
    // visible. The stop's 500 points at 2 USD each then come to 1,000.00.
    lines.symbol_metadata_changed();
    scheduler.run_due();
    EXPECT_EQ(order_stop(), "SL  P/L -1,000.00");
    // A single read serves the order and all the positions redrawn with it.
    EXPECT_EQ(host.catalog_reads, reads + 1);
}

TEST_F(TradeRays, SymbolFiguresAskedOfTheAccountArriveLaterAndAreKept) {
    NativeChartView& view = host.open(1, "GBPJPY");
    // GBPJPY is not in the host's catalog, so the default figures cannot price a stop and the
    // account has to be asked.
    lines.create_lines_for_position(1, "GBPJPY", 11, 190.0, 189.5, {}, Side::Buy, 1.0, ACCOUNT);
    lines.create_lines_for_position(1, "GBPJPY", 12, 190.0, 189.0, {}, Side::Buy, 1.0, ACCOUNT);
    scheduler.advance(35ms);
    EXPECT_EQ(host.asked, QStringList{ACCOUNT + "/GBPJPY"}) << "one question at a time";
    // Until an answer comes the stop is drawn with a bare label rather than a made-up amount.
    // Index 1 is the stop of ticket 11, behind its entry.
    EXPECT_EQ(view.export_trade_positions_state().shapes[1].style.get(keys::TEXT), "SL");

    host.answers.front()(std::nullopt); // The account did not answer.
    // The failed answer was not kept, so recording another position of the symbol is enough to ask
    // once more.
    lines.create_lines_for_position(1, "GBPJPY", 13, 190.0, {}, {}, Side::Buy, 1.0, ACCOUNT);
    ASSERT_EQ(host.asked.size(), 2) << "a failure is asked again";
    LineSymbolMath info;
    info.trade_tick_size = 0.001;
    info.trade_tick_value = 0.65;
    host.answers.back()(info);
    scheduler.run_due();
    // 190.0 - 189.5 is 500 ticks of 0.001, and 500 * 0.65 at one lot is 325.00. The answer redraws
    // the lines by itself, with no new call to the manager.
    EXPECT_EQ(view.export_trade_positions_state().shapes[1].style.get(keys::TEXT), "sl-325.00");
    lines.create_lines_for_position(1, "GBPJPY", 14, 190.0, {}, {}, Side::Buy, 1.0, ACCOUNT);
    EXPECT_EQ(host.asked.size(), 2) << "an answer is kept";
}

TEST_F(TradeRays, PruningDropsClosedAndForeignLinesButHoldsNewOnes) {
    NativeChartView& view = host.open(1, "EURUSD");
    lines.create_lines_for_position(1, "EURUSD", 5, 1.1, {}, {}, Side::Buy, 1.0, "other:account");
    open_buy();
    lines.create_lines_for_position(1, "EURUSD", 12, 1.2, {}, {}, Side::Buy, 1.0, ACCOUNT);
    scheduler.advance(35ms);
    PositionRow listed;
    listed.ticket = 12;
    // The report lists ticket 12 alone. Ticket 5 goes at once because it belongs to another
    // account, while ticket 11 was drawn too recently to be given up.
    lines.prune_positions({listed}, ACCOUNT, 0ms);
    scheduler.run_due();
    EXPECT_FALSE(lines.record(1, "other:account:5"));
    EXPECT_TRUE(lines.record(1, UID)) << "just drawn: kept through a report that misses it";

    // Nor does the wall clock set back an hour stretch the hold.
    clock.set_now(clock.now_ms() / 1000 - 3600);
    // Five seconds outlast the hold only if it is measured by elapsed time. Measured by the wall
    // clock, the line's age would now be negative and it would stay for about another hour.
    scheduler.advance(5s);
    lines.prune_positions({listed}, ACCOUNT, 0ms);
    scheduler.run_due();
    EXPECT_FALSE(lines.record(1, UID));
    EXPECT_EQ(shown(view).size(), 1);
}

TEST_F(TradeRays, PruningClearsStalePositionLinesOutOfAChartsDrawings) {
    NativeChartView& view = host.open(1, "EURUSD");
    // Account and uid are left unset when empty, so a line without the key can be told from one
    // with an empty value.
    const auto line = [](const QString& id, Ticket ticket, const QString& account,
                         const QString& uid) {
        drawings::DrawingShape shape;
        shape.id = id;
        shape.kind = drawings::ShapeKind::HLine;
        shape.geometry = drawings::AtPrice{1.1};
        shape.style.set(keys::TAG, drawings::TAG_POSITION_LINE);
        shape.style.set(keys::TICKET, ticket);
        if (!account.isEmpty())
            shape.style.set(keys::ACCOUNT_KEY, account);
        if (!uid.isEmpty())
            shape.style.set(keys::UID, uid);
        return shape;
    };
    // Lines left in the drawings as an older session stored them, beside the trader's own.
    drawings::DrawingsPayload stored;
    drawings::DrawingShape mine;
    mine.id = "native-0-mine";
    mine.kind = drawings::ShapeKind::HLine;
    mine.geometry = drawings::AtPrice{1.2};
    stored.shapes.append(mine);
    stored.shapes.append(line("listed", 4, "", "ticket:4"));
    stored.shapes.append(line("closed", 5, ACCOUNT, {}));
    // It has the same ticket as the listed position but names another account, so a match by
    // ticket alone would wrongly keep it.
    stored.shapes.append(line("foreign", 4, "other:account", {}));
    view.set_drawings_state(stored);

    PositionRow listed;
    listed.ticket = 4;
    lines.prune_positions({listed}, ACCOUNT);
    scheduler.run_due();
    const drawings::DrawingsPayload& left = view.export_drawings_state();
    ASSERT_EQ(left.shapes.size(), 2);
    EXPECT_EQ(left.shapes[0].id, "native-0-mine");
    // The listed position's line now names the account it belongs to.
    EXPECT_EQ(left.shapes[1].id, "listed");
    EXPECT_EQ(left.shapes[1].style.get(keys::ACCOUNT_KEY), ACCOUNT);
    EXPECT_EQ(left.shapes[1].style.get(keys::UID), ACCOUNT + ":4");
}

TEST_F(TradeRays, EachFlushIsTracedOnceWhateverItSends) {
    // HOME points at a temporary directory so that the trace file is written and read there. The
    // directory is declared first and therefore outlives the variable that names it.
    const QTemporaryDir home;
    const ScopedEnvironment home_variable("HOME", home.path().toUtf8());
    const ScopedEnvironment traces("MORVANE_ENABLE_DIAGNOSTIC_TRACES", "1");
    const ScopedEnvironment latency_trace("MORVANE_CLASSIC_LATENCY_TRACE", "1");
    ClassicLatency latency(clock);
    lines.set_latency_trace(&latency);
    // Reads the whole file again on each call, one JSON object to a line. A file not yet written
    // counts as no events.
    const auto events = [] {
        std::vector<Json> read;
        const QByteArray text =
            read_file(diagnosis_file("magic_command_trace.log")).value_or(QByteArray());
        for (const QString& line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts))
            read.push_back(parse_json_text(line).value());
        return read;
    };
    const auto names = [&events] {
        QStringList seen;
        for (const Json& event : events())
            seen << QString::fromStdString(event.at("event").get<std::string>())
                        .remove("classic_latency_trade_rays_");
        return seen;
    };

    host.open(1, "EURUSD");
    for (int i = 0; i < 3; ++i) {
        open_buy();
        scheduler.advance(10ms);
    }
    // The calls came at 0, 10 and 20 ms and this reaches 35 ms, when the first call's timer fires.
    // The later calls joined that timer instead of restarting it, so flush_scheduled appears once.
    scheduler.advance(5ms);
    EXPECT_EQ(names(),
              QStringList({"create_lines_for_position", "flush_scheduled",
                           "create_lines_for_position", "create_lines_for_position", "flush_enter",
                           "set_positions_state", "set_positions_state_done"}));
    const std::vector<Json> first = events();
    EXPECT_EQ(first[0].value("entry", Json()), 1.1);
    // The key is present with a null value when the caller gave no delay, which differs from a
    // delay of 0.
    EXPECT_TRUE(first[0].contains("flush_delay_ms") && first[0].at("flush_delay_ms").is_null());
    EXPECT_EQ(first[5].at("shape_count"), 3);
    EXPECT_EQ(first[5].at("position_tickets"), Json::array({11}));

    // A flush asked for at once runs at once; the earlier timer's flush then finds nothing new
    // to send, and says so.
    lines.create_lines_for_position(1, "EURUSD", 11, 1.1, 1.0940, 1.1060, Side::Buy, 0.5, ACCOUNT);
    lines.schedule_chart_flush(1, {}, 0ms);
    scheduler.run_due();
    scheduler.advance(35ms);
    // A chart without a view is not entered.
    lines.schedule_chart_flush(5, {}, 0ms);
    scheduler.run_due();
    // Skips the seven events checked above. The second set_positions_state has no matching done
    // event because nothing was sent, and the closing flush_scheduled is chart 5's, with no
    // flush_enter after it.
    EXPECT_EQ(names().mid(7),
              QStringList({"create_lines_for_position", "flush_scheduled", "flush_rescheduled",
                           "flush_enter", "set_positions_state", "set_positions_state_done",
                           "flush_enter", "set_positions_state", "flush_scheduled"}));
}

} // namespace
} // namespace morvane::test
