/*
 * Checks what happens to open positions and pending orders when the user changes a level, closes
 * all or part, or cancels. The first tests call the pure rules for volumes and error texts. The
 * others go through PositionActions against the fixture's demo engine: a request may update lines
 * and in-flight state at once, while the answer arrives when settle() runs. Assertions placed
 * before settle() therefore check the immediate effect, and those after it check the broker's
 * state, the messages and what the lines were told.
 */
#include "order_fixture.h"

#include "trading/accounts/partial_close_holds.h"
#include "trading/orders/position_close_policy.h"

#include <QSignalSpy>

namespace morvane {
namespace {

TEST(PartialCloseVolume, LandsOnTheGridAndLeavesAtLeastTheMinimum) {
    struct Case {
        double current, requested, minimum, maximum;
        std::optional<double> volume;
    };
    // A maximum of 0 sets no limit. The request goes to the nearest step, so 0.033 becomes 0.03
    // and 0.037 becomes 0.04. With 0.20 open and a minimum of 0.10, closing 0.15 would leave 0.05,
    // too little to stand, so 0.10 is closed. A volume above the maximum, such as 120 against 100,
    // is refused rather than cut down.
    const Case cases[] = {
        {0.10, 0.05, 0.01, 0, 0.05},
        {0.10, 0.033, 0.01, 0, 0.03},
        {0.10, 0.037, 0.01, 0, 0.04},
        {0.10, 0.2, 0.01, 0, 0.10},
        {0.20, 0.15, 0.10, 0, 0.10},
        {0.20, 0.05, 0.10, 0, 0.10},
        {0.10, 0.03, 0.10, 0, 0.10},
        {0.01, 0.005, 0.01, 0, 0.01},
        {150, 75, 0.01, 100, 75},
        {150, 120, 0.01, 100, std::nullopt},
        {0.005, 0.005, 0.01, 0, std::nullopt},
        {0.10, 0.05, 0.001, 0, 0.05},
        {0.10, std::nan(""), 0.01, 0, std::nullopt},
        {0, 0.05, 0.01, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Compared exactly, so a result must be the same double as the written decimal, without a
        // rounding remainder from the steps.
        EXPECT_EQ(quantize_partial_close_volume(c.current, c.requested, c.minimum, c.maximum),
                  c.volume)
            << c.current << " " << c.requested << " min " << c.minimum;
    }
}

TEST(PartialCloseVolume, WhatIsLeftCountsTheVolumeTheReplySaysItClosed) {
    // The position had 0.10 and 0.07 is expected to remain, so 0.03 was asked for. A usable figure
    // in the reply replaces that expectation: 0.04 closed leaves 0.06. More closed than was open
    // leaves 0, not a negative volume.
    const auto reply = [](Json fields, double volume) {
        return OrderResult{.volume = volume, .fields = std::move(fields)};
    };
    struct Case {
        OrderResult reply;
        bool on_demo;
        double left;
    };
    const Case cases[] = {
        {reply({{"closed_volume", 0.04}}, 0.04), false, 0.06},
        {reply({{"volume", 0.10}}, 0.10), false, 0.07}, // a relay's volume may be the position's
        {reply({}, 0.04), true, 0.06},                  // the demo rounded 0.03 to its step
        {reply({{"closed_volume", 0.2}}, 0.2), true, 0},
        {reply({{"closed_volume", 0}}, 0), false, 0.07},
        {reply({}, 0), true, 0.07},
        {reply({{"closed_volume", 0}}, 0.04), true, 0.06}, // only a positive one counts
    };
    for (const Case& c : cases)
        EXPECT_NEAR(volume_left_after_partial_close(0.10, 0.07, c.reply, c.on_demo), c.left, 1e-12)
            << c.reply.fields.dump() << " demo " << c.on_demo;
}

// "Not found" alone proves nothing, since a missing symbol gives the same words while the position
// or order still exists. Case does not matter, and a number may stand between the words.
TEST(GoneByError, OnlyATextThatNamesTheThingProvesItGone) {
    EXPECT_TRUE(error_says_position_gone("position not found"));
    EXPECT_TRUE(error_says_position_gone("Position 12 Not Found"));
    EXPECT_FALSE(error_says_position_gone("symbol not found"));
    EXPECT_TRUE(error_says_order_gone("pending order not found"));
    EXPECT_FALSE(error_says_order_gone("symbol not found"));
    EXPECT_FALSE(error_says_order_gone("order refused"));
}

class Positions : public PositionFixture {};

TEST_F(Positions, ANewStopGetsTheDefaultTakeProfitOnlyOnTheLossSide) {
    // The target lies at 2 times the stop distance: 1.1 - 1.098 = 0.002, so the take profit goes
    // to 1.1 + 0.004 = 1.104.
    store_settings(R"({"risk": {"fixed": {"value": 100}}, "defaults": {"default_tp":
                      {"enabled": true, "value": 2}}})");
    const Ticket ticket = open(Side::Buy, 0.1, 1.1);
    bool answered = false;
    actions.proxy_position_modify(ticket, "EURUSD", 1.098, {}, [&](bool ok) { answered = ok; });
    ASSERT_FALSE(lines.shown.empty()) << "the levels show before the answer";
    EXPECT_EQ(lines.shown.front().sl, 1.098);
    EXPECT_EQ(lines.shown.front().tp, 1.104);
    settle();
    EXPECT_TRUE(answered);
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.098);
    EXPECT_DOUBLE_EQ(position(ticket).tp, 1.104);
    EXPECT_EQ(last_message(), QString("SL/TP updated (ticket=%1). SL=1.098 TP=1.104").arg(ticket));
    EXPECT_EQ(lines.shown.size(), 1u) << "the answer confirmed what was shown";
    EXPECT_EQ(lines.modified, std::vector<Ticket>{ticket});

