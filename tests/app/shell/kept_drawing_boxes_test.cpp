/*
 * Checks that removing a closed position's boxes takes them out of the stored drawings and the
 * older per-slot lists alike, while other shapes stay. The fixture opens two EURUSD panels, draws
 * through the desk and writes one old list straight into the key-value state, so the removal meets
 * both sources. Changes are saved before the stored rows are read back.
 */
#include "app/shell/ui/kept_drawing_boxes.h"
#include "app/workspace/drawings/desk.h"
#include "app/workspace/drawings/local_drawings.h"
#include "chart/drawings/model/payload_json.h"
#include "trading/orders/box_charts.h"

namespace morvane::drawings {
namespace {

class KeptBoxes : public Desk {
protected:
    KeptBoxes() { open({{"EURUSD"}, {"EURUSD"}}); }

    DrawingShape box(int chart, Ticket ticket) {
        return auto_rr_box(chart,
                           {.uid = KEY + QString(":%1").arg(ticket),
                            .ticket = ticket,
                            .account_key = KEY,
                            .symbol = "EURUSD",
                            .open_time = 1000},
                           1.1, 1.09, 3);
    }

    QString local_ids(int slot) {
        QStringList ids;
        const OwnedLists lists = local.lists("EURUSD");
        // A slot without a list counts as an empty one, so the result is then an empty string.
        for (const DrawingShape& shape : lists.contains(slot) ? lists.at(slot) : ShapeList{})
            ids << shape.id;
        return ids.join(' ');
    }

    static inline const QString KEY = "trade-account:demo:1";
    LocalDrawings local{store->state()};
    KeptDrawingBoxes boxes{*persistence, local};
};

TEST_F(KeptBoxes, AClosedPositionsBoxesLeaveEveryListAndNothingElseDoes) {
    draw(0, line("own", 0));
    draw(0, box(1, 7));
    draw(0, box(1, 8));
    save();
    // The list is stored under slot 1, which belongs to chart 2.
    const DrawingsPayload old_list{.shapes = {line("old", 1), box(2, 7)}};
    ASSERT_TRUE(succeeded(
        store->state().set_kv("drawings_local:1:EURUSD", dump_drawings_payload(old_list).value())));

    // Same uid as box() builds for ticket 7; ticket 8 differs in both uid and ticket.
    const BoxOwner owner{KEY + ":7", 7, KEY, "EURUSD"};
    const auto found = find_auto_rr_snapshot(boxes.cached_shapes("EURUSD", 2), owner, 2);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->chart_id, 2) << "the old list's box lies on the preferred chart";

    boxes.remove_boxes(owner, 2);
    save();
    EXPECT_EQ(stored("EURUSD"), "own box-1-8");
    EXPECT_EQ(local_ids(1), "old") << "the old list keeps what is no box";
    EXPECT_FALSE(find_auto_rr_snapshot(boxes.cached_shapes("EURUSD", 2), owner, 2));
}

} // namespace
} // namespace morvane::drawings
