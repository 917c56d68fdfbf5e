/*
 * Checks what the mouse, the keyboard and the clipboard do to stored drawings. A typical test
 * draws or loads shapes, works on them through the fixture's input helpers, and then compares the
 * exported shapes, the selection, the payloads in reports and the number of undo steps. Input is
 * sent as a user would cause it, while the scheduler is advanced by hand to let delayed work run
 * before the result is read. Interrupted gestures get the most attention: lost focus, releases
 * elsewhere, refreshes and the chart's deletion in mid-drag.
 */
#include "chart/drawings/edit/clipboard_text.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "drawing_fixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QWindow>

namespace morvane::drawings {
namespace {

class Editing : public DrawingFixture {
protected:
    // Turns a pixel height into a price through the current mapping, so the expected value must be
    // computed under the same view as the gesture it is compared with.
    double price_at(int y) const { return canvas.mapping().plot_y(y); }
};

TEST_F(Editing, AHandleMovesOneEndEvenOverAnOrdersLine) {
    // The order's line runs at the height of the drawing's second end, so the press at that end
    // hits both and the handle has to win.
    const DrawingShape stop = stop_line("stop", price_at(TO.y()));
    view.set_drawings_state({.shapes = {stop}});
    for (const ToolMode tool : {ToolMode::Trend, ToolMode::Fib, ToolMode::Box}) {
        const TwoPoints before = draw(tool).ends();
        drag(pixel_of(before.second), {40, 50});

        const TwoPoints after = shapes().constLast().ends();
        // With std::greater the first result is the larger price. Comparing by height rather than
        // by end keeps the check independent of which end a box stores its upper price in after an
        // edit.
        const auto [high, low] =
            std::minmax({after.first.price, after.second.price}, std::greater());
        EXPECT_EQ(after.first.time, before.first.time);
        EXPECT_NEAR(high, before.first.price, 1e-12);
        EXPECT_NEAR(low, price_at(TO.y() + 50), 1e-9);
        // The price follows the pointer exactly, but the time may land on a bar, so a whole bar's
        // width of difference is allowed across.
        EXPECT_NEAR(pixel_of(after.second).x(), TO.x() + 40, pixels_per_bar());
        layer.document.delete_selected_shape();
    }
    EXPECT_EQ(shapes(), ShapeList{stop});
}

TEST_F(Editing, WhatIsDraggedStaysUnderThePointerThroughAZoom) {
    const QPoint by(40, 50);
    // A trend line is taken exactly at its start, a text 6 pixels right of and 8 above its anchor,
    // because the press has to land on the letters. That offset must survive the drag.
    for (const auto& [tool, grip] :
         {std::pair{ToolMode::Trend, QPoint()}, std::pair{ToolMode::Text, QPoint(6, -8)}}) {
        scroll_to({200, 300});
        const QPoint start = place_of(draw(tool)).toPoint();
        begin_drag(start + grip, by / 2);
        // The view goes from 100 to 200 bars in mid-drag, which halves the pixels for a bar. A
        // drag that kept its distance in bars from before the zoom would end in the wrong place;
        // the check wants start + by in the new pixels.
        scroll_to({100, 300});
        move_to(start + grip + by);
        release(start + grip + by);
        EXPECT_LE(QLineF(place_of(shapes().constLast()), start + by).length(), pixels_per_bar());
        layer.document.delete_selected_shape();
    }
}

TEST_F(Editing, ARaysHandlePutsItsStartUnderThePointer) {
    const QPoint start = pixel_of(draw(ToolMode::Ray).ends().first);
    // The handle is taken 3 pixels left of and 5 below its centre, and the pointer ends just as
    // far from EMPTY_SPOT. The start takes the pointer's own height, 500 + 5 = 505, so the offset
    // of the grip is not kept here.
    drag(start + QPoint(-3, 5), EMPTY_SPOT - start);
    EXPECT_NEAR(shapes()[0].ends().first.price, price_at(EMPTY_SPOT.y() + 5), 1e-9);
}

TEST_F(Editing, ShiftSnapsTheDraggedEndOfATrendLineInOneUndoStep) {
    const DrawingShape made = draw(ToolMode::Trend);
    // The pointer ends at about (240, 295) while the other end stays at (460, 310). That is 15
    // pixels of height over 220 of width, near enough to level for Shift to make both prices
    // equal.
    drag(pixel_of(made.ends().first), {-60, 45}, Qt::ShiftModifier);

    const TwoPoints ends = shapes()[0].ends();
    EXPECT_EQ(ends.second, made.ends().second);
    EXPECT_NEAR(ends.first.price, ends.second.price, 1e-9);
    undo();
    EXPECT_EQ(shapes(), ShapeList{made});
}

TEST_F(Editing, AShiftEditBroughtBackWhereItBeganIsNoEdit) {
    const DrawingShape made = draw(ToolMode::Trend);
    const QPoint end = pixel_of(made.ends().first);
    begin_drag(end, {-60, 45}, Qt::ShiftModifier);
    // Counted once the drag is under way, so the check below covers the way back and the release
    // alone.
    const qsizetype reported = reports.size();
    move_to(end, Qt::ShiftModifier);
    release(end, Qt::ShiftModifier);

    EXPECT_EQ(reports.size(), reported);
    EXPECT_EQ(shapes(), ShapeList{made});
    EXPECT_EQ(selected_id(), made.id);
    // A single undo takes away the line itself, which shows that the edit left no step of its own
    // on the stack.
    undo();
    EXPECT_TRUE(shapes().isEmpty());
}

// The trader may hold the button through a notice that takes the focus, and go on when it has gone.
TEST_F(Editing, AShiftEditOutlastsTheWindowGoingToTheBackground) {
    // An ASSERT inside a lambda leaves only the lambda, not the test, so the loop checks the
    // moving shape again after the transition.
    const auto come_back = [&] {
        view.showNormal();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        scheduler.run_due();
    };
    // The run without an interruption comes first because its result becomes the reference in
    // edited, which the interrupted runs must match exactly.
    const std::pair<const char*, std::function<void()>> transitions[] = {
        {"none", [] {}},
        {"deactivated",
         [&] {
             lose_window_focus();
             come_back();
         }},
        {"minimised",
         [&] {
             view.showMinimized();
             come_back();
         }},
    };
    std::optional<Geometry> edited;
    for (const auto& [name, transition] : transitions) {
        // Loading an empty document also drops the undo steps of the round before, so the count of
        // two further down is the drawing and its one edit.
        view.set_drawings_state({});
        const DrawingShape made = draw(ToolMode::Trend);
        const qsizetype reported = reports.size();
        const QPoint end = pixel_of(made.ends().first);
        begin_drag(end, {-60, 45}, Qt::ShiftModifier);
        ASSERT_NE(layer.drag.moving_shape(), nullptr) << name;
        const Geometry before = layer.drag.moving_shape()->geometry;

        transition();
        ASSERT_NE(layer.drag.moving_shape(), nullptr) << name;
        // The edit must neither move nor be committed while the window is away; it still blocks
        // the chart and goes on from the same geometry.
        EXPECT_EQ(layer.drag.moving_shape()->geometry, before) << name;
        EXPECT_TRUE(view.has_blocking_chart_interaction()) << name;
        move_to(end + QPoint(-100, -120), Qt::ShiftModifier);
        release(end + QPoint(-100, -120), Qt::ShiftModifier);
        scheduler.advance(1s);

        ASSERT_EQ(shapes().size(), 1) << name;
        const DrawingShape line = shapes()[0];
        EXPECT_EQ(line.ends().second, made.ends().second) << name;
        EXPECT_NE(line.geometry, before) << name;
        if (!edited)
            edited = line.geometry;
        EXPECT_EQ(line.geometry, *edited) << name;
        EXPECT_EQ(reports.size(), reported + 1) << name;
        EXPECT_EQ(selected_id(), made.id) << name;
        EXPECT_FALSE(view.has_active_chart_interaction()) << name;
        EXPECT_EQ(layer.document.history().undo_count(), 2U) << name;
        undo();
        EXPECT_EQ(shapes(), ShapeList{made}) << name;
    }
}

TEST_F(Editing, AShiftEditLetGoOfInTheBackgroundEndsWhereItWas) {
    // Builds the event by hand with its own button state. Sent straight to the viewport, it leaves
    // Qt's global record of the held button as it was, so a move with no button tells the chart
    // that the release happened elsewhere.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, EMPTY_SPOT, EMPTY_SPOT,
                          buttons.testFlag(Qt::LeftButton) ? Qt::LeftButton : Qt::NoButton, buttons,
                          {});
        QApplication::sendEvent(canvas.plot().viewport(), &event);
    };
    // A window with no widget in it, as of another application: the chart hears nothing of the
    // release there.
    QWindow elsewhere;
    elsewhere.resize(100, 100);
    const auto let_go_elsewhere = [&] {
        elsewhere.show();
        elsewhere.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
        QTest::mouseRelease(&elsewhere, Qt::LeftButton, {}, QPoint(50, 50));
    };
    // The trader comes back by the keyboard, and the pointer stays off the chart.
    const auto come_back = [&] {
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        scheduler.run_due();
    };
    // Three ways for the chart to learn that the button is up. The first two send their event at
    // EMPTY_SPOT, far from the line, so an edit that followed this late position would differ from
    // the geometry noted before.
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"a move",
         [&] {
             lose_window_focus();
             send(QEvent::MouseMove, Qt::NoButton);
         }},
        {"a press",
         [&] {
             lose_window_focus();
             send(QEvent::MouseButtonPress, Qt::LeftButton);
         }},
        {"the window's return",
         [&] {
             let_go_elsewhere();
             // Losing the focus must not end the edit by itself; it ends only when the window is
             // active again and finds the button up.
             ASSERT_NE(layer.drag.moving_shape(), nullptr);
             come_back();
         }},
    };
    for (const auto& [name, ending] : endings) {
        // The ending of the round before took the focus away, so the chart has to be active again
        // before a new drag begins.
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.set_drawings_state({});
        const DrawingShape made = draw(ToolMode::Trend);
        scheduler.advance(1s);
        const qsizetype reported = reports.size();
        begin_drag(pixel_of(made.ends().first), {-60, 45}, Qt::ShiftModifier);
        ASSERT_NE(layer.drag.moving_shape(), nullptr) << name;
        const Geometry before = layer.drag.moving_shape()->geometry;

        ending();
        scheduler.advance(1s);
        EXPECT_EQ(layer.drag.moving_shape(), nullptr) << name;
        // The edit is kept at its last position under the held button, not cancelled: the geometry
        // is that of the drag, with one undo step and one report for it.
        EXPECT_EQ(shapes()[0].geometry, before) << name;
        EXPECT_EQ(layer.document.history().undo_count(), 2U) << name;
        EXPECT_EQ(reports.size(), reported + 1) << name;
        EXPECT_FALSE(canvas.interaction().gesture_running()) << name;
        // The button that the test still holds holds the chart too.
        if (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
            release(EMPTY_SPOT);
        // Only the third ending released the button through Qt. After the other two it is still
        // down for Qt, and the chart stays blocked until the release above.
        EXPECT_FALSE(view.has_blocking_chart_interaction()) << name;
    }
}