    // The price has run: a stop moved to the profit side takes no target behind the price.
    const Ticket runner = open(Side::Buy, 0.1, 1.1);
    // With the stop at 1.11 the same sum would put the target at 1.08, far below the price of
    // 1.12.
    quote("EURUSD", 1.12);
    actions.proxy_position_modify(runner, "EURUSD", 1.11, {});
    settle();
    EXPECT_DOUBLE_EQ(position(runner).sl, 1.11);
    EXPECT_EQ(position(runner).tp, 0);
}

TEST_F(Positions, ALevelThatIsNoNumberIsRefusedAndTheStopStays) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.09);
    // NaN compares false with everything, so a plain range check could let it through. The refusal
    // must come before any line is drawn.
    actions.proxy_position_modify(ticket, "EURUSD", std::nan(""), {});
    settle();
    EXPECT_EQ(last_message(), QString("Modify failed (ticket=%1): invalid level").arg(ticket));
    EXPECT_EQ(last_toast().kind, StatusKind::Error);
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.09);
    EXPECT_TRUE(lines.shown.empty());
}

TEST_F(Positions, CancellingOneLevelKeepsTheOther) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.09, 1.12);
    // A modification carries both levels, so the take profit has to be sent along unchanged or it
    // would be lost with the stop.
    actions.cancel_position_level(ticket, "EURUSD", LevelRole::StopLoss);
    settle();
    EXPECT_EQ(position(ticket).sl, 0);
    EXPECT_DOUBLE_EQ(position(ticket).tp, 1.12);
    EXPECT_EQ(toasts.back().message,
              QString("SL/TP updated (ticket=%1). SL=0 TP=1.12").arg(ticket));
    EXPECT_EQ(lines.bursts, 1);

    // A ticket the broker does not know is reported to the lines as missing, not just as a failed
    // change.
    actions.cancel_position_level(987654, "EURUSD", LevelRole::TakeProfit);
    settle();
    EXPECT_EQ(lines.missing, std::vector<Ticket>{987654});
    EXPECT_EQ(last_message(), "Position not found (ticket=987654). position not found");
}

TEST_F(Positions, ADoubleCloseSendsOneCommand) {
    const Ticket ticket = open(Side::Sell, 0.2, 1.1);
    // The signal fires once when a close starts and once when it ends, so the count shows whether
    // a repeated request started anything.
    QSignalSpy in_flight(&actions, &PositionActions::close_in_flight_changed);
    actions.request_position_close(ticket, "EURUSD", "chart");
    EXPECT_TRUE(actions.close_in_flight(ticket));
    actions.request_position_close(ticket, "EURUSD", "chart");
    EXPECT_EQ(in_flight.count(), 1) << "the second request changes nothing";
    settle();
    EXPECT_FALSE(actions.close_in_flight(ticket));
    ASSERT_EQ(in_flight.count(), 2) << "the end of the close is announced too";
    EXPECT_EQ(in_flight.at(1).at(0).value<Ticket>(), ticket);
    EXPECT_TRUE(positions().empty());
    EXPECT_EQ(lines.closed, std::vector<Ticket>{ticket});
    EXPECT_EQ(last_message(), QString("Position closed (ticket=%1).").arg(ticket));

    // After the first close has ended the ticket is free again, so this request does run. It adds
    // its own start and end, making 4 signals, and the broker's "not found" is told as already
    // closed.
    actions.request_position_close(ticket, "EURUSD", "chart");
    settle();
    EXPECT_EQ(last_message(), QString("Position already closed (ticket=%1).").arg(ticket));
    EXPECT_EQ(in_flight.count(), 4);
    EXPECT_FALSE(actions.close_in_flight(ticket));
}

