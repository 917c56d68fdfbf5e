#include "chart/drawings/model/shape.h"
#include "order_fixture.h"
#include "trading/accounts/live_book.h"
#include "trading/orders/money_management_settings.h"
#include "trading/orders/pending/pending_order_drags.h"
#include "trading/orders/pending/pending_order_sync.h"

#include <cmath>

namespace morvane {
namespace {

// Stands in for the chart. It notes each redraw with its delay and counts the book refreshes and
// sync bursts.
class DrawnLines final : public PendingOrderLineViews {
public:
    std::optional<MovingLine> moving_line(int) const override { return moving; }
    bool sync_suspended(int) const override { return false; }
    void draw(const PendingOrderState& state, Millis delay) override {
        drawn.push_back({state, delay});
    }
    void refresh_book() override { ++books; }
    void kick_sync_burst() override { ++bursts; }

    // While this is set, the user still holds that line, so shapes passed in are a preview and not
    // a release.
    std::optional<MovingLine> moving;
    std::vector<std::pair<PendingOrderState, Millis>> drawn;
    int books = 0, bursts = 0;
};

// Starts with one real order in the engine and a record that matches it, so any difference found
// later comes from the drag.
class Drags : public OrderFixture {
protected:
    static inline const QString TAG = "magic_0123456789";

    Drags() {
        drags.set_account_source(&account);
        drags.set_lines(&lines);
        // The quote of 1.1 lies above the limit of 1.09, which keeps the order pending instead of
        // filling it.
        quote("EURUSD", 1.1);
        const OrderRequest order{"EURUSD", OrderKind::BuyLimit, 0.2, 1.09, 1.085, 1.1};
        ticket = engine->order_create(SESSION, order).value().order;
        // broker_volume is kept beside volume because the two part once a moved stop is sized for
        // its risk.
        pending.put({.client_tag = TAG,
                     .chart_id = 1,
                     .symbol = "EURUSD",
                     .volume = 0.2,
                     .broker_volume = 0.2,
                     .price = 1.09,
                     .sl = 1.085,
                     .tp = 1.1,
                     .account_key = key,
                     .order_ticket = ticket});
    }

    // A line as the chart stores it. The style's tags say which order and which level it belongs
    // to; the price is in the geometry.
    static drawings::DrawingShape line(const QString& role, double price) {
        return {.id = role,
                .kind = drawings::ShapeKind::HLine,
                .style = drawings::ShapeStyle(Json{{"tag", "trade_pending_order"},
                                                   {"client_tag", TAG},
                                                   {"role", role},
                                                   {"symbol", "EURUSD"}}),
                .geometry = drawings::AtPrice{price}};
    }
    // An empty level leaves its line out of the shapes, as if the user had deleted it. The order
    // line sits at 1.0905 and not at 1.09, so a test would notice if its place were sent.
    void release(std::optional<double> sl, std::optional<double> tp = 1.1) {
        drawings::ShapeList shapes{line("order", 1.0905)};
        if (sl)
            shapes.push_back(line("sl", *sl));
        if (tp)
            shapes.push_back(line("tp", *tp));
        drags.process_drawings(1, "EURUSD", shapes);
    }
    // The record has to exist. Where it may be gone, tests ask pending.find() instead.
    const PendingOrderState& record() { return *pending.find(TAG); }
    // Called by the tests that need sizing; in the others the volume stays as it was.
    void size_for_risk() {
        drags.set_sizing(
            {.settings = [this] { return read_money_management_payload(store->state()); },
             .local_math = [this](const QString& symbol) { return local_math.math_for(symbol); }});
    }
    // A cancelled order gives a default row, not an error.
    PendingOrderRow order() {
        const auto rows = orders();
        return rows.empty() ? PendingOrderRow{} : rows.front();
    }
    // Time has to move first: settle() runs what is due but does not advance the clock, so by
    // itself it would leave the queued change waiting.
    void send() {
        scheduler.advance(PendingOrderDrags::SEND_DELAY);
        settle();
    }

