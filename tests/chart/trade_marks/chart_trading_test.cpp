/*
 * Drives trading on the chart through a real chart view. Position lines go in as a payload and get
 * strips with a label and buttons over the plot; mouse and key input then comes out as signals,
 * which spies record. Gestures run as press, move and release at pixels worked out from prices or
 * from a strip's layout. Tools and drags announce their start and end with a mode signal, and
 * several tests check that the two stay paired even when the gesture is cut short. Timed work runs
 * only when a test moves the scheduler on.
 */
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/fixtures/chart_view_fixture.h"
#include "chart/trade_marks/trade_action_policy.h"
#include "chart/trade_marks/ui/managed_trade_action_overlay_item.h"
#include "chart/trade_marks/ui/trade_marks_layer.h"
#include "trade_shapes.h"

#include <QPainter>
#include <QSignalSpy>

namespace morvane::test {
namespace {

namespace keys = drawings::keys;

class ChartTrading : public ChartViewFixture {
protected:
    void SetUp() override {
        ChartViewFixture::SetUp();
        load(quiet_bars(0, 300));
        // A window of prices wide enough that lines lie well apart.
        canvas.set_view_range({x(), {1.09, 1.11}});
        // Work put off by the load and the new range runs here, before tests turn prices into
        // pixels.
        scheduler.run_due();
    }

    static drawings::DrawingsPayload
    positions(std::initializer_list<drawings::DrawingShape> lines) {
        drawings::DrawingsPayload payload;
        payload.shapes = lines;
        return payload;
    }

    // Mouse positions are whole pixels, so the fraction is cut off and a price read back can
    // differ slightly. The price scale must already exist, since the optional is read unchecked.
    int y_of(double price) const { return static_cast<int>(*canvas.scene_y_for_price(price)); }

    // Null stands for a strip that does not exist as well as for one that is hidden. The scene
    // holds the item, so tests look it up anew after each change instead of keeping the pointer.
    const ManagedTradeActionOverlayItem* strip(const QString& id) const {
        for (QGraphicsItem* item : canvas.plot().plot_scene().items()) {
            auto* strip = dynamic_cast<ManagedTradeActionOverlayItem*>(item);
            if (strip && strip->shape_id() == id && strip->isVisible())
                return strip;
        }
        return nullptr;
    }
    // Needs a visible strip. Menu entries are in the layout only while the menu is open, so the
    // label has to be clicked before one of them is asked for. An unknown action records a failure
    // and returns the point (0, 0), so the test runs on.
    QPoint button(const QString& id, const QString& action) const {
        const ManagedTradeActionOverlayItem* found = strip(id);
        for (const auto* list : {&found->layout().buttons, &found->layout().menu_entries}) {
            for (const StripRect& rect : *list) {
                if (rect.id == action)
                    return rect.rect.center().toPoint();
            }
        }
        ADD_FAILURE() << "no " << action.toStdString();
        return {};
    }
    QPoint label(const QString& id) const { return strip(id)->layout().label.center().toPoint(); }

    // Turns each mode signal into its name with + for on and - for off, so one finished drag reads
    // as a pair such as magic+, magic-.
    QStringList modes() const {
        QStringList seen;
        for (const QList<QVariant>& call : mode_spy)
            seen << call[0].toString() + (call[1].toBool() ? "+" : "-");
        return seen;
    }

