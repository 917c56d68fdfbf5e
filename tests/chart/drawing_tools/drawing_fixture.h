// A chart with bars and a weekend among them, and helpers that draw on it with the mouse.
#pragma once

#include "chart/drawings/kinds/tool_kinds.h"
#include "chart/drawings/sample_shapes.h"
#include "chart/drawings/ui/canvas_frame.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/fixtures/chart_view_fixture.h"

namespace morvane::drawings {

// Drives a live chart view with simulated mouse and key input, and gives the drawing tests short
// ways to draw, to turn drawing coordinates into pixels and to look at the scene. SetUp loads the
// bars, shows bars 200 to 300 and only then connects the recorder, so reports starts without
// anything the loading caused. The pixel helpers read the canvas mapping at the moment of the
// call, so a pixel taken before a scroll is stale after it.
class DrawingFixture : public test::ChartViewFixture {
protected:
    // Every tool is drawn from the first to the second, over the weekend.
    static constexpr QPoint FROM{300, 250};
    static constexpr QPoint TO{460, 310};
    // The midpoint of FROM and TO, (300 + 460) / 2 and (250 + 310) / 2, so it hits a straight line
    // between them as well as the inside of a zone.
    static constexpr QPoint BETWEEN{380, 280};
    static constexpr QPoint EMPTY_SPOT{120, 500};
    static constexpr int BARS_BEFORE_WEEKEND = 250;

    static Bars bars_with_weekend() {
        Bars bars = test::wavy_bars(0, 300);
        // Only the times move, not the indexes: bars 249 and 250 stay neighbours on the chart
        // though more than two days lie between them.
        for (std::size_t index = BARS_BEFORE_WEEKEND; index < bars.size(); ++index)
            bars[index].time += 2 * SECONDS_PER_DAY;
        return bars;
    }

    void SetUp() override {
        ChartViewFixture::SetUp();
        load(bars_with_weekend());
        scroll_to({200, 300});
        scheduler.advance(1s);
        QObject::connect(&view, &NativeChartView::drawings_changed,
                         [this](const QString&, const QString&, const DrawingsPayload& payload) {
                             reports.append(payload);
                         });
    }

    DrawingShape draw(ToolMode tool, QPoint from = FROM, QPoint to = TO) {
        canvas.set_tool_mode(tool);
        // A path takes a click for each corner and a right click to finish it; a plain drag serves
        // the other tools. With nothing drawn the result is a default shape, not a failure.
        if (tool == ToolMode::Path) {
            click(from);
            click(to);
            click(to, Qt::RightButton);
        } else {
            drag(from, to - from);
        }
        return shapes().isEmpty() ? DrawingShape() : shapes().constLast();
    }

    // Leaves the button down.
    void begin_drag(QPoint from, QPoint by, Qt::KeyboardModifiers modifiers = {}) {
        press(from, modifiers);
        move_to(from + by, modifiers);
    }

    void undo() { press_key(Qt::Key_Z, Qt::ControlModifier); }
    void lose_window_focus() {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }

    const ShapeList& shapes() const { return view.export_drawings_state().shapes; }
    QString selected_id() const { return layer.document.focus().selected_id; }
    QPoint pixel_of(Anchor anchor) const { return frame_of(canvas).scene_point(anchor).toPoint(); }
    double pixels_per_bar() const { return canvas.mapping().pixels_per_x(); }
    qsizetype scene_item_count() { return canvas.plot().plot_scene().items().size(); }
    QImage picture() { return canvas.plot().viewport()->grab().toImage(); }

    // The first point of a drawing. A line has only one coordinate, and the other is zero.
    QPointF place_of(const DrawingShape& shape) const {
        const QList<double> values = coordinates(shape.geometry);
        if (shape.kind == ShapeKind::HLine)
            return {0.0, canvas.mapping().scene_y(values[0])};
        if (shape.kind == ShapeKind::VLine)
            return {canvas.scene_pos_for(values[0], 0.0).x(), 0.0};
        // A zone may be stored from any corner, so the earlier time and the higher price are taken
        // to get its top left on the screen.
        if (shape.kind == ShapeKind::Box || shape.kind == ShapeKind::Circle)
            return canvas.scene_pos_for(std::min(values[0], values[2]),
                                        std::max(values[1], values[3]));
        return canvas.scene_pos_for(values[0], values[1]);
    }

    template <class Item>
    QList<Item*> scene_items() {
        QList<Item*> found;
        for (QGraphicsItem* item : canvas.plot().plot_scene().items()) {
            if (auto* wanted = dynamic_cast<Item*>(item))
                found.append(wanted);
        }
        return found;
    }

    DrawingsLayer& layer = view.drawings_layer();
    QList<DrawingsPayload> reports;
};

} // namespace morvane::drawings