TEST_F(Editing, ControlInsertsAVertexAndItsMenuRemovesIt) {
    const DrawingShape made = draw(ToolMode::Path);
    // A press and release without movement, on the middle of the only segment, turns the two
    // points into three.
    drag(BETWEEN, {}, Qt::ControlModifier);
    ASSERT_EQ(shapes().size(), 1);
    ASSERT_EQ(shapes()[0].points().size(), 3);

    // The new vertex is at index 1, between the ends, and goes from height 280 to 360, where the
    // right click then looks for it.
    drag(BETWEEN, {0, 80});
    EXPECT_NEAR(shapes()[0].points()[1].price, price_at(BETWEEN.y() + 80), 1e-9);

    click(BETWEEN + QPoint(0, 80), Qt::RightButton);
    // The menu is a direct child of the plot. Its first action removes the vertex and is triggered
    // here without a click, after which the menu is closed so that it does not stay open over the
    // chart.
    auto* menu = view.canvas().plot().findChild<QMenu*>({}, Qt::FindDirectChildrenOnly);
    ASSERT_NE(menu, nullptr);
    menu->actions().constFirst()->trigger();
    menu->close();
    EXPECT_EQ(shapes()[0].points().size(), 2);
    // Drawing, inserting, moving and removing make one step each.
    EXPECT_EQ(layer.document.history().undo_count(), 4U);
}

