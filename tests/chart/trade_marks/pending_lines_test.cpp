/*
 * Plays pending order lines on a real chart view with simulated mouse input: strip buttons,
 * dragging a level, and drawing a new level out of an order. Each test hands lines to the view as
 * a host would, presses at the pixel of a price, and then reads the result from the stored shapes
 * and the signals sent. Work the chart puts off runs only when the scheduler is told to, so the
 * helpers run it after each change of state.
 */
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/fixtures/chart_view_fixture.h"
#include "chart/trade_marks/ui/managed_trade_action_overlay_item.h"
#include "trade_shapes.h"

#include <QSignalSpy>

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

class PendingLines : public ChartViewFixture {
protected:
    // The price range is fixed so that the lines between 1.095 and 1.105 are in view and y_of has
    // a pixel for them.
    void SetUp() override {
        ChartViewFixture::SetUp();
        load(quiet_bars(0, 300));
        canvas.set_view_range({x(), {1.09, 1.11}});
        scheduler.run_due();
    }

    void show_lines(std::initializer_list<drawings::DrawingShape> lines) {
        drawings::DrawingsPayload payload;
        payload.shapes = lines;
        view.set_drawings_state(payload, drawings::TradeLines::Replace);
        scheduler.run_due();
    }

    int y_of(double price) const { return static_cast<int>(*canvas.scene_y_for_price(price)); }

    // Hidden strips are passed over, so null means that no strip is in sight for the line, whether
    // or not an item exists.
    const ManagedTradeActionOverlayItem* strip(const QString& id) const {
        for (QGraphicsItem* item : canvas.plot().plot_scene().items()) {
            auto* strip = dynamic_cast<ManagedTradeActionOverlayItem*>(item);
            if (strip && strip->shape_id() == id && strip->isVisible())
                return strip;
        }
        return nullptr;
    }

    const drawings::DrawingShape* stored(const QString& id) const {
        return view.export_drawings_state().find(id);
    }

    // The spies listen from construction, before SetUp, and are not cleared. A count of exactly
    // one therefore also shows that loading bars and receiving lines from the host send nothing.
    QSignalSpy drawings_spy{&view, &NativeChartView::drawings_changed};
    QSignalSpy mode_spy{&view, &NativeChartView::trade_tool_mode_changed};
};

const auto PLACED = pending_line("pending-c1-order", 1.100, "order",
                                 "'state': 'placed', 'side': 'buy', 'text': 'BUY LIMIT'");
// Its point of 0.0001 sets the gap kept from the order, and with no point value the label shows a
// price distance instead of money.
const auto TARGET = pending_line("pending-c1-tp", 1.105, "tp",
                                 "'point': 0.0001, 'text': 'TP', 'strokeColor': '#34C759'");

TEST_F(PendingLines, OnlyTheOrderLineHasAStripAndItsButtonsAsk) {
    QSignalSpy set_spy(&view, &NativeChartView::pending_order_set_requested);
    QSignalSpy cancel_spy(&view, &NativeChartView::pending_order_cancel_requested);
    const auto draft = pending_line("pending-c2-order", 1.095, "order",
                                    "'client_tag': 'c2', 'state': 'draft', 'text': 'DRAFT'");
    show_lines({PLACED, TARGET, draft});
    ASSERT_TRUE(strip("pending-c1-order"));
    EXPECT_FALSE(strip("pending-c1-tp"));
    const ManagedTradeActionOverlayItem* draft_strip = strip("pending-c2-order");
    ASSERT_TRUE(draft_strip);
    ASSERT_EQ(draft_strip->layout().buttons.size(), 2u);

    // Right to left: the last button laid out is SET.
    click(draft_strip->layout().buttons[1].rect.center().toPoint());
    // The strip is looked up only now, after the first click, so no pointer is held across what
    // that click may change.
    click(strip("pending-c1-order")->layout().buttons[0].rect.center().toPoint());
    ASSERT_EQ(set_spy.size(), 1);
    EXPECT_EQ(set_spy[0][0].toString(), "c2");
    EXPECT_NEAR(set_spy[0][1].toDouble(), 1.095, 1e-9);
    ASSERT_EQ(cancel_spy.size(), 1);
    EXPECT_EQ(cancel_spy[0][0].toString(), "c1");
    EXPECT_EQ(cancel_spy[0][1].toLongLong(), 9);
    EXPECT_EQ(cancel_spy[0][2].toString(), "EURUSD");
}

TEST_F(PendingLines, ADraggedTargetStopsAStepAboveTheOrderWithoutAnUndoStep) {
    show_lines({PLACED, TARGET});
    const int from = y_of(1.105);
    press({300, from});
    move_to({300, from + 20});
    move_to({300, y_of(1.098)});
    release({300, y_of(1.098)});
    scheduler.run_due();

    const drawings::DrawingShape* target = stored("pending-c1-tp");
    ASSERT_TRUE(target);
    EXPECT_NEAR(target->price(), 1.1001, 1e-9);
    EXPECT_EQ(target->style.get(keys::TEXT), "TP  P/L +0.0001");
    EXPECT_FALSE(drawings_spy.isEmpty());
    EXPECT_EQ(view.drawings_layer().document.history().undo_count(), 0u);
    QStringList modes;
    // The second argument says whether the tool is on, so the list proves one start and one end
    // however many moves lie between.
    for (const QList<QVariant>& call : mode_spy)
        modes << call[0].toString() + (call[1].toBool() ? "+" : "-");
    EXPECT_EQ(modes, QStringList({"pending_line_drag+", "pending_line_drag-"}));
}

// Dragging down lowers the price, which for a buy order makes the new level a stop. It takes the
// order's client tag and an id built on the same stem, and the whole gesture sends a single
// change.
TEST_F(PendingLines, ABracketOutOfAPlacedOrderWritesItsStop) {
    show_lines({PLACED});
    const int order_y = y_of(1.100);
    press({300, order_y});
    move_to({300, order_y + 40});
    release({300, order_y + 40});
    const drawings::DrawingShape* stop = stored("pending-c1-sl");
    ASSERT_TRUE(stop);
    EXPECT_LT(stop->price(), 1.100);
    EXPECT_EQ(stop->style.get(keys::CLIENT_TAG), "c1");
    EXPECT_EQ(drawings_spy.size(), 1);
    EXPECT_EQ(view.drawings_layer().document.history().undo_count(), 0u);
}

} // namespace
} // namespace morvane::test