    // As members, the spies listen from before SetUp, so their sizes are totals for the whole
    // test.
    QSignalSpy mode_spy{&view, &NativeChartView::trade_tool_mode_changed};
    QSignalSpy positions_spy{&view, &NativeChartView::trade_positions_changed};
    QSignalSpy action_spy{&view, &NativeChartView::trade_line_action_requested};
    QSignalSpy magic_spy{&view, &NativeChartView::magic_trade_requested};
};

// A buy at 1.100 with its stop 0.005 below, shared by the tests. Those that need other values
// change a copy.
const auto ENTRY = position_line("p-entry", 1.100, "entry", "'text': 'BUY 1'");
const auto STOP = position_line("p-sl", 1.095, "sl", "'text': 'sl-50.00'");

TEST_F(ChartTrading, PositionLinesAreThoseOfTheNewestPayload) {
    // Passing false has the new lines reported through the signal. Calls that leave the argument
    // out stay silent, which lets the drag tests count reports from zero.
    view.set_trade_positions_state(positions({ENTRY, STOP}), false);
    ASSERT_TRUE(strip("p-entry"));
    ASSERT_TRUE(strip("p-sl"));
    EXPECT_EQ(positions_spy.size(), 1);

    // The same lines again change nothing, and are not reported.
    view.set_trade_positions_state(positions({ENTRY, STOP}), false);
    EXPECT_EQ(positions_spy.size(), 1);

    // Shapes of another type or tag are dropped; a symbol change keeps the lines.
    auto other = STOP;
    other.style.set(keys::TAG, "something_else");
    // A payload replaces the whole set, so the p-sl taken from the earlier one goes too.
    view.set_trade_positions_state(positions({ENTRY, other}));
    view.set_context("GBPUSD", "M1");
    EXPECT_TRUE(strip("p-entry"));
    EXPECT_FALSE(strip("p-sl"));
    EXPECT_EQ(view.export_trade_positions_state().shapes.size(), 1);
}

// A level below the window pins its strip to the bottom edge, but above the panel's switches
// there, and comes back down once they are gone.
TEST_F(ChartTrading, AStripPinnedToTheBottomStaysAboveThePanelsSwitches) {
    // The window ends at 1.09, so this level lies below what is in sight.
    const auto low = position_line("p-sl", 1.080, "sl", "'text': 'sl-200.00'");
    view.set_trade_positions_state(positions({ENTRY, low}), false);
    const QRectF plot = canvas.plot_data_scene_rect();
    ASSERT_TRUE(strip("p-sl"));
    EXPECT_DOUBLE_EQ(strip("p-sl")->layout().label.top(), plot.bottom() - 20.0);

    // With the switches 40 pixels above the bottom edge, the label's top has to rise from 20 to 60
    // pixels above that edge.
    const double switches_top = plot.bottom() - 40.0;
    canvas.set_controls_area(QRectF(plot.right() - 130.0, switches_top, 120.0, 28.0));
    // The clock is moved on so that the refresh which takes up the new area has run.
    scheduler.advance(100ms);
    EXPECT_DOUBLE_EQ(strip("p-sl")->layout().label.top(), switches_top - 20.0);
    EXPECT_LT(strip("p-sl")->layout().body().bottom(), switches_top);

    canvas.set_controls_area(std::nullopt);
    scheduler.advance(100ms);
    EXPECT_DOUBLE_EQ(strip("p-sl")->layout().label.top(), plot.bottom() - 20.0);
}

// A strip keeps its picture from frame to frame; a new text in the same place is drawn anew.
TEST_F(ChartTrading, AStripShowsItsNewTextWhereTheOldOneWas) {
    const auto painted = [&](const QString& id) {
        // QGraphicsItem::paint is not const, while strip() hands out a const pointer.
        auto* shown = const_cast<ManagedTradeActionOverlayItem*>(strip(id));
        const QRectF bounds = shown->boundingRect();
        QImage image(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which would make two equal strips compare as
        // different.
        image.fill(Qt::black);
        QPainter painter(&image);
        // Brings the strip's top left corner to the image's origin, wherever the strip lies.
        painter.translate(-bounds.topLeft());
        shown->paint(&painter, nullptr, nullptr);
        return std::pair(bounds, image);
    };
    view.set_trade_positions_state(positions({ENTRY, STOP}), false);
    const auto [bounds, before] = painted("p-entry");
    // Two paintings without a change must agree, or the difference found later would prove nothing
    // about the text.
    EXPECT_EQ(painted("p-entry").second, before);

    view.set_trade_positions_state(
        positions({position_line("p-entry", 1.100, "entry", "'text': 'BUY 2'"), STOP}), false);
    const auto [same_bounds, after] = painted("p-entry");
    // The bounds have to be equal first: images of another size differ whatever they show.
    ASSERT_EQ(same_bounds, bounds);
    EXPECT_NE(after, before);
}

TEST_F(ChartTrading, StripButtonsAndMenuNameTheirPosition) {
    view.set_trade_positions_state(positions({ENTRY, STOP}));
    click(button("p-entry", "trade_close"));
    // Opens the menu, without which the trade_close_25 entry below would not be in the layout.
    // Choosing the entry closes it again.
    click(label("p-entry"));
    ASSERT_FALSE(strip("p-entry")->layout().menu_entries.empty());
    click(button("p-entry", "trade_close_25"));
    click(button("p-sl", "trade_cancel_sl"));

    ASSERT_EQ(action_spy.size(), 3);
    // The signal carries the action without its trade_ prefix.
    const QStringList expected = {"close", "close_25", "cancel_sl"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(action_spy[i][0].toLongLong(), 7);
        EXPECT_EQ(action_spy[i][1].toString(), "EURUSD");
        EXPECT_EQ(action_spy[i][2].toString(), expected[i]);
    }
    EXPECT_TRUE(strip("p-entry")->layout().menu_entries.empty());
}

// A neighbour's strip under an open menu takes none of its clicks, so no other position is asked
// for anything and the menu does not stay open.
TEST_F(ChartTrading, AnOpenMenuLiesAboveTheStripsBelowIt) {
    view.set_trade_positions_state(positions({ENTRY}));
    click(label("p-entry"));
    // The entry's position can be read only while the menu is open, so it is opened once just to
    // measure.
    const QPoint entry = button("p-entry", "trade_close_25");
    press_key(Qt::Key_Escape);
    // Lines that arrive under an open menu are held back, so it must be closed before the
    // neighbour is sent.
    ASSERT_FALSE(view.trade_marks().managed_trade_action_interaction_active());

    // Another position's entry line, added later and so stacked above, at the height of that entry.
    const double under = *canvas.price_for_scene_y(entry.y());
    const auto neighbour =
        position_line("q-entry", under, "entry", "'ticket': 8, 'uid': 'u8', 'text': 'BUY 2'");
    view.set_trade_positions_state(positions({ENTRY, neighbour}));
    // If the neighbour did not cover the click point, the rest would pass without testing the
    // overlap.
    ASSERT_TRUE(strip("q-entry")->contains_scene_pos(entry));

    click(label("p-entry"));
    click(button("p-entry", "trade_close_25"));
    ASSERT_EQ(action_spy.size(), 1);
    EXPECT_EQ(action_spy[0][0].toLongLong(), 7);
    EXPECT_EQ(action_spy[0][2].toString(), "close_25");
    EXPECT_FALSE(view.trade_marks().managed_trade_action_interaction_active());
    EXPECT_TRUE(strip("p-entry")->layout().menu_entries.empty());
}

// A button acts only when press and release both fall on it. The first release lands on the label
// of the same strip, the second away from the strip.
TEST_F(ChartTrading, PressedOffItsButtonAClickAsksNothing) {
    view.set_trade_positions_state(positions({ENTRY}));
    press(button("p-entry", "trade_close"));
    release(label("p-entry"));
    press(button("p-entry", "trade_close"));
    release({100, 100});
    EXPECT_EQ(action_spy.size(), 0);
}

TEST_F(ChartTrading, ADraggedStopIsHandedBackWithItsAmount) {
    auto stop = STOP;
    // With a point of 0.00001 the stop starts 500 points below the entry. The point size and its
    // value in dollars go along for the amount in the text.
    stop.style.set(keys::POINT, 0.00001).set(keys::POINT_VALUE_USD, 1.0);
    view.set_trade_positions_state(positions({ENTRY, stop}));
    const int from = y_of(1.095);
    press({300, from});
    move_to({300, from + 10});
    // Lines that arrive meanwhile wait for the hand to let go.
    auto moved_entry = ENTRY;
    moved_entry.geometry = drawings::AtPrice{1.101};
    // This payload still has the stop at 1.095. Applied at once, it would pull the line out of the
    // hand.
    view.set_trade_positions_state(positions({moved_entry, stop}));
    move_to({300, from + 20});
    release({300, from + 20});

    // One report covers both: the stop from the drag and the entry from the payload that waited.
    ASSERT_EQ(positions_spy.size(), 1);
    const auto payload = positions_spy[0][1].value<drawings::DrawingsPayload>();
    const drawings::DrawingShape* sent = payload.find("p-sl");
    ASSERT_TRUE(sent);
    // Scene y grows downwards, so 20 pixels down is a lower price.
    EXPECT_LT(sent->price(), 1.095);
    EXPECT_TRUE(sent->style.get(keys::TEXT).startsWith("sl-"))
        << sent->style.get(keys::TEXT).toStdString();
    EXPECT_DOUBLE_EQ(payload.find("p-entry")->price(), 1.101);
    EXPECT_EQ(modes(), QStringList({"trade_line_drag+", "trade_line_drag-"}));
    EXPECT_FALSE(view.has_blocking_chart_interaction());
}

TEST_F(ChartTrading, AStripThatLosesItsPlaceMovesAsSoonAsItIsShown) {
    // Another position's stop at this target's height wins, though it comes later.
    const auto target = position_line("p-tp", 1.105, "tp", "'text': 'TP  P/L +50.00'");
    const auto other_stop = trade_line(
        "q-sl", 1.105,
        "{'tag': 'trade_sltp', 'role': 'sl', 'ticket': 8, 'uid': 'u8', 'text': 'SL  P/L -9.00'}");
    view.set_trade_positions_state(positions({ENTRY, target, other_stop}));
    // Nothing has run the scheduler yet, so the strips must be apart from their first showing.
    ASSERT_TRUE(strip("p-tp") && strip("q-sl"));
    EXPECT_LE(strip("p-tp")->layout().body().right(), strip("q-sl")->layout().label.left());

    // A new price range moves both strips, and the gap has to hold after that layout as well.
    canvas.set_view_range({x(), {1.085, 1.115}});
    scheduler.run_due();
    EXPECT_LE(strip("p-tp")->layout().body().right(), strip("q-sl")->layout().label.left());
}

// A pan along time leaves the strips where they were laid; whatever moves their ground lays them
// out again at once, before the next refresh.
TEST_F(ChartTrading, StripsStandWhereALayoutFromScratchPutsThem) {
    view.set_trade_positions_state(positions({ENTRY, STOP}), false);
    scheduler.run_due();
    const auto labels = [&] {
        return std::pair(strip("p-entry")->layout().label, strip("p-sl")->layout().label);
    };
    // Forces a full layout and returns its result. It is called after labels(), because the forced
    // layout would cover up labels left in a stale place.
    const auto laid_afresh = [&] {
        view.trade_marks().refresh_managed_trade_overlays(true);
        return labels();
    };
    // Shifts both ends of the time range by the same number of bars and leaves the prices alone.
    const auto pan_along_time = [&](double bars) {
        canvas.set_view_range({{x().low + bars, x().high + bars}, canvas.view_range().y});
    };
    // The prices fit those of the bars in sight, which stay as they are from here on.
    pan_along_time(7);
    scheduler.run_due();
    const auto before = labels();
    const Range prices = canvas.view_range().y;
    pan_along_time(5);
    // Had the prices been fitted anew, the strips would have a reason to move and the comparison
    // would not hold.
    ASSERT_EQ(canvas.view_range().y, prices);
    EXPECT_EQ(labels(), before);
    EXPECT_EQ(laid_afresh(), before);

    // The price range changes here, and labels() is read without running the scheduler, so the
    // layout must be done by the time the call returns.
    canvas.set_view_range({{x().low - 3, x().high - 3}, {1.085, 1.115}});
    const auto moved = labels();
    EXPECT_NE(moved, before);
    EXPECT_EQ(laid_afresh(), moved);

    // The area's top lies at 1.0955, just above the stop at 1.095, so the stop's strip has to move
    // up. The pan after it would not have moved the strips by itself.
    canvas.set_controls_area(QRectF(0.0, *canvas.scene_y_for_price(1.0955), 100.0, 28.0));
    pan_along_time(2);
    const auto above_the_floor = labels();
    EXPECT_NE(above_the_floor, moved);
    EXPECT_EQ(laid_afresh(), above_the_floor);
}

TEST_F(ChartTrading, GrabbingAStopLeavesTheSelectedDrawingSelected) {
    drawings::DrawingsPayload drawn;
    drawn.shapes = {trade_line("mine", 1.105, "{}")};
    view.set_drawings_state(drawn);
    view.drawings_layer().document.select("mine");
    view.set_trade_positions_state(positions({ENTRY, STOP}));
    // The selected drawing lies at 1.105, well away from the stop being grabbed. The single report
    // below shows that the drag did reach the stop.
    drag({300, y_of(1.095)}, {0, 10});
    EXPECT_EQ(view.drawings_layer().document.focus().selected_id, "mine");
    EXPECT_EQ(positions_spy.size(), 1);
}

TEST_F(ChartTrading, AMagicDragAsksForATradeOnlyOnceItHasMoved) {
    // The order kind is trimmed and lower-cased, and comes back as limit.
    view.set_magic_trade_mode(true, " LIMIT ");
    // The tool shows its own cursor while it is armed.
    EXPECT_EQ(canvas.plot().viewport()->cursor().shape(), Qt::BitmapCursor);
    const QPoint start{300, y_of(1.100)};
    // Two pixels each way are too short for a drag. The tool stays armed, so the next press needs
    // no second arming.
    drag(start, {2, 2});
    EXPECT_EQ(magic_spy.size(), 0);
    EXPECT_TRUE(view.trade_marks().magic_armed());

    press(start);
    move_to(start + QPoint(0, 30));
    release(start + QPoint(0, 40));
    ASSERT_EQ(magic_spy.size(), 1);
    // The signal carries the start price, the end price and the order kind. The tolerance covers
    // the rounding to whole pixels.
    EXPECT_NEAR(magic_spy[0][0].toDouble(), 1.100, 0.0001);
    EXPECT_LT(magic_spy[0][1].toDouble(), magic_spy[0][0].toDouble());
    EXPECT_EQ(magic_spy[0][2].toString(), "limit");
    // One request uses the tool up, and its cursor goes with it.
    EXPECT_FALSE(view.trade_marks().magic_armed());
    EXPECT_NE(canvas.plot().viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(modes(), QStringList({"magic+", "magic-"}));
}

TEST_F(ChartTrading, EscapeAndShiftDisarmMagic) {
    view.set_magic_trade_mode(true);
    // Shift disarms the idle tool here, while Escape further down disarms it in the middle of a
    // drag. The release after that must ask for nothing.
    press_key(Qt::Key_Shift);
    view.set_magic_trade_mode(true);
    press({300, 300});
    move_to({300, 340});
    press_key(Qt::Key_Escape);
    release({300, 340});
    EXPECT_EQ(magic_spy.size(), 0);
    EXPECT_EQ(modes(), QStringList({"magic+", "magic-", "magic+", "magic-"}));
    EXPECT_FALSE(view.has_blocking_chart_interaction());
}

TEST_F(ChartTrading, ABracketDragWritesTheLevelOnItsSide) {
    view.set_trade_positions_state(positions({ENTRY}));
    const int entry_y = y_of(1.100);
    // Five pixels off the line still takes hold of it; the next test shows that seven do not.
    press({300, entry_y + 5});
    move_to({300, entry_y + 40});
    release({300, entry_y + 60});
    ASSERT_EQ(positions_spy.size(), 1);
    auto payload = positions_spy[0][1].value<drawings::DrawingsPayload>();
    // The new id is the entry's own with its role swapped, p-entry to p-sl.
    const drawings::DrawingShape* level = payload.find("p-sl");
    ASSERT_TRUE(level);
    EXPECT_LT(level->price(), 1.100);
    EXPECT_EQ(level->style.get(keys::TICKET), 7);
    EXPECT_TRUE(strip("p-sl"));

    // Above the entry of a buy it is a target; moved again, the same line moves.
    press({300, entry_y});
    move_to({300, entry_y - 30});
    release({300, entry_y - 30});
    ASSERT_EQ(positions_spy.size(), 2);
    // The pointer level refers into the payload overwritten here, so it is not to be used from
    // this line on.
    payload = positions_spy[1][1].value<drawings::DrawingsPayload>();
    EXPECT_GT(payload.find("p-tp")->price(), 1.100);
    // Entry, stop and target: the second drag adds a line and keeps the stop from the first.
    EXPECT_EQ(payload.shapes.size(), 3);
    EXPECT_EQ(modes(), QStringList({"trade_bracket_drag+", "trade_bracket_drag-",
                                    "trade_bracket_drag+", "trade_bracket_drag-"}));
}

TEST_F(ChartTrading, ABracketDragTooShortOrCancelledChangesNothing) {
    view.set_trade_positions_state(positions({ENTRY}));
    const int entry_y = y_of(1.100);
    // Moves 30 pixels sideways but only 2 in height, and it is the height that counts for a level.
    drag({300, entry_y}, {30, 2});
    press({300, entry_y});
    move_to({300, entry_y + 40});
    press_key(Qt::Key_Escape);
    release({300, entry_y + 40});
    // Seven pixels off the line is too far to start.
    drag({300, entry_y + 7}, {0, 40});
    EXPECT_EQ(positions_spy.size(), 0);
    // Three gestures but two pairs: the short and the cancelled drag both began, the last one
    // never did.
    EXPECT_EQ(modes(), QStringList({"trade_bracket_drag+", "trade_bracket_drag-",
                                    "trade_bracket_drag+", "trade_bracket_drag-"}));
}

TEST_F(ChartTrading, AnotherSymbolEndsTheGestureInHand) {
    view.set_trade_positions_state(positions({ENTRY}));
    const int entry_y = y_of(1.100);
    press({300, entry_y});
    move_to({300, entry_y + 40});
    // The symbol change itself ends the drag, so the release that follows finds no gesture to
    // finish.
    view.set_context("GBPUSD", "M1");
    release({300, entry_y + 40});
    EXPECT_EQ(positions_spy.size(), 0);
    EXPECT_EQ(modes(), QStringList({"trade_bracket_drag+", "trade_bracket_drag-"}));
    EXPECT_TRUE(strip("p-entry"));
    EXPECT_FALSE(view.has_blocking_chart_interaction());
}

TEST_F(ChartTrading, TheParallelDraftAsksForATradeAtItsPrice) {
    // Must exist before the button is clicked, as a spy records only what is emitted after it is
    // made.
    QSignalSpy parallel_spy(&view, &NativeChartView::parallel_trade_requested);
    view.set_parallel_trade_mode(true);
    // The draft is shown as a strip under a fixed id, so the same helpers find its buttons.
    ASSERT_TRUE(strip(PARALLEL_DRAFT_ID));
    click(button(PARALLEL_DRAFT_ID, "parallel_set"));
    ASSERT_EQ(parallel_spy.size(), 1);
    EXPECT_NEAR(parallel_spy[0][0].toDouble(), 1.1, 1e-9);
    // Asking for the trade also puts the draft away and ends the mode.
    EXPECT_FALSE(view.trade_marks().parallel_shown());
    EXPECT_EQ(modes(), QStringList({"parallel+", "parallel-"}));
}

TEST_F(ChartTrading, LeavingTheWindowMidGestureHoldsNothing) {
    view.set_trade_positions_state(positions({ENTRY}));
    QWidget other;
    // Gives the focus to another window and takes it back, running due work after each change. A
    // failed assertion in here leaves only the lambda, not the test.
    const auto leave_and_come_back = [&] {
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        scheduler.run_due();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        scheduler.run_due();
    };

    const int entry_y = y_of(1.100);
    press({300, entry_y});
    move_to({300, entry_y + 40});
    leave_and_come_back();
    // The drag ended when the window lost the focus, so this late release writes no level.
    release({300, entry_y + 40});
    EXPECT_EQ(positions_spy.size(), 0);
    EXPECT_EQ(modes(), QStringList({"trade_bracket_drag+", "trade_bracket_drag-"}));

    // A menu left open would hold back the lines; a position closed meanwhile goes at once.
    click(label("p-entry"));
    view.set_trade_positions_state(positions({}));
    // The open menu still holds the empty payload back; leaving the window closes the menu and
    // lets it through.
    EXPECT_TRUE(strip("p-entry"));
    leave_and_come_back();
    EXPECT_FALSE(strip("p-entry"));
    EXPECT_FALSE(view.has_blocking_chart_interaction());
}

} // namespace
} // namespace morvane::test