TEST_F(Editing, ARightClickOnAVertexBesideThePriceAxisAsksForNoAlert) {
    // The vertex lies 12 pixels inside the right edge of the plot area, where a context menu event
    // otherwise asks for an alert.
    const QPoint vertex(static_cast<int>(canvas.mapping().area.right()) - 12, TO.y());
    draw(ToolMode::Path, FROM, vertex);
    scheduler.advance(1s);
    const QSignalSpy alerts(&view, &NativeChartView::price_alert_add_requested);
    const auto alerts_after_menu_at = [&](QPoint pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, pos);
        QCoreApplication::sendEvent(canvas.plot().viewport(), &event);
        return alerts.size();
    };
    EXPECT_EQ(alerts_after_menu_at(vertex), 0);
    // The count runs on from the first call. The same request 40 pixels lower does raise an alert,
    // which proves that the zero above is owed to the vertex and not to the place.
    EXPECT_EQ(alerts_after_menu_at(vertex + QPoint(0, 40)), 1);
}

TEST_F(Editing, ADuplicateReleasedWhereItBeganLeavesNothing) {
    const DrawingShape made = draw(ToolMode::Box);
    const qsizetype count = scene_item_count();
    // Two ways to end where the gesture began: without moving at all, and by going 50 pixels out
    // and back. Neither may leave a copy, an undo step or a preview item in the scene.
    drag(BETWEEN, {}, Qt::ControlModifier);
    begin_drag(BETWEEN, {50, 50}, Qt::ControlModifier);
    move_to(BETWEEN, Qt::ControlModifier);
    release(BETWEEN, Qt::ControlModifier);

    EXPECT_EQ(shapes(), ShapeList{made});
    EXPECT_EQ(selected_id(), made.id);
    EXPECT_EQ(layer.document.history().undo_count(), 1U);
    EXPECT_EQ(scene_item_count(), count);
}