    const QString key = MORVANE_DEMO_PREFIX + "1001";
    Ticket ticket = 0;
    DrawnLines lines;
    // The account key is asked for through a function, not copied, and must match the account_key
    // of the record.
    PendingOrderDrags drags{{clock, scheduler, workers, status, pending, [this] { return key; }}};
};

TEST_F(Drags, AReleasedStopIsShownAtOnceAndSentOnceAtTheOrdersPrice) {
    release(1.08);
    EXPECT_EQ(record().sl, 1.08);
    ASSERT_FALSE(lines.drawn.empty());
    EXPECT_EQ(lines.drawn.back().second, PendingOrderDrags::REDRAW_DELAY);
    EXPECT_DOUBLE_EQ(order().sl, 1.085) << "not before 280 ms";
    send();
    EXPECT_DOUBLE_EQ(order().sl, 1.08);
    EXPECT_DOUBLE_EQ(order().price, 1.09) << "the order line's place is never sent";
    EXPECT_DOUBLE_EQ(order().tp, 1.1);
    EXPECT_DOUBLE_EQ(order().volume, 0.2);
    EXPECT_EQ(lines.books, 1);
    // The drag outlives the answer so that an older book cannot pull the line back; inflight alone
    // is cleared.
    ASSERT_TRUE(record().drag);
    EXPECT_FALSE(record().drag->inflight);
}

// With five digits 1.0812345 becomes 1.08123 and 1.1000049 becomes 1.1. Without the rounding, the
// target would count as moved by a fraction no price can have.
TEST_F(Drags, AReleasedLevelIsTakenAtTheSymbolsDigits) {
    size_for_risk();
    release(1.0812345, 1.1000049); // Where the pointer let go, between two prices of the symbol.
    EXPECT_DOUBLE_EQ(record().sl.value_or(0), 1.08123);
    EXPECT_DOUBLE_EQ(record().tp.value_or(0), 1.1) << "the same target, so no change to it";
    send();
    EXPECT_DOUBLE_EQ(order().sl, 1.08123);
    EXPECT_DOUBLE_EQ(record().sl.value_or(0), 1.08123);
}

// Covers two ways in which a queued change goes out of date: the level returns to its old place,
// or a newer drag replaces it.
TEST_F(Drags, AStopDroppedBackOnItsLevelOrReplacedSendsOnlyTheLast) {
    release(1.08);
    release(1.085);
    send();
    EXPECT_FALSE(record().drag) << "dropped back: the queued change is gone";
    EXPECT_EQ(lines.books, 0) << "nothing was sent";

    release(1.08);
    clock.advance(100ms);
    release(1.07);
    // The releases are 100 ms apart, so with a delay of 280 ms their timers fall due at 280 and
    // 380 ms. The clock reaches 380 here and both run, yet one change goes out.
    send();
    EXPECT_DOUBLE_EQ(order().sl, 1.07);
    EXPECT_EQ(lines.books, 1) << "the first timer found another token";
}

TEST_F(Drags, APreviewIsNeverSentAndARemovedLineRemovesNoLevel) {
    lines.moving = PendingOrderLineViews::MovingLine{TAG, "tp"};
    // The stop stays on its level while the target moves to 1.11, which the record shows but the
    // engine must not receive.
    release(1.085, 1.11);
    EXPECT_EQ(record().tp, 1.11);
    send();
    EXPECT_DOUBLE_EQ(order().tp, 1.1);

    lines.moving.reset();
    // Both lines are gone. That is not taken as a wish to remove the levels, so the order keeps
    // its stop and target.
    release(std::nullopt, std::nullopt);
    EXPECT_EQ(record().tp, 1.1) << "the preview ended without a change";
    send();
    EXPECT_DOUBLE_EQ(order().sl, 1.085);
    EXPECT_DOUBLE_EQ(order().tp, 1.1);
}

TEST_F(Drags, ADragThatIsNotCarriedOutPutsTheLinesBack) {
    release(1.08);
    // Cut after the release, so the change is already queued and the failure comes when it is due.
    account.connected = {};
    send();
    EXPECT_EQ(record().sl, 1.085) << "never sent: the old stop is back";
    EXPECT_FALSE(record().drag);
    EXPECT_EQ(lines.drawn.back().second, Millis(0)) << "redrawn at once";
    EXPECT_EQ(last_message(), "Pending order modify failed: not connected");
}

TEST_F(Drags, AFailedModificationPutsBackAndIgnoresEchoesForAWhile) {
    // The order goes from the engine while the record stays, so the modification is really sent
    // and really refused.
    ASSERT_TRUE(engine->pending_order_cancel(SESSION, {ticket, "EURUSD"}));
    release(1.08);
    send();
    EXPECT_EQ(record().sl, 1.085);
    EXPECT_TRUE(last_message().startsWith("Pending order modify failed: "))
        << qUtf8Printable(last_message());
    const std::size_t drawn = lines.drawn.size();
    // No fake time has passed since the failure. Redrawing the old lines can report shapes again,
    // and acting on them would start the refused change anew.
    release(1.07);
    EXPECT_EQ(lines.drawn.size(), drawn) << "an echo within 800 ms is not acted on";
    EXPECT_EQ(record().sl, 1.085);
}

// The entry of 1.09 is 20 pips from the stop of 1.088, so a risk of 100 at 10 a pip per lot gives
// 100 / 200 = 0.5. That is a display value; the broker's order stays at 0.2.
TEST_F(Drags, AMovedStopShowsTheVolumeForTheRiskWhileTheOrderKeepsItsOwn) {
    size_for_risk();
    release(1.088, std::nullopt); // 20 pips at 10 a pip for a risk of 100.
    settle();
    EXPECT_DOUBLE_EQ(record().volume, 0.5);
    EXPECT_DOUBLE_EQ(record().broker_volume, 0.2);
    send();
    EXPECT_DOUBLE_EQ(order().volume, 0.2);
    EXPECT_DOUBLE_EQ(order().sl, 1.088);
    EXPECT_DOUBLE_EQ(record().volume, 0.5);

    clock.advance(1s);
    // The stop is passed again at its present level, so the target is the one change.
    release(1.088, 1.12); // A target alone sizes nothing.
    settle();
    EXPECT_DOUBLE_EQ(record().volume, 0.5);
}

// From 1.09 to 1.08 is 100 pips, so the risk of 100 gives 100 / 1000 = 0.1. When the stop is
// refused, that volume no longer fits and the old 0.2 returns together with the old stop.
TEST_F(Drags, ARefusedStopPutsBackTheVolumeWithIt) {
    size_for_risk();
    ASSERT_TRUE(engine->pending_order_cancel(SESSION, {ticket, "EURUSD"}));
    release(1.08);
    settle();
    EXPECT_DOUBLE_EQ(record().volume, 0.1) << "sized for the new stop";
    send();
    EXPECT_EQ(record().sl, 1.085);
    EXPECT_DOUBLE_EQ(record().volume, 0.2);
}

// The shapes hold no order line at all. The "badge" at 1.2 must not be taken for one, or the
// record's price would jump away from 1.09.
TEST_F(Drags, OnlyTheOrderLineGivesTheOrderPrice) {
    release(1.08);
    // The stop back on its level, beside a line of a role that is no order line.
    drags.process_drawings(1, "EURUSD", {line("sl", 1.085), line("tp", 1.1), line("badge", 1.2)});
    EXPECT_FALSE(record().drag);
    EXPECT_DOUBLE_EQ(record().price, 1.09);
}

// The other sessions' sync drops a record whose order its polls have missed for a while; the
// grace counts from the trader's last work on the order's lines.
TEST_F(Drags, AnOrderWhoseLinesTheTraderWorksOnOutlastsTheGraceOfMissedPolls) {
    // Shows one chart with the symbol, draws nothing and reports no cancel hold, so the grace
    // alone decides whether the record stays.
    class NoLines final : public PendingOrderLineSync {
    public:
        std::vector<ChartShowing> charts() const override { return {{1, "EURUSD"}}; }
        void draw_line(const PendingOrderState&, const QString&, std::optional<Millis>) override {}
        void remove_line(const QString&, Ticket, const QString&) override {}
        void prune(const QString&) override {}
        bool cancel_hold_active(const QString&, Ticket, const QString&, const QString&) override {
            return false;
        }
    } no_lines;
    LiveBook book;
    PendingOrderSync sync{{clock, pending, book}};
    sync.set_lines(&no_lines);
    // A poll that lists nothing for the account, so the record's order counts as missed.
    const auto missed = [&] { sync.sync_pending_order_lines(key, {}, {}); };

    missed();
    clock.advance(1500ms);
    lines.moving = PendingOrderLineViews::MovingLine{TAG, "sl"};
    release(1.08); // A preview while the line still moves.
    clock.advance(1000ms);
    // 2500 ms after the first miss but 1000 ms after the preview. The later moment counts, so the
    // record stays.
    missed();
    ASSERT_NE(pending.find(TAG), nullptr) << "seen 1000 ms ago, while it was dragged";

    clock.advance(1000ms);
    lines.moving.reset();
    release(1.07); // Released: the change is queued.
    clock.advance(1500ms);
    missed();
    EXPECT_NE(pending.find(TAG), nullptr);
    // Brings the time since the release to 3400 ms. The check before it, at 1500 ms, was still
    // within the grace.
    clock.advance(1900ms);
    missed();
    EXPECT_EQ(pending.find(TAG), nullptr) << "and once the grace has run out, it goes";
}

// One modification of an order is out at a time: a drag released while the last one is unanswered
// goes out once that answer is in.
TEST_F(Drags, ADragReleasedWhileTheLastIsUnansweredGoesOutAfterItsAnswer) {
    standin::StandIn server{{}, &clock};
    ASSERT_TRUE(succeeded(server.start()));
    RelayAccount relay{server, engine, clock};
    // Replaces the demo account from the constructor, since the engine answers at once and cannot
    // leave a command open.
    drags.set_account_source(&relay);
    const auto tick = relay.trading().queries().symbol_tick("EURUSD");
    ASSERT_TRUE(tick);
    // Taken from the relay's own bid, as quote() sets no price there. The limit lies 0.005 below
    // it and so stays pending.
    const double at = tick->bid - 0.005;
    const auto placed = relay.trading().order_create(
        {"EURUSD", OrderKind::BuyLimit, 0.2, at, at - 0.005, at + 0.01});
    ASSERT_TRUE(placed);
    // The record takes over the relay's ticket and levels. With those of the demo order, the drag
    // would address an order the relay does not know.
    PendingOrderState state = record();
    state.order_ticket = placed->order;
    state.price = at;
    state.sl = at - 0.005;
    state.tp = at + 0.01;
    pending.put(state);
    const auto modifies = [&] {
        return std::ranges::count_if(server.relay().requests(), [](const Json& request) {
            return first_text(request, {"cmd"}) == "order.modify";
        });
    };
    // Order and target lines stay where they are, so each call is a move of the stop alone.
    const auto drop_stop = [&](double sl) {
        drags.process_drawings(1, "EURUSD",
                               {line("order", at), line("sl", sl), line("tp", at + 0.01)});
    };

    server.relay().stall("order.modify");
    drop_stop(at - 0.006);
    // The scheduler is advanced without send(), because its settle() would wait for a worker that
    // cannot finish while the relay is stalled.
    scheduler.advance(PendingOrderDrags::SEND_DELAY);
    ASSERT_TRUE(wait_until([&] { return modifies() == 1; }));
    drop_stop(at - 0.007);
    scheduler.advance(PendingOrderDrags::SEND_DELAY);
    ASSERT_TRUE(record().drag);
    EXPECT_TRUE(record().drag->dirty) << "held back while the first is unanswered";

    server.relay().release();
    // The first answer has to be in before time moves on, as the second change is held back until
    // then.
    ASSERT_TRUE(wait_until([&] { return workers.is_idle(); }));
    scheduler.advance(PendingOrderDrags::SEND_DELAY);
    ASSERT_TRUE(wait_until([&] { return modifies() == 2; }));
    settle();
    // Checked again after settling: the second change goes out once, and its answer starts no
    // third.
    EXPECT_EQ(modifies(), 2);
    // The level of the second drag. The tolerance covers the arithmetic on the relay's bid.
    EXPECT_NEAR(record().sl.value_or(0), at - 0.007, 1e-9);
    ASSERT_TRUE(record().drag);
    EXPECT_FALSE(record().drag->inflight);
}

TEST_F(Drags, SetControlsAreRefused) {
    const QString refusal = "Chart SET controls for pending orders are disabled. Use the Magic "
                            "tool to place pending orders.";
    // Zero, negative and not-a-number prices are dropped without a message, while a usable price
    // gets the refusal.
    const struct {
        double price;
        bool refused;
    } cases[] = {{0.0, false}, {-1.09, false}, {std::nan(""), false}, {1.09, true}};
    for (const auto& c : cases) {
        // Clears the messages of the case before, so that a silent case does not find an old
        // refusal.
        toasts.clear();
        drags.request_place_from_chart(TAG, c.price);
        EXPECT_EQ(last_message(), c.refused ? refusal : QString()) << c.price;
    }
    // The one order is that of the constructor; no request has placed another.
    EXPECT_EQ(orders().size(), 1u);
}

} // namespace
} // namespace morvane
