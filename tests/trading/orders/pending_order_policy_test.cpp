/*
 * Checks the rules that decide whether a broker's row belongs to a local pending record, and
 * whether a position is what that order became. Most cases start from one shared record with
 * ticket 7 and change a single trait of the row, so a changed result points to that trait. Links
 * by tag or ticket come first, and likeness in symbol, side or volume counts where no such link
 * exists.
 */
#include "support/testing.h"
#include "trading/model/row_readers.h"
#include "trading/orders/pending/pending_order_policy.h"

#include <cmath>

namespace morvane {
namespace {

// The tag ends at the first blank and keeps its own case. The marker before it is also found in
// lower case, as the match test below shows; with nothing after it the tag is empty.
TEST(PendingOrderTags, ComeFromTheCommentAsWritten) {
    EXPECT_EQ(pending_client_tag_from_comment("x MORVANE-ZELL:Ab_9-x rest"), "Ab_9-x");
    EXPECT_EQ(pending_client_tag_from_comment("note morvane-zell:"), "");
    EXPECT_EQ(pending_client_tag_from_comment("Morvane-magic"), "");
}

// The tolerance grows with the price: a gap of 0.0004 is no change at 50000, while 0.0001 is one
// at 1.2345. NaN counts as changed, and a missing level equals 0.
TEST(PendingOrderLevels, CountAsEqualWithinTheirTolerance) {
    EXPECT_FALSE(pending_order_price_changed_enough(1.2345, 1.23450001));
    EXPECT_FALSE(pending_order_price_changed_enough(50000, 50000.0004));
    EXPECT_TRUE(pending_order_price_changed_enough(1.2345, 1.2346));
    EXPECT_TRUE(pending_order_price_changed_enough(std::nan(""), 1));
    EXPECT_TRUE(pending_order_drag_values_match(std::nullopt, 0.0));
    EXPECT_FALSE(pending_order_drag_values_match(1.1, std::nullopt));
    EXPECT_TRUE(pending_order_drag_values_match(1.1, 1.1 + 1e-9));
    EXPECT_EQ(normalize_pending_order_kind(Side::Sell, RiskOrderType::Stop), OrderKind::SellStop);
    // A market order has no pending kind, so the result is empty.
    EXPECT_FALSE(normalize_pending_order_kind(Side::Buy, RiskOrderType::Market));
}

PendingOrderState record() {
    return {.client_tag = "magic_0123456789",
            .symbol = "EURUSD",
            .side = Side::Buy,
            .volume = 0.5,
            .order_kind = OrderKind::BuyLimit,
            .price = 1.08,
            .comment = "Morvane-magic",
            .order_ticket = 7};
}

// By default it agrees with `record()` in everything but the ticket, so a test states just the
// difference it is about.
PendingOrderRow row(Ticket ticket, double volume = 0.5, double price = 1.08) {
    return {.ticket = ticket,
            .symbol = "EURUSD",
            .kind = OrderKind::BuyLimit,
            .volume = volume,
            .price = price,
            .magic = 2026};
}

// Words match whatever their case and spacing, and a numeric type is read too: 3 is a sell limit.
TEST(PendingOrderKinds, StopLimitWordsGiveTheStopLimitKinds) {
    for (const auto& [type, kind] :
         std::vector<std::pair<Json, OrderKind>>{{"Sell Stop Limit", OrderKind::SellStopLimit},
                                                 {"buystoplimit", OrderKind::BuyStopLimit},
                                                 {"sell_limit", OrderKind::SellLimit},
                                                 {3, OrderKind::SellLimit}})
        EXPECT_EQ(pending_order_row_from(Json{{"ticket", 1}, {"type", type}}).kind, kind)
            << type.dump();
}

TEST(PendingOrderMatch, FindsItsOwnOrderAndNoOtherTicket) {
    EXPECT_EQ(find_pending_order_for_state(record(), {row(3), row(7)})->ticket, 7);
    EXPECT_FALSE(find_pending_order_for_state(record(), {row(3)}))
        << "another known ticket: a gone order's record must not take over a live order";
    PendingOrderRow tagged = row(3);
    // The tag outranks the ticket: this row is taken although its ticket is 3 and the record's is
    // 7.
    tagged.comment = "morvane-zell:magic_0123456789";
    EXPECT_EQ(find_pending_order_for_state(record(), {tagged})->ticket, 3);

    PendingOrderState unticketed = record();
    // Without a ticket the record may be matched by likeness. The price is not decisive: 1.2 is
    // accepted against 1.08. A volume of 0.6 against 0.5 is 20 % off and is refused.
    unticketed.order_ticket = 0;
    EXPECT_EQ(find_pending_order_for_state(unticketed, {row(3, 0.5, 1.2)})->ticket, 3)
        << "symbol and kind alone are enough";
    EXPECT_FALSE(find_pending_order_for_state(unticketed, {row(3, 0.6)})) << "volume beyond 15 %";
    PendingOrderRow sell = row(3);
    sell.kind = OrderKind::SellLimit;
    EXPECT_FALSE(find_pending_order_for_state(unticketed, {sell}));
}

// A position that names its source order is judged by that alone; likeness is tried when the
// source is unknown.
TEST(PendingOrderFill, FindsThePositionTheOrderBecame) {
    PositionRow filled{.ticket = 40, .order = 7, .symbol = "EURUSD", .volume = 0.3};
    PositionRow other{.ticket = 41,
                      .order = 9,
                      .symbol = "EURUSD",
                      .volume = 0.5,
                      .price_open = 1.08,
                      .magic = 2026,
                      .comment = "Morvane-magic"};
    EXPECT_EQ(find_position_for_pending_state(record(), {other, filled})->ticket, 40)
        << "the source order wins whatever the volume";
    EXPECT_FALSE(find_position_for_pending_state(record(), {other}))
        << "a position of another known order is never this one's";
    PositionRow unlinked = other;
    // 0 means that the source order is not known, so the position is compared by its traits, where
    // 0.5 fits and 0.6 does not.
    unlinked.order = 0;
    EXPECT_EQ(find_position_for_pending_state(record(), {unlinked})->ticket, 41);
    unlinked.volume = 0.6;
    EXPECT_FALSE(find_position_for_pending_state(record(), {unlinked}));

    // A relay row that names no side is no buy order's position.
    PositionRow sideless = other;
    sideless.order = 0;
    // The raw row has no type, and that alone prevents the match; adding type 0, a buy, restores
    // it.
    sideless.fields = Json{{"ticket", 41}, {"symbol", "EURUSD"}, {"volume", 0.5}};
    EXPECT_FALSE(find_position_for_pending_state(record(), {sideless}));
    sideless.fields["type"] = 0;
    EXPECT_EQ(find_position_for_pending_state(record(), {sideless})->ticket, 41);
}

} // namespace
} // namespace morvane