TEST_F(Editing, AZoneStopsAtTheEdgeAndAnExtendedOneKeepsItsTime) {
    DrawingShape box = draw(ToolMode::Box);
    // The upper edge would go from height 250 to -20, past the top of the view, so the box stops
    // with its upper price at the end of the visible range. That price is then found in the second
    // end.
    drag(BETWEEN, {0, -270});
    EXPECT_NEAR(shapes()[0].ends().second.price, y().high, 1e-9);
    undo();

    // The box from before the drag is reused, which is right only because the undo has put its
    // geometry back.
    box.style.set(keys::EXTEND_SIDE, "right");
    layer.document.update_shape(box, EditOp::Style);
    // An extended zone has no visible right end to drag, so only its start follows the 60 pixels
    // and the stored end time stays.
    drag(BETWEEN, {60, 0});
    EXPECT_NEAR(pixel_of(shapes()[0].ends().first).x(), FROM.x() + 60, pixels_per_bar());
    EXPECT_EQ(shapes()[0].ends().second.time, box.ends().second.time);

    const DrawingShape stored = shapes()[0];
    scroll_to(x().shifted(20));
    // The extension exists in the item alone: it reaches the plot's edge after a scroll too, while
    // the stored shape does not change.
    EXPECT_EQ(layer.renderer.item(box.id)->scene_rect().right(),
              canvas.plot_data_scene_rect().right());
    EXPECT_EQ(shapes()[0], stored);
}

TEST_F(Editing, SelectingLeavesTimesBetweenBarsAlone) {
    // The times lie 7 and 41 seconds past a minute, so snapping them to bars on a click would
    // change the shape and show up as a difference or a report.
    const DrawingShape fine = spanning(ShapeKind::Box, {test::minute(220) + 7, price_at(200)},
                                       {test::minute(240) + 41, price_at(400)});
    view.set_drawings_state({.shapes = {fine}});
    click(pixel_of({test::minute(230), price_at(300)}));

    EXPECT_EQ(selected_id(), fine.id);
    EXPECT_EQ(shapes(), ShapeList{fine});
    EXPECT_TRUE(reports.isEmpty());
}