TEST_F(Positions, PartialClosesLeaveNothingOrAtLeastTheMinimum) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1);
    // The action text is trimmed and its case ignored; the number is the percentage of the volume
    // open now.
    actions.on_trade_line_action(ticket, "EURUSD", " Close_50 ");
    settle();
    EXPECT_DOUBLE_EQ(position(ticket).volume, 0.05);
    EXPECT_EQ(last_message(), QString("Partial close sent (ticket=%1, volume=0.05).").arg(ticket));
    EXPECT_EQ(lines.volumes, (std::vector<double>{0.05, 0.05}));

    // 5 % of the remaining 0.05 is 0.0025, below the minimum, so 0.01 is closed instead.
    actions.on_trade_line_action(ticket, "EURUSD", "close_5");
    settle();
    EXPECT_DOUBLE_EQ(position(ticket).volume, 0.04) << "0.0025 lot became the 0.01 grid";

    // Of 0.04 this would leave 0.005, which is under the minimum, so the whole position is closed.
    // The lines hear of a closed position here for the first time; the two partial closes did not
    // count as one.
    actions.request_position_close_volume(ticket, "EURUSD", 0.035);
    settle();
    EXPECT_TRUE(positions().empty()) << "what would be left is closed too";
    EXPECT_EQ(lines.closed, std::vector<Ticket>{ticket});
}

TEST_F(Positions, APartialCloseHoldsTheVolumeThatIsToRemain) {
    PartialCloseHolds holds(clock);
    actions.set_partial_close_holds(&holds);
    const Ticket ticket = open(Side::Buy, 1.0, 1.1);
    actions.request_position_close_volume(ticket, "EURUSD", 0.3);
    settle();
    // The hold is looked up by the ticket with no account given. It expects 1.0 - 0.3 = 0.7 for
    // the next 5 seconds.
    const auto hold = holds.broker_partial_close_hold_for({}, ticket);
    ASSERT_TRUE(hold);
    EXPECT_DOUBLE_EQ(hold->expected_volume, 0.7);
    EXPECT_EQ(hold->until_ms, clock.now_ms() + 5000);

    // A close of the whole holds nothing.
    actions.request_position_close_volume(ticket, "EURUSD", 0.7);
    settle();
    // Entries are counted, not holds: the one partial close accounts for all three.
    EXPECT_EQ(holds.stored_entries(), 3u);
}

TEST_F(Positions, StopToEntryNeedsAProfitAndOnTheDemoAPricePastTheEntry) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.09);
    actions.on_trade_line_action(ticket, "EURUSD", "rf");
    // No quote has moved the price from the entry, so there is no profit yet and the stop must
    // stay at 1.09.
    settle();
    EXPECT_EQ(last_message(), QString::fromUtf8("RF فقط برای موقعیت\u200cهای در سود مجاز است."));
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.09);

    quote("EURUSD", 1.101);
    actions.on_trade_line_action(ticket, "EURUSD", "rf");
    settle();
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.1);
    EXPECT_EQ(last_message(), QString("SL moved to entry (ticket=%1). [chart]").arg(ticket));
}

TEST_F(Positions, ACancelRemovesTheOrderAndEveryRecordOfIt) {
    charts.symbols[1] = "EURUSD";
    quote("EURUSD", 1.085);
    entry.request_magic_trade(1, 1.0840, 1.0820, RiskOrderType::Limit);
    settle();
    ASSERT_EQ(orders().size(), 1u) << last_message().toStdString();
    // A copy, because the put below changes the container that front() refers into.
    const PendingOrderState placed = pending.all().front();
    // A second record of the same broker order under another tag. The cancel names the first tag,
    // yet both must go, since they share the order ticket.
    pending.put(
        {.client_tag = "mt5-order-x", .symbol = "EURUSD", .order_ticket = placed.order_ticket});

    actions.request_pending_order_cancel(placed.client_tag, 0, {}, "panel");
    settle();
    EXPECT_TRUE(orders().empty());
    EXPECT_TRUE(pending.all().empty());
    EXPECT_EQ(lines.canceled, std::vector<QString>{placed.client_tag});
    EXPECT_EQ(last_message(),
              QString("Pending order canceled (ticket=%1).").arg(placed.order_ticket));

    // A draft has no broker ticket, so there is nothing to cancel at the broker and dropping the
    // record is enough.
    pending.put({.client_tag = "magic_draft", .symbol = "EURUSD"});
    actions.request_pending_order_cancel("magic_draft", 0, {}, "chart");
    settle();
    EXPECT_EQ(last_message(), "Pending-order draft canceled. [chart]");
    EXPECT_TRUE(pending.all().empty());
}

