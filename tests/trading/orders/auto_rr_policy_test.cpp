#include "box_charts.h"
#include "support/testing.h"

namespace morvane {
namespace {

const QString KEY = "trade-account:demo:1";

drawings::DrawingShape box(int chart, const QString& uid, Ticket ticket, const QString& key,
                           double entry = 1.1, double sl = 1.09) {
    drawings::DrawingShape shape =
        auto_rr_box(chart, {uid, ticket, key, "EURUSD", "buy", 1000}, entry, sl, 3);
    shape.id = QString("%1-%2-%3").arg(chart).arg(uid).arg(ticket);
    return shape;
}

TEST(AutoRrSearch, ScoresIdentityAccountSymbolAndChart) {
    const BoxOwner owner{KEY + ":7", 7, KEY, "EURUSD"};
    const auto found = [&](const std::vector<CachedShapes>& lists) {
        const auto snapshot = find_auto_rr_snapshot(lists, owner, 2);
        return snapshot ? snapshot->shape_id : QString();
    };
    // The uid on the preferred chart (16 + 4 + 2 + 6) beats the ticket elsewhere (8 + 4 + 2).
    EXPECT_EQ(found({{{box(1, "", 7, KEY)}, 1}, {{box(2, KEY + ":7", 7, KEY)}, 2}}),
              "2-" + KEY + ":7-7");
    EXPECT_EQ(found({{{box(1, "", 7, KEY)}, 1}, {{box(3, "", 7, KEY)}, 3}}), "1--7")
        << "of equals, the earlier";
    EXPECT_EQ(found({{{box(2, KEY + ":7", 7, "trade-account:demo:2")}, 2}}), "")
        << "another account's box, whatever its uid";
    EXPECT_EQ(found({{{box(1, "", 7, "")}, 1}}), "1--7") << "a box of no account matches any";
    EXPECT_EQ(found({{{box(2, KEY + ":7", 7, KEY, 0)}, 2}, {{box(1, "", 7, KEY, 1.1, 0)}, 1}}), "")
        << "without positive prices";
    EXPECT_FALSE(find_auto_rr_snapshot({{{box(1, "", 7, KEY)}, 1}}, {.symbol = "EURUSD"}, {}))
        << "neither uid nor ticket";
}

TEST(AutoRrSearch, RemovesOnlyThePositionsBoxes) {
    drawings::ShapeList shapes{box(1, "", 7, KEY), box(1, "", 8, KEY), box(2, KEY + ":7", 0, KEY)};
    const QStringList removed = remove_auto_rr_boxes(shapes, {KEY + ":7", 7, KEY, "EURUSD"});
    EXPECT_EQ(removed, (QStringList{"1--7", "2-" + KEY + ":7-0"}));
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes.front().id, "1--8");
}

TEST(AutoRrSearch, CandleCountsAreAtLeastOne) {
    for (const auto& [value, expected] : std::vector<std::pair<std::optional<std::int64_t>, int>>{
             {std::nullopt, 3}, {0, 3}, {-4, 1}, {5, 5}})
        EXPECT_EQ(auto_rr_candles_from(value), expected);
}

} // namespace
} // namespace morvane