// The click that picks where a replay starts is for the replay alone, even on a drawing.
TEST_F(Editing, TheClickThatPicksAReplayStartSelectsNoDrawing) {
    const DrawingShape zone = spanning(ShapeKind::Box, {test::minute(220), price_at(200)},
                                       {test::minute(240), price_at(400)});
    const Anchor middle{test::minute(230), price_at(300)};
    view.set_drawings_state({.shapes = {zone}});
    view.replay_layer().enter_chart_replay_select_mode();
    const Range before = x();
    // A pan is a press and a release too, and must not be taken for the pick: selecting has to
    // remain true after it.
    drag(EMPTY_SPOT, {-80, 0});
    EXPECT_NE(x(), before) << "the chart still pans while the start is picked";
    EXPECT_TRUE(view.replay_layer().state().selecting);
    // Computed after the pan, since the zone has moved on the screen. It is computed again below,
    // when the replay has stopped.
    const QPoint inside = pixel_of(middle);
    move_to(inside);
    click(inside);

    EXPECT_TRUE(view.replay_layer().state().active);
    EXPECT_EQ(selected_id(), "");
    EXPECT_EQ(shapes(), ShapeList{zone});

    view.replay_layer().stop_chart_replay();
    click(pixel_of(middle));
    EXPECT_EQ(selected_id(), zone.id);
}

TEST_F(Editing, ADrawingIsUnchangedByBeingSelectedOnAnotherTimeframe) {
    Bars h4;
    // A hundred bars of four hours, with the one at index 60 at FIRST_BAR_TIME. The view of 40 to
    // 100 used below therefore has bars on either side of the place where the drawings start.
    for (int number = -60; number < 40; ++number) {
        const double price = 1.1 + 0.002 * std::sin(number / 3.0);
        h4.push_back(test::bar_at(test::FIRST_BAR_TIME + 4 * 3600 * number, price, price + 0.003,
                                  price - 0.003, price));
    }
    for (const ToolMode tool : {ToolMode::Trend, ToolMode::Ray, ToolMode::Box, ToolMode::Fib,
                                ToolMode::VLine, ToolMode::Text, ToolMode::Pen, ToolMode::Path}) {
        view.set_drawings_state({});
        const DrawingShape made = draw(tool);
        canvas.set_tool_mode(ToolMode::Pointer);
        click(EMPTY_SPOT);
        // Taken after the drawing has been deselected, so the final comparison covers the change
        // of timeframe, the selection there and the way back.
        const qsizetype count = reports.size();

        view.set_context("EURUSD", "H4");
        load(h4);
        scroll_to({40, 100});
        const QPoint at = place_of(made).toPoint();
        // place_of gives a vertical line no height, so one in the plot is chosen, and a text is
        // hit on its letters rather than at its anchor.
        click(tool == ToolMode::VLine  ? QPoint(at.x(), 400)
              : tool == ToolMode::Text ? at + QPoint(6, -8)
                                       : at);
        EXPECT_EQ(selected_id(), made.id) << kind_name(made.kind).toStdString();
        click(EMPTY_SPOT);

        view.set_context("EURUSD", "M1");
        load(bars_with_weekend());
        scroll_to({200, 300});
        EXPECT_EQ(shapes(), ShapeList{made});
        EXPECT_EQ(reports.size(), count);
    }
}

// Each step of a mixed chain comes back, in order, both ways.
TEST_F(Editing, UndoAndRedoRetraceAChainOfMixedEdits) {
    // The first entry is the empty document, so states[n] is what n steps lead to and there is one
    // state more than there are undo steps.
    QList<ShapeList> states{shapes()};
    const auto step = [&] { states.append(shapes()); };
    draw(ToolMode::Trend);
    step();
    draw(ToolMode::Box, {200, 150}, {260, 200});
    step();
    canvas.set_tool_mode(ToolMode::Pointer);
    // Control is down only from the move onward, yet the drag still copies the box: with the trend
    // line, the box, this copy and the paste there are four shapes, and one deletion leaves the
    // three checked below.
    press({230, 150});
    move_to({280, 120}, Qt::ControlModifier);
    release({280, 120}, Qt::ControlModifier);
    step();
    // Copying changes no shape and makes no step, so the two key presses count as one.
    press_key(Qt::Key_C, Qt::ControlModifier);
    press_key(Qt::Key_V, Qt::ControlModifier);
    step();
    DrawingShape styled = *layer.document.selected_shape();
    styled.style.set(keys::COLOR, QString("#ff0000"));
    layer.document.update_shape(styled, EditOp::Style);
    step();
    layer.document.toggle_selected_shape_lock();
    step();
    // The shape is locked at this point, and deleting it through the document still works.
    layer.document.delete_selected_shape();
    step();
    drag(BETWEEN, {20, 30});
    step();
    ASSERT_EQ(shapes().size(), 3);
    ASSERT_EQ(layer.document.history().undo_count(), std::size_t(states.size() - 1));

    // Eight steps give nine states. The loop starts at index 7, the state before the last edit,
    // and goes down to the empty one; redo then climbs from 1 to 8.
    for (qsizetype index = states.size() - 2; index >= 0; --index) {
        undo();
        EXPECT_EQ(shapes(), states[index]) << index;
    }
    for (qsizetype index = 1; index < states.size(); ++index) {
        press_key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(shapes(), states[index]) << index;
    }
}

