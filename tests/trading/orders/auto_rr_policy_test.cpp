/*
 * Checks how a position's box is found among several charts' lists and how its boxes are removed.
 * The search scores each box by identity, account, symbol and chart; the tests build boxes with
 * telling ids and read the winner from the id or chart that comes back. A second form of the
 * search, over chosen indexes in place, is held to the result of the first.
 */
#include "box_charts.h"
#include "support/testing.h"

namespace morvane {
namespace {

const QString KEY = "trade-account:demo:1";

drawings::DrawingShape box(int chart, const QString& uid, Ticket ticket, const QString& key,
                           double entry = 1.1, double sl = 1.09) {
    drawings::DrawingShape shape =
        auto_rr_box(chart, {uid, ticket, key, "EURUSD", "buy", 1000}, entry, sl, 3);
    // Replaces the id from auto_rr_box, which leaves out the uid, with chart-uid-ticket. A box on
    // chart 1 with no uid and ticket 7 is "1--7".
    shape.id = QString("%1-%2-%3").arg(chart).arg(uid).arg(ticket);
    return shape;
}

TEST(AutoRrSearch, ScoresIdentityAccountSymbolAndChart) {
    const BoxOwner owner{KEY + ":7", 7, KEY, "EURUSD"};
    // Chart 2 is the preferred one throughout; an empty text stands for nothing found.
    const auto found = [&](const std::vector<CachedShapes>& lists) {
        const auto snapshot = find_auto_rr_snapshot(lists, owner, 2);
        return snapshot ? snapshot->shape_id : QString();
    };
    // The uid on the preferred chart (16 + 4 + 2 + 6) beats the ticket elsewhere (8 + 4 + 2).
    EXPECT_EQ(found({{{box(1, "", 7, KEY)}, 1}, {{box(2, KEY + ":7", 7, KEY)}, 2}}),
              "2-" + KEY + ":7-7");
    // Neither chart is preferred, so both boxes score 14 and the order of the lists decides.
    EXPECT_EQ(found({{{box(1, "", 7, KEY)}, 1}, {{box(3, "", 7, KEY)}, 3}}), "1--7")
        << "of equals, the earlier";
    EXPECT_EQ(found({{{box(2, KEY + ":7", 7, "trade-account:demo:2")}, 2}}), "")
        << "another account's box, whatever its uid";
    EXPECT_EQ(found({{{box(1, "", 7, "")}, 1}}), "1--7") << "a box of no account matches any";
    // An entry of 0 rules out the first box and a stop of 0 the second, however well their
    // identities match.
    EXPECT_EQ(found({{{box(2, KEY + ":7", 7, KEY, 0)}, 2}, {{box(1, "", 7, KEY, 1.1, 0)}, 1}}), "")
        << "without positive prices";
    EXPECT_FALSE(find_auto_rr_snapshot({{{box(1, "", 7, KEY)}, 1}}, {.symbol = "EURUSD"}, {}))
        << "neither uid nor ticket";
}

// Searched where they lie, the chosen shapes of each list give what a search of them copied out
// of their lists gives.
TEST(AutoRrSearch, ChosenShapesSearchedInPlaceAsIfCopiedOut) {
    // The cases all prefer chart 2. In the third, the loose box lies in both lists and chart 1
    // must come back, although the second list is that of the preferred chart.
    const BoxOwner owner{KEY + ":7", 7, KEY, "EURUSD"};
    drawings::DrawingShape loose = box(0, "", 7, KEY, 1.1, 1.08); // Of no chart: its list's.
    loose.owner_slot = -1;
    const drawings::DrawingShape other = box(2, "", 8, KEY);
    const struct {
        const char* name;
        // Each list comes with the indexes of its chosen shapes; the shapes not chosen must have
        // no effect.
        std::vector<std::pair<CachedShapes, std::vector<qsizetype>>> lists;
        int chart; // Of the box found; 0 for none.
    } cases[] = {
        {"the preferred chart's uid",
         {{{{other, box(1, "", 7, KEY)}, 1}, {1}}, {{{box(2, KEY + ":7", 7, KEY), other}, 2}, {0}}},
         2},
        {"of equals, the earlier",
         {{{{box(1, "", 7, KEY)}, 1}, {0}}, {{{other, box(3, "", 7, KEY)}, 3}, {1}}},
         1},
        {"equal choices in lists that differ are searched once, under the first list's chart",
         {{{{loose, other}, 1}, {0}}, {{{box(3, "", 9, KEY), loose}, 2}, {1}}},
         1},
        {"nothing chosen", {{{{box(2, KEY + ":7", 7, KEY)}, 2}, {}}}, 0},
        {"an unpriced box", {{{{box(2, KEY + ":7", 7, KEY, 0), other}, 2}, {0, 1}}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ShapesAt> chosen;
        std::vector<CachedShapes> copied;
        for (const auto& [list, at] : c.lists) {
            // Only a pointer to the list is kept, so the list in the case table must outlive the
            // search.
            chosen.push_back({.list = &list, .at = at});
            // The copy keeps the list's chart, because a box of no chart takes its chart from
            // there.
            CachedShapes copy{.shapes = {}, .chart_id = list.chart_id};
            for (const qsizetype index : at)
                copy.shapes.push_back(list.shapes[index]);
            copied.push_back(copy);
        }
        const auto in_place = find_auto_rr_snapshot(std::span<const ShapesAt>(chosen), owner, 2);
        EXPECT_EQ(in_place, find_auto_rr_snapshot(copied, owner, 2));
        // A box found without a chart gives -1, which no case expects, so it can't pass for
        // nothing found, which is 0.
        EXPECT_EQ(in_place ? in_place->chart_id.value_or(-1) : 0, c.chart);
    }
}

TEST(AutoRrSearch, RemovesOnlyThePositionsBoxes) {
    // The first box matches by ticket alone and the third by uid alone, its ticket being 0. Either
    // is enough for removal; the box of ticket 8 must stay.
    drawings::ShapeList shapes{box(1, "", 7, KEY), box(1, "", 8, KEY), box(2, KEY + ":7", 0, KEY)};
    const QStringList removed = remove_auto_rr_boxes(shapes, {KEY + ":7", 7, KEY, "EURUSD"});
    EXPECT_EQ(removed, (QStringList{"1--7", "2-" + KEY + ":7-0"}));
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes.front().id, "1--8");
}

TEST(AutoRrSearch, CandleCountsAreAtLeastOne) {
    // An absent count and 0 both mean the default of 3, while a negative one is raised to 1.
    for (const auto& [value, expected] : std::vector<std::pair<std::optional<std::int64_t>, int>>{
             {std::nullopt, 3}, {0, 3}, {-4, 1}, {5, 5}})
        EXPECT_EQ(auto_rr_candles_from(value), expected);
}

} // namespace
} // namespace morvane
