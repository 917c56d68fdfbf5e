/*
 * Pins down the rules for the stop and target lines that belong to a position or a pending order,
 * without creating a chart. Small tests cover the role a price gets, the side a line trades on,
 * the lines a bracket can start from and the ids new levels receive. The last two tests run the
 * upsert, which takes a list of shapes and returns a new list with the level moved or added, and a
 * flag that tells whether anything changed.
 */
#include "chart/drawings/model/style_keys.h"
#include "chart/trade_marks/bracket_policy.h"
#include "trade_shapes.h"

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

// With the entry at 100, a buy loses below it, so 99 is a stop and 101 a target; a sell mirrors
// this. A price equal to the entry counts as a target on both sides.
TEST(BracketPolicy, RoleFollowsTheSideOfTheEntry) {
    struct Case {
        const char* side;
        double price;
        const char* role;
    };
    const Case cases[] = {{"buy", 99, "sl"},   {"buy", 101, "tp"}, {"buy", 100, "tp"},
                          {"sell", 101, "sl"}, {"sell", 99, "tp"}, {"sell", 100, "tp"}};
    for (const Case& c : cases)
        EXPECT_EQ(trade_bracket_role_for_price(c.side, 100, c.price), c.role) << c.side << c.price;
}

// The side is trimmed and lower-cased first. An empty one falls through to the text, and buy is
// the last resort.
TEST(BracketPolicy, SideFromSideThenOrderKindThenText) {
    EXPECT_EQ(trade_bracket_drag_side_for_style(position_line("e", 1, "entry", "'side': 'SELL '")),
              "sell");
    EXPECT_EQ(trade_bracket_drag_side_for_style(
                  position_line("e", 1, "entry", "'side': '', 'text': 'Sell 1'")),
              "sell");
    EXPECT_EQ(trade_bracket_drag_side_for_style(position_line("e", 1, "entry", "'side': ''")),
              "buy");
    // An order's kind speaks before its text.
    EXPECT_EQ(trade_bracket_drag_side_for_style(
                  pending_line("o", 1, "order", "'order_kind': 'sell_limit', 'text': 'BUY?'")),
              "sell");
}

// A placed order is a source and a draft is not. Stop lines are refused for positions and orders
// alike.
TEST(BracketPolicy, SourcesAreEntriesAndPlacedOrders) {
    EXPECT_TRUE(is_bracket_source(position_line("e", 1, "entry")));
    EXPECT_FALSE(is_bracket_source(position_line("s", 1, "sl")));
    EXPECT_TRUE(is_bracket_source(pending_line("o", 1, "order", "'state': 'placed'")));
    EXPECT_FALSE(is_bracket_source(pending_line("o", 1, "order", "'state': 'Draft'")));
    EXPECT_FALSE(is_bracket_source(pending_line("s", 1, "sl")));
}

TEST(BracketPolicy, IdsAreTheHostsOwn) {
    EXPECT_EQ(trade_position_shape_id_for_role(position_line("trade-u7-entry", 1, "entry"), "sl"),
              "trade-u7-sl");
    // The id x does not end in a role, so the new id is built from the client tag, with the space
    // and the slash turned into hyphens.
    EXPECT_EQ(trade_position_shape_id_for_role(
                  pending_line("x", 1, "order", "'client_tag': 'mv 1/2'"), "tp"),
              "pending-mv-1-2-tp");
    EXPECT_EQ(
        trade_position_shape_id_for_role(position_line("x", 1, "entry", "'uid': 'Ünï—x'"), "tp"),
        "trade-Ünï-x-tp");
    // An empty uid and a ticket of 0 both count as absent, which leaves the plain word position.
    EXPECT_EQ(trade_position_shape_id_for_role(
                  position_line("x", 1, "entry", "'uid': '', 'ticket': 0"), "sl"),
              "trade-position-sl");
    EXPECT_EQ(stable_slug(" -- ", "fallback"), "fallback");
    EXPECT_EQ(stable_slug(""), "shape");

    // A slug is cut to 96 characters: 83 of the text, a hyphen and 12 hash digits. Long texts that
    // differ only near their end thus still get different slugs.
    const QString long_uid(120, 'a');
    const QString slug = stable_slug(long_uid);
    ASSERT_EQ(slug.size(), 96);
    EXPECT_EQ(slug.left(84), QString(83, 'a') + "-");
    EXPECT_EQ(slug.mid(84), "f34c14883853"); // the start of the text's SHA-1
}

TEST(BracketPolicy, MovesTheExistingLevelKeepingItsOtherKeys) {
    const auto entry = position_line("trade-u7-entry", 100, "entry");
    // This id is not the trade-u7-sl that the policy would build, so the stop has to be found by
    // its role and position. It keeps its own id.
    auto stop = position_line("host-stop", 98, "sl", "'profitBadgeText': 'P/L -2'");
    stop.locked = true;
    const BracketUpsert moved =
        upsert_trade_bracket_level({entry, stop}, entry, "sl", 99, "EURUSD", 1, 0.01);
    ASSERT_TRUE(moved.changed);
    ASSERT_EQ(moved.shapes.size(), 2);
    const drawings::DrawingShape& level = moved.shapes[1];
    EXPECT_EQ(level.id, "host-stop");
    EXPECT_EQ(level.price(), 99);
    EXPECT_FALSE(level.locked);
    EXPECT_EQ(level.style.get(keys::PROFIT_BADGE_TEXT), "P/L -2");
    EXPECT_EQ(level.style.get(keys::STROKE_COLOR), "#FF3B30");

    // The same price a second time reports no change.
    EXPECT_FALSE(
        upsert_trade_bracket_level(moved.shapes, entry, "sl", 99, "EURUSD", 1, 0.01).changed);

    // With no target in the list, one is appended after the entry and takes the entry's ticket.
    const BracketUpsert added =
        upsert_trade_bracket_level({entry}, entry, "tp", 101, "EURUSD", 1, 0.01);
    ASSERT_EQ(added.shapes.size(), 2);
    EXPECT_EQ(added.shapes[1].id, "trade-u7-tp");
    EXPECT_EQ(added.shapes[1].style.get(keys::TICKET), 7);
    EXPECT_EQ(added.shapes[1].style.get(keys::TAG), "trade_sltp");
}

TEST(BracketPolicy, APendingLevelNamesItsOrder) {
    const auto order = pending_line("pending-c1-order", 1.1, "order",
                                    "'state': 'placed', 'order_kind': 'buy_limit'");
    // The level copies the order's ticket, client tag, state and kind, so that it can be traced
    // back to its order.
    const BracketUpsert added =
        upsert_trade_bracket_level({order}, order, "sl", 1.09, "EURUSD", 2, 0);
    ASSERT_EQ(added.shapes.size(), 2);
    const drawings::DrawingShape& level = added.shapes[1];
    EXPECT_EQ(level.id, "pending-c1-sl");
    EXPECT_EQ(level.style.get(keys::ORDER_TICKET), 9);
    EXPECT_EQ(level.style.get(keys::CLIENT_TAG), "c1");
    EXPECT_EQ(level.style.get(keys::STATE), "placed");
    EXPECT_EQ(level.style.get(keys::ORDER_KIND), "buy_limit");
}

} // namespace
} // namespace morvane::test