// Whatever comes in mid-gesture, the gesture ends and leaves no item behind.
TEST_F(Editing, WhatComesInMidGestureLeavesNoGhostAndNoStuckMode) {
    const QPoint aside = BETWEEN + QPoint(20, 20);
    // Sent to the window instead of the viewport, so that Qt finds the receiver itself, as it does
    // for a real click while the left button is held.
    const auto click_with = [&](Qt::MouseButton button) {
        QTest::mousePress(view.windowHandle(), button, {}, aside);
        QTest::mouseRelease(view.windowHandle(), button, {}, aside);
    };
    const std::pair<const char*, std::function<void()>> interruptions[] = {
        {"undo", [&] { undo(); }},
        {"redo", [&] { press_key(Qt::Key_Y, Qt::ControlModifier); }},
        {"paste", [&] { press_key(Qt::Key_V, Qt::ControlModifier); }},
        {"delete", [&] { layer.document.delete_selected_shape(); }},
        {"lock", [&] { layer.document.toggle_selected_shape_lock(); }},
        {"clear", [&] { view.clear_all_drawings(); }},
        {"timeframe", [&] { view.set_context("EURUSD", "H4"); }},
        {"bars", [&] { load(test::wavy_bars(0, 300)); }},
        {"right button", [&] { click_with(Qt::RightButton); }},
        {"middle button", [&] { click_with(Qt::MiddleButton); }},
        {"wheel", [&] { turn_wheel(120); }},
        {"escape", [&] { press_key(Qt::Key_Escape); }},
    };
    // Taken before anything is drawn. After a round the document is emptied and the scene must be
    // back at this count, so a forgotten preview or handle shows as a surplus.
    const qsizetype bare_count = scene_item_count();
    for (const auto& [name, interrupt] : interruptions) {
        for (const bool drafting : {false, true}) {
            for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ControlModifier}) {
                // Some interruptions change the timeframe or the bars, so a round sets up the
                // whole chart again and does not rely on the one before.
                view.set_context("EURUSD", "M1");
                load(bars_with_weekend());
                scroll_to({200, 300});
                view.set_drawings_state({});
                draw(ToolMode::Box, {200, 150}, {260, 200});
                draw(ToolMode::Trend);
                // Fills the clipboard before the gesture, so that the paste among the
                // interruptions has something to paste.
                press_key(Qt::Key_C, Qt::ControlModifier);
                // With Fib the press starts a new drawing; with the pointer it takes hold of the
                // trend line, whose middle is BETWEEN, and Control makes the drag a copy.
                canvas.set_tool_mode(drafting ? ToolMode::Fib : ToolMode::Pointer);
                press(BETWEEN);
                move_to(aside, modifier);
                interrupt();
                // The hand does not know that the gesture is over: the rest of the move and the
                // release still arrive and must start nothing new.
                move_to(aside + QPoint(20, 20), modifier);
                release(aside + QPoint(20, 20), modifier);
                scheduler.advance(1s);
                canvas.set_tool_mode(ToolMode::Pointer);
                click(EMPTY_SPOT);
                scheduler.advance(1s);

                const std::string where = std::string(name) + (drafting ? " drafting" : "") +
                                          (modifier ? " with Ctrl" : "");
                EXPECT_FALSE(view.has_active_chart_interaction()) << where;
                EXPECT_FALSE(layer.draft.active()) << where;
                EXPECT_EQ(layer.drag.moving_shape(), nullptr) << where;
                view.set_drawings_state({});
                EXPECT_EQ(scene_item_count(), bare_count) << where;
            }
        }
    }
}