TEST_F(Positions, ACancelByTagFindsTheOrderThatCarriesExactlyThatTag) {
    quote("EURUSD", 1.085);
    // Orders are placed directly in the engine, so no record links a tag to a ticket and the
    // cancel has to find it through the order's comment.
    const auto place = [&](const char* comment) {
        return engine
            ->order_create(SESSION, {"EURUSD", OrderKind::BuyLimit, 0.1, 1.08, {}, {}, comment})
            .value()
            .order;
    };
    // Placed first so that a search for a mere prefix would hit it: "abc_1" begins with "abc".
    const Ticket longer = place("morvane-zell:abc_1");
    const Ticket tagged = place("MORVANE-ZELL:abc");

    actions.request_pending_order_cancel("abc", 0, {}, "panel");
    settle();
    ASSERT_EQ(orders().size(), 1u) << last_message().toStdString();
    EXPECT_EQ(orders().front().ticket, longer);
    EXPECT_EQ(last_message(), QString("Pending order canceled (ticket=%1).").arg(tagged));

    // Before a poll has seen it, the order is found in a fresh list, on a worker.
    const Ticket unpolled = place("Morvane-zell:def");
    // Without a polled list the ticket must first be fetched. Two orders are still open right
    // after the request, the longer-tagged one and this one.
    account.polled = false;
    actions.request_pending_order_cancel("def", 0, {}, "chart");
    EXPECT_EQ(orders().size(), 2u) << "nothing is listed or sent before the worker runs";
    EXPECT_FALSE(pending.find("def")) << "its ticket is known only once the list has come";
    settle();
    ASSERT_EQ(orders().size(), 1u) << last_message().toStdString();
    EXPECT_EQ(last_message(), QString("Pending order canceled (ticket=%1).").arg(unpolled));
}

TEST(PendingTicketOfTag, TheTagDecidesWithinTheSymbolAndAnEmptyTagFindsNothing) {
    const auto order = [](Ticket ticket, const char* symbol, const char* comment) {
        PendingOrderRow row;
        row.ticket = ticket;
        row.symbol = symbol;
        row.comment = comment;
        return row;
    };
    // Ticket 4 carries no tag and must not match an empty one. Ticket 3 has no symbol and so fits
    // whichever symbol is asked for.
    const std::vector<PendingOrderRow> orders{
        order(4, "EURUSD", "Morvane-magic"), order(1, "GBPUSD", "morvane-zell:ghi"),
        order(2, "eurusd", "morvane-zell:ghi"), order(3, "", "morvane-zell:ghi")};
    // With EURUSD the search passes over the GBPUSD order and finds 2; without a symbol the first
    // order with the tag wins, 1; for USDJPY just the one without a symbol is left, 3. A result of
    // 0 means none.
    const std::vector<std::tuple<QString, QString, Ticket>> cases{
        {"ghi", " EURUSD ", 2}, {"ghi", "", 1}, {"ghi", "USDJPY", 3}, {"", "", 0}, {" ", "", 0}};
    for (const auto& [tag, symbol, ticket] : cases)
        EXPECT_EQ(PositionActions::ticket_of_tag(orders, tag, symbol), ticket)
            << tag.toStdString() << " " << symbol.toStdString();
}

TEST_F(Positions, NothingIsSentWithoutAConnection) {
    const Ticket ticket = open(Side::Buy, 0.1, 1.1, 1.09);
    // The messages are checked before settle(), so the refusal must come from the request itself
    // and not from a failed command.
    account.connected = {};
    actions.proxy_position_modify(ticket, "EURUSD", 1.095, {});
    EXPECT_EQ(last_message(), "Cannot modify position: not connected to a Trade Account.");
    actions.request_position_close(ticket, "EURUSD");
    EXPECT_EQ(last_message(), "Cannot close position: not connected to a Trade Account.");
    settle();
    EXPECT_EQ(positions().size(), 1u);
    EXPECT_DOUBLE_EQ(position(ticket).sl, 1.09);
}

} // namespace
} // namespace morvane