TEST_F(Editing, OnlyADifferentDocumentEndsTheSelectionAndTheUndoSteps) {
    const DrawingShape made = draw(ToolMode::Trend);
    // The same shapes with another timestamp count as the same document, so the selection and the
    // undo step survive.
    view.set_drawings_state({.shapes = {made}, .timestamp_ms = 1});
    EXPECT_EQ(selected_id(), made.id);
    EXPECT_EQ(layer.document.history().undo_count(), 1U);

    // The lock and the added line make it a different document. Undo must find nothing, as a step
    // of the old one would overwrite the new shapes.
    view.set_drawings_state({.shapes = {locked(made), level("free", 1.1)}});
    EXPECT_EQ(selected_id(), "");
    EXPECT_FALSE(layer.document.undo());

    view.clear_all_drawings();
    // Clearing spares the locked line, and being an edit it can be undone, which brings back the
    // second shape.
    EXPECT_EQ(reports.last().shapes, ShapeList{locked(made)});
    undo();
    EXPECT_EQ(shapes().size(), 2);
    view.set_context("EURUSD", "M1");
    // The undo above left a step to redo; setting the context drops it.
    EXPECT_FALSE(layer.document.redo());
}

TEST_F(Editing, APendingLineIsLimitedSurvivesARefreshAndMakesNoUndoStep) {
    const double limit = price_at(300);
    layer.drag.set_pending_line_filter([&](DrawingShape line, DrawingDrag::Stage stage) {
        // A smaller price is lower on the screen, so the line can be pulled down freely but not
        // above height 300.
        line.geometry = AtPrice{std::min(line.price(), limit)};
        line.style.set(keys::TEXT, stage == DrawingDrag::Stage::Moving ? "moving" : "released");
        return line;
    });
    view.set_drawings_state({.shapes = {stop_line("stop", price_at(400))}}, TradeLines::Replace);

    begin_drag({500, 400}, {0, -50});
    // The refresh arrives while the line is held and gives it another price. The drag must go on,
    // and the check on the stored price below still finds the one from before, at height 400.
    view.set_drawings_state({.shapes = {stop_line("stop", price_at(450)), level("new", 1.0)}},
                            TradeLines::Replace);
    move_to({500, 200});
    ASSERT_NE(layer.drag.moving_shape(), nullptr);
    EXPECT_EQ(layer.drag.moving_shape()->style.get(keys::TEXT), "moving");
    // The pointer is at 200, but the item shows what the filter returned, the limit at 300.
    EXPECT_NEAR(layer.renderer.item("stop")->scene_rect().center().y(), 300, 1.0);
    EXPECT_EQ(shapes()[0].price(), price_at(400));
    release({500, 200});

    ASSERT_EQ(reports.size(), 1);
    // Compared exactly: the report carries the filter's own value, not one worked back from
    // pixels.
    EXPECT_EQ(reports[0].shapes[0].price(), limit);
    EXPECT_EQ(reports[0].shapes[0].style.get(keys::TEXT), "released");
    EXPECT_EQ(selected_id(), "");
    EXPECT_FALSE(layer.document.undo());
}

TEST_F(Editing, ALineWhoseReleaseWentElsewhereDoesNotFollowThePointer) {
    view.set_drawings_state({.shapes = {stop_line("stop", price_at(400))}});
    const auto hover = [&](QPointF pos) {
        QMouseEvent event(QEvent::MouseMove, pos, pos, Qt::NoButton, {}, {});
        QApplication::sendEvent(canvas.plot().viewport(), &event);
    };

    press({500, 400});
    // Without a held button these moves are no drag, even after a press, so the line stays at 400
    // and nothing is reported.
    hover({500, 300});
    hover({500, 200});
    release({500, 200});
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_NEAR(layer.renderer.item("stop")->scene_rect().center().y(), 400, 1.0);

    begin_drag({500, 400}, {0, -50});
    // This time the drag had begun. The first move without a button ends it at the last held
    // height, 400 - 50 = 350, and the real release that follows must not report a second time.
    hover({500, 200});
    EXPECT_FALSE(canvas.interaction().gesture_running());
    release({500, 200});
    ASSERT_EQ(reports.size(), 1);
    EXPECT_NEAR(canvas.mapping().scene_y(shapes()[0].price()), 350, 1.0);
}

TEST_F(Editing, AChartMayCloseInMidDragAndReportsNothing) {
    const DrawingShape box = draw(ToolMode::Box);
    // A second chart laid over the fixture's own, with the same bars and range, so that the same
    // pixels hit its box. It shares the scheduler, so a callback that outlived it would run in the
    // last advance.
    auto* other = new NativeChartView(clock, scheduler, &view);
    other->resize(VIEW_SIZE);
    other->show();
    other->set_context("EURUSD", "M1");
    other->set_price_precision(test::FIVE_DIGITS.precision, test::FIVE_DIGITS.min_move);
    other->canvas().swap_series(canvas.series());
    other->canvas().set_view_range(canvas.view_range(), RangeChange::Quiet);
    other->set_drawings_state({.shapes = {box}});
    QObject::connect(other, &NativeChartView::drawings_changed, [] { ADD_FAILURE(); });

    begin_drag(BETWEEN, {50, 50}, Qt::ControlModifier);
    // Makes sure that the press reached the upper chart; otherwise the deletion would not happen
    // in mid-drag and the test would prove nothing.
    ASSERT_NE(other->drawings_layer().drag.moving_shape(), nullptr);
    delete other;
    release(TO);
    scheduler.advance(1s);
}

TEST_F(Editing, AnAutomaticBoxIsNeitherSelectedNorDragged) {
    DrawingShape box = auto_box("demo");
    box.geometry = draw(ToolMode::RiskReward).geometry;
    view.set_drawings_state({});
    // The line is selected once drawn, so the empty selection below shows that a press on the
    // automatic box counts as one on empty ground.
    draw(ToolMode::HLine, EMPTY_SPOT, EMPTY_SPOT);
    layer.document.append_shape(box, Select::No);

    drag(BETWEEN, {0, 40});
    EXPECT_EQ(selected_id(), "");
    EXPECT_EQ(shapes()[1], box);

    layer.document.remove_shapes({box.id});
    EXPECT_EQ(reports.last().shapes.size(), 1);
    // Drawing the line, adding the box and removing it make two undo steps between them.
    EXPECT_EQ(layer.document.history().undo_count(), 2U);
}

TEST_F(Editing, TheClipboardHoldsTheExactTextAndBadTextPastesNothing) {
    const QString prefix = DRAWING_CLIPBOARD_PREFIX;
    // Plain text, JSON that breaks off, a number too large for a double, NaN, which JSON does not
    // know, a word in place of a number, a list in place of an object, and a line tagged as
    // belonging to a trade.
    for (const QString& text :
         {QString("1.2345"), prefix + R"({"v": 1, "shape": {"type": "hline", "p": 1.)",
          prefix + R"({"shape": {"type": "hline", "p": 1e999}})",
          prefix + R"({"shape": {"type": "hline", "p": NaN}})",
          prefix + R"({"shape": {"type": "hline", "p": "inf"}})", prefix + R"({"shape": [1]})",
          prefix + R"({"shape": {"type": "hline", "p": 1, "style": {"tag": "trade_sltp"}}})"}) {
        QGuiApplication::clipboard()->setText(text);
        EXPECT_FALSE(layer.clipboard.paste_shape_from_clipboard()) << text.toStdString();
    }

    layer.document.append_shape(level("a", 1.5, R"({"text": "é"})"));
    ASSERT_TRUE(layer.clipboard.copy_selected_shape_to_clipboard());
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              prefix + R"({"v": 1, "shape": {"id": "a", "type": "hline", "src": 0, )"
                       R"("locked": false, "style": {"text": "é"}, "p": 1.5}})");

    // Foreign text on the clipboard no longer prevents a paste once a shape has been copied, as
    // the layer falls back on its own copy. The refusals above therefore have to be tested before
    // the first copy.
    QGuiApplication::clipboard()->setText("something else");
    EXPECT_TRUE(layer.clipboard.paste_shape_from_clipboard());
}

} // namespace
} // namespace morvane::drawings
