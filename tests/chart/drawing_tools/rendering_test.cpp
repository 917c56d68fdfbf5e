/*
 * Checks how drawings appear in the scene, in two ways. Some tests read the items, their
 * rectangles and texts, and compare them with the bar index or price expected for the view. Others
 * compare pictures: the chart is grabbed once as it paints itself and once with Qt painting the
 * same outline, and the largest difference of a colour channel must stay under a limit. The
 * picture tests repeat this after a pan by a fraction of a bar, since outlines kept from an
 * earlier paint would go wrong there first.
 */
#include "chart/drawings/kinds/kind_spec.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/style/annotation_text.h"
#include "chart/drawings/style/default_style.h"
#include "chart/drawings/ui/items/annotation_label_item.h"
#include "chart/drawings/ui/items/freehand_stroke_item.h"
#include "chart/drawings/ui/items/item_factory.h"
#include "chart/overlays/ui/axis_badges.h"
#include "chart/plot/geometry.h"
#include "chart/plot/ui/coverage_fill.h"
#include "chart/plot/ui/line_regions.h"
#include "chart/plot/ui/text_item.h"
#include "drawing_fixture.h"

#include <QPainter>
#include <QScreen>
#include <cmath>

namespace morvane::drawings {
namespace {

// The largest difference of a colour channel between two pictures.
int difference(const QImage& one, const QImage& other) {
    // One common format lets the channels be compared directly and leaves alpha out. Pixels of
    // (10, 20, 30) and (12, 20, 25) differ by 5, the largest of 2, 0 and 5. A null first picture
    // gives 0, and the second must be at least as large as the first.
    const QImage first = one.convertToFormat(QImage::Format_RGB32);
    const QImage second = other.convertToFormat(QImage::Format_RGB32);
    int most = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = second.pixel(x, y);
            most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return most;
}

// Filled outlines are covered by the plot's own fill rather than Qt's: the shading of an edge
// may differ, by as much as a hundredth of a pixel's move changes it.
constexpr int MOST_EDGE_DIFFERENCE = 12;

class Rendering : public DrawingFixture {
protected:
    // Needs a shape that has an item; one outside the view, or without bars, has none.
    QRectF rect_of(const QString& id) const { return layer.renderer.item(id)->scene_rect(); }

    QRectF label_rect(DrawingShape shape, const char* style) {
        // Replaces the style and then the whole document, so the label found is that of this shape
        // alone. Some tests call it just to put the shape on the chart.
        shape.style = style_of(style).set(keys::TEXT, "Label");
        view.set_drawings_state({.shapes = {shape}});
        return scene_items<AnnotationLabelItem>().at(0)->boundingRect();
    }
};

TEST_F(Rendering, OnlyDrawingsNearTheWindowHaveItemsAndOthersAreKept) {
    const qsizetype bare_count = scene_item_count();
    const DrawingShape old =
        spanning(ShapeKind::Box, {test::minute(10), 1.09}, {test::minute(20), 1.11});
    // A kind the program does not know and a path without points can never be painted, but they
    // must be kept.
    const ShapeList all{old, shape_of(R"({"id": "new", "type": "spiral", "turns": 3})"),
                        shape_of(R"({"id": "empty", "type": "path", "points": []})")};
    view.set_drawings_state({.shapes = all});
    EXPECT_EQ(scene_item_count(), bare_count);

    scroll_to({0, 100});
    // The zone spans minutes 10 to 20, and with bar 0 at the left edge its middle is 15 bars in.
    EXPECT_NEAR(rect_of(old.id).center().x(), 15 * pixels_per_bar(), 1.0);
    scroll_to({200, 300});
    EXPECT_EQ(scene_item_count(), bare_count);

    draw(ToolMode::HLine);
    // An edit writes the whole document back, so the drawings without items must be in the report
    // unchanged and in their old order.
    EXPECT_EQ(reports.last().shapes.first(3), all);
}

TEST_F(Rendering, ADrawingWaitsForTheBarsOfItsTimeframeAndFollowsThem) {
    const DrawingShape line{
        .id = "v", .kind = ShapeKind::VLine, .geometry = AtTime{test::minute(600)}};
    view.set_context("EURUSD", "M5");
    view.set_drawings_state({.shapes = {line}});
    // The new timeframe has no bars yet, so there is nothing to place the line by.
    EXPECT_EQ(layer.renderer.item("v"), nullptr);

    Bars bars;
    for (int number = 0; number <= 500; number += 5)
        bars.push_back(test::quiet_bar(number));
    load(bars);
    scroll_to({50, 150});
    // Minutes 0 to 500 in steps of 5 are bars 0 to 100. Minute 600 is 100 minutes past the last
    // one, 20 more bars of 5 minutes, which gives 120.
    EXPECT_NEAR(canvas.mapping().plot_x(rect_of("v").center().x()), 120, 0.2);

    // After a pause its time is that of the very next bar.
    view.update_candle(test::quiet_bar(600));
    // The bar that arrives has index 101, straight after the last, and the line moves from its
    // estimated place at 120 to this real one.
    EXPECT_NEAR(canvas.mapping().plot_x(rect_of("v").center().x()), 101, 0.2);
}

TEST_F(Rendering, ADrawingBeforeTheLoadedBarsLandsOnThemWhenTheyArrive) {
    const DrawingShape line{
        .id = "v", .kind = ShapeKind::VLine, .geometry = AtTime{test::minute(-100)}};
    view.set_drawings_state({.shapes = {line}});
    scroll_to({-150, 250});

    // With a day missing among them, so that counting back from the first bar would miss.
    Bars older = test::wavy_bars(-500, 500);
    for (std::size_t index = 0; index < 300; ++index)
        older[index].time -= SECONDS_PER_DAY;
    view.prepend_candles(older);
    scroll_to({350, 450});

    // The older bars cover minutes -500 to -1, so minute -100 is at index 400. Counted from the
    // time of the first bar, which lies a day earlier, it would be 1440 + 400 = 1840.
    EXPECT_NEAR(canvas.mapping().plot_x(rect_of("v").center().x()), 400, 0.2);
    EXPECT_EQ(shapes(), ShapeList{line});
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(Rendering, TicksAndOtherEditsLeaveItemsAndTheirButtonsInPlace) {
    int built = 0;
    // A QPointer turns null when its object is deleted, so the test can see the end of an item
    // that it does not own.
    QPointer<DrawingItem> buttons;
    layer.renderer.set_action_item_factory([&](const DrawingShape& line) {
        ++built;
        auto item = create_drawing_item(canvas, line, {});
        buttons = item.get();
        return item;
    });
    const DrawingShape trend = draw(ToolMode::Trend);
    // Held in a QPointer because a rebuilt item could get the address of the old one, and a plain
    // pointer would then compare equal.
    const QPointer<DrawingItem> item = layer.renderer.item(trend.id);

    view.set_drawings_state({.shapes = {stop_line("stop", 1.1), trend}});
    // Two days and 300 minutes is the minute right after the last loaded bar, so this adds a new
    // bar.
    view.update_candle(test::quiet_bar(2 * 24 * 60 + 300, canvas.candles().back().close));
    view.set_theme(ThemeMode::Light);
    // The two shapes swap places and the stop gets a new price. Items must be matched by id, not
    // by position, and the price must reach the existing buttons.
    view.set_drawings_state({.shapes = {trend, stop_line("stop", 1.2)}});
    EXPECT_EQ(layer.renderer.item(trend.id), item.data());
    ASSERT_EQ(built, 1);
    EXPECT_EQ(buttons->shape().price(), 1.2);

    view.set_drawings_state({.shapes = {trend}}, TradeLines::Replace);
    EXPECT_TRUE(buttons.isNull());
}

TEST_F(Rendering, PartialRepaintsLeaveNoTraces) {
    draw(ToolMode::Marker, {200, 100}, {600, 450});
    canvas.set_tool_mode(ToolMode::Pointer);
    draw(ToolMode::Circle);
    // The events are processed after each move so that its partial repaint really happens;
    // otherwise several could merge into one and hide a trace.
    for (const QPoint pos : {BETWEEN, QPoint(400, 330), QPoint(450, 200)}) {
        pos == BETWEEN ? press(pos) : move_to(pos);
        QApplication::processEvents();
    }
    release({450, 200});
    QApplication::processEvents();

    // The screen shows the sum of the partial repaints, while grab paints the whole view anew. Any
    // pixel left over from an earlier position makes the two differ.
    const QImage on_screen = view.screen()->grabWindow(view.winId()).toImage();
    EXPECT_TRUE(on_screen.convertedTo(QImage::Format_RGB32) ==
                view.grab().toImage().convertedTo(QImage::Format_RGB32));
}

// A stroke keeps its outline while it only moves, and must still look as Qt draws the line.
TEST_F(Rendering, AStrokeLooksAsQtDrawsItsLineAfterAPanToo) {
    plot::PlotWidget& plot = canvas.plot();
    auto* stroke = new FreehandStrokeItem(plot);
    QPolygonF wave;
    for (int step = 0; step < 40; ++step)
        wave.append({220 + step * 1.5, 1.1 + std::sin(step / 4.0) * 0.001});
    stroke->set_points(wave);

    for (const int width : {2, 6}) {
        const QPen pen(Qt::yellow, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        stroke->set_pens(pen, Qt::NoPen);
        // Panned, then zoomed.
        for (const auto& [low, high] :
             {std::pair(200.0, 300.0), {200.37, 300.37}, {210.0, 260.0}}) {
            // The second range is the first moved by 0.37 of a bar, so the kept outline lands
            // between pixels. The third shows 50 bars instead of 100, which changes the shape of
            // the outline itself.
            scroll_to({low, high});
            // The background is taken without the stroke, which Qt then draws on top, so the two
            // pictures differ only in who drew the line.
            stroke->hide();
            QImage expected = picture();
            stroke->show();
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRect(plot.mapping().area.toRect());
            QPen drawn = pen;
            // Thin strokes are expected with bevelled joins although the pen asks for round ones:
            // of the two widths tried, 2 is bevelled and 6 stays round.
            drawn.setJoinStyle(width <= 3 ? Qt::BevelJoin : Qt::RoundJoin);
            painter.setPen(drawn);
            painter.drawPolyline(plot::to_scene(plot.mapping(), wave));
            painter.end();
            EXPECT_LE(difference(picture(), expected), MOST_EDGE_DIFFERENCE) << width << ' ' << low;
        }
    }
}

// A path of many corners keeps its outline while it only moves, and must still look as Qt draws
// its line, in an opaque and a translucent colour and on a dense screen too.
TEST_F(Rendering, APathLooksAsQtDrawsItsLineAfterAPanToo) {
    plot::PlotWidget& plot = canvas.plot();
    QPolygonF zigzag;
    for (int corner = 0; corner < 400; ++corner)
        zigzag.append({220 + corner * 0.15, 1.1 + std::sin(corner * 0.7) * 0.001});
    auto* path = new plot::PolylineRegion(plot, zigzag);
    // Only the line is compared here, and the handles would cover its corners.
    path->set_handles_visible(false);
    const auto painted = [&](int ratio) {
        // Twice the pixels with a device pixel ratio of 2 keep the painter's coordinates the same,
        // so one set of points serves both densities. The fill is needed because a new QImage
        // starts with undefined contents.
        QImage image(plot.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        plot.viewport()->render(&image);
        return image;
    };

    // In the translucent colour a spot painted twice, such as where two segments meet, would come
    // out stronger than Qt's single stroke.
    for (const QColor& color : {QColor(Qt::yellow), QColor(40, 120, 255, 150)}) {
        const QPen pen(color, 2.0);
        path->set_pen(pen);
        for (const auto& [low, high] :
             {std::pair(200.0, 300.0), {200.37, 300.37}, {210.0, 260.0}}) {
            scroll_to({low, high});
            for (const int ratio : {1, 2}) {
                path->hide();
                QImage expected = painted(ratio);
                path->show();
                QPainter painter(&expected);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setClipRect(plot.mapping().area);
                painter.setPen(pen);
                painter.drawPolyline(plot::to_scene(plot.mapping(), zigzag));
                painter.end();
                EXPECT_LE(difference(painted(ratio), expected), MOST_EDGE_DIFFERENCE)
                    << color.alpha() << ' ' << low << ' ' << ratio;
            }
        }
    }
}

// The handles of a path are laid from discs kept for each look and quarter of a device pixel, and
// must look as Qt paints each disc placed to that quarter, opaque and translucent, after a pan by
// a fraction of a pixel and on a dense screen too.
TEST_F(Rendering, HandlesLookAsQtPaintsThemAfterAPanToo) {
    plot::PlotWidget& plot = canvas.plot();
    QPolygonF zigzag;
    for (int corner = 0; corner < 300; ++corner)
        zigzag.append({220 + corner * 0.2, 1.1 + std::sin(corner * 0.7) * 0.001});
    auto* path = new plot::PolylineRegion(plot, zigzag);
    // Without a pen no line is drawn, and the handles are compared alone.
    path->set_pen(Qt::NoPen);
    const auto painted = [&](int ratio) {
        QImage image(plot.viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        plot.viewport()->render(&image);
        return image;
    };

    for (const auto& [diameter, color] :
         {std::pair(12.0, QColor(Qt::white)), {9.5, QColor(40, 120, 255, 150)}}) {
        path->set_handle_style(diameter, color);
        // The last has handles across the plot's right edge.
        for (const auto& [low, high] :
             {std::pair(200.0, 300.0), {200.37, 300.37}, {180.13, 250.13}}) {
            scroll_to({low, high});
            for (const int ratio : {1, 2}) {
                path->hide();
                QImage expected = painted(ratio);
                path->show();
                QPainter painter(&expected);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setClipRect(plot.mapping().area);
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                // At the nearest quarter of a device pixel.
                const double quarters = 4.0 * ratio;
                // The discs are painted in the order of the corners, which matters where
                // translucent ones overlap.
                for (QPointF centre : plot::to_scene(plot.mapping(), zigzag)) {
                    centre = QPointF(std::round(centre.x() * quarters) / quarters,
                                     std::round(centre.y() * quarters) / quarters);
                    // The rectangle starts as a point and grows by the radius on its sides: a
                    // diameter of 12 gives 6 either way.
                    painter.drawEllipse(plot::grown(QRectF(centre, centre), diameter / 2.0));
                }
                painter.end();
                // The limit is 1 and not the one for edges, since a disc placed at the same
                // quarter should match apart from rounding.
                EXPECT_LE(difference(painted(ratio), expected), 1)
                    << diameter << ' ' << low << ' ' << ratio;
            }
        }
    }
}

// Every tool, each with a label and one of them selected, over the bars, in both themes: what
// the plot fills itself looks as what Qt fills, panned by a fraction of a pixel too.
TEST_F(Rendering, EveryToolLooksAsQtPaintsIt) {
    const ChartFrame frame = frame_of(canvas);
    ShapeList shapes;
    for (std::size_t index = 0; index < DRAWING_KINDS.size(); ++index) {
        const ShapeKind kind = DRAWING_KINDS[index];
        // In plot units, a sixth of the window wide, five to a row.
        const QRectF window = frame.pixels.visible_rect();
        // Index 7 is in column 2 of row 1, so it starts at 0.02 + 2 * 0.19 = 0.40 of the width and
        // 0.05 + 0.3 = 0.35 of the height. The gaps keep neighbouring shapes apart.
        const QRectF box(
            window.topLeft() +
                QPointF(window.width() * (0.02 + static_cast<double>(index % 5) * 0.19),
                        window.height() * (0.05 + static_cast<double>(index / 5) * 0.3)),
            QSizeF(window.width() * 0.16, window.height() * 0.22));
        // Two corners suit most kinds; the branches below replace them for kinds that store a
        // price, a time, one anchor or a list of points.
        Geometry geometry =
            TwoPoints{frame.anchor_at(box.topLeft()), frame.anchor_at(box.bottomRight())};
        if (kind == ShapeKind::HLine)
            geometry = AtPrice{frame.anchor_at(box.center()).price};
        else if (kind == ShapeKind::VLine)
            geometry = AtTime{frame.anchor_at(box.center()).time};
        else if (kind == ShapeKind::Text)
            geometry = frame.anchor_at(box.topLeft());
        else if (kind_spec(kind).form == GeometryForm::PointList) {
            PointList wave;
            for (int step = 0; step < 40; ++step) {
                const double along = step / 39.0;
                wave.points.append(frame.stroke_point_at(
                    {box.left() + along * box.width(),
                     box.center().y() + std::sin(along * 9.0) * box.height() / 2.0}));
            }
            geometry = wave;
        }
        ShapeStyle style = default_shape_style(kind, ThemeMode::Dark);
        style.set(keys::TEXT, "Weekly level");
        shapes.append(make_shape(kind, geometry, style, {}));
    }
    view.set_drawings_state({.shapes = shapes});
    // A selected hand-drawn line, under its selection pen.
    layer.document.select(shapes[11].id);

    for (const ThemeMode theme : {ThemeMode::Dark, ThemeMode::Light}) {
        view.set_theme(theme);
        for (const double low : {200.0, 200.37}) {
            scroll_to({low, low + 100.0});
            const QImage ours = picture();
            QImage qt;
            {
                // Takes effect for as long as it lives. The block ends it before the next round,
                // whose first picture must again come from the plot's own fills.
                const plot::QtFillsOnly by_qt;
                canvas.plot().viewport()->update();
                qt = picture();
            }
            // Two null pictures would count as equal in the comparison that follows.
            EXPECT_NE(ours, QImage());
            EXPECT_LE(difference(ours, qt), MOST_EDGE_DIFFERENCE)
                << static_cast<int>(theme) << ' ' << low;
        }
    }
}

TEST_F(Rendering, ALabelLiesWhereItsStyleSays) {
    const DrawingShape box = draw(ToolMode::Box, {200, 150}, {600, 450});
    const QRectF zone = rect_of(box.id);
    DrawingShape circle = box;
    circle.kind = ShapeKind::Circle;

    for (const DrawingShape& shape : {box, circle}) {
        // A label at the top stands above its point, which lies inside the zone's corner; the
        // label's box is a few pixels larger than its text.
        const QRectF corner = label_rect(shape, R"({"textAlign": "left", "textVAlign": "top"})");
        const QPointF point = corner.bottomLeft();
        EXPECT_TRUE(QRectF(zone.topLeft(), zone.size() / 2).contains(point));
        if (shape.kind == ShapeKind::Box) {
            // For a zone of about 400 by 300 pixels the point is some 12 pixels in from the left
            // and 18 down from the top.
            EXPECT_NEAR(point.x(), zone.left() + 0.03 * zone.width(), 6);
            EXPECT_NEAR(point.y(), zone.top() + 0.06 * zone.height(), 8);
        } else {
            QPainterPath ellipse;
            ellipse.addEllipse(zone);
            // A point that close to the rectangle's corner would fall outside the ellipse, so a
            // circle's label has to sit further in.
            EXPECT_TRUE(ellipse.contains(point));
        }
        const QRectF below =
            label_rect(shape, R"({"textVAlign": "bottom", "textPlacement": "outside"})");
        EXPECT_GT(below.top(), zone.bottom());
        EXPECT_NEAR(below.center().x(), zone.center().x(), 1.5);
    }

    label_rect(level("h", y().center()), R"({"textVAlign": "top"})");
    // The pan shows that the label of a level belongs to the plot and not to a time: it stays at
    // 98% of the way to the right edge, just above its line.
    canvas.set_view_range({x().shifted(-30), y()}, RangeChange::Quiet);
    const QRectF at_edge = scene_items<AnnotationLabelItem>().at(0)->boundingRect();
    EXPECT_NEAR(at_edge.right(), canvas.plot_data_scene_rect().right() * 0.98, 2.0);
    EXPECT_NEAR(at_edge.bottom(), rect_of("h").center().y() - 4, 3.0);
}

// A line's label at the height of the panel's switches slides left along the line from under
// them, and back once they are gone; a label above them stays where it was.
TEST_F(Rendering, ALineLabelSlidesOutFromUnderThePanelsSwitches) {
    const auto box = [&] { return scene_items<AnnotationLabelItem>().at(0)->scene_box(); };
    label_rect(level("h", y().low + 0.05 * y().span()), "{}");
    const QRectF alone = box();
    // The switches begin 60 pixels left of the label's right end and are centred on its height, so
    // they cover part of it. The label has to move 66 pixels left, to 6 pixels short of them.
    const QRectF switches(alone.right() - 60.0, alone.center().y() - 14.0, 120.0, 28.0);

    canvas.set_controls_area(switches);
    EXPECT_EQ(box().right(), switches.left() - 6.0);
    EXPECT_EQ(box().top(), alone.top());
    EXPECT_EQ(box().width(), alone.width());
    // A pan lays the label out again, and it must still avoid the switches.
    canvas.set_view_range({x().shifted(-5), y()}, RangeChange::Quiet);
    EXPECT_EQ(box().right(), switches.left() - 6.0);

    // Moved down by more than the label's height, the switches no longer touch it, so it returns
    // to its first place while they are still there.
    canvas.set_controls_area(switches.translated(0.0, alone.height() + 30.0));
    EXPECT_EQ(box(), alone);
    canvas.set_controls_area(std::nullopt);
    EXPECT_EQ(box(), alone);
}

TEST_F(Rendering, ALineMarksItsPriceUnlessItIsThatOfAnOrder) {
    const auto marked_prices = [&] {
        QStringList texts;
        for (const auto* badge : scene_items<LastPriceOverlayItem>()) {
            // The chart's own last price badge belongs to no drawing and has no shape id, so it is
            // passed over, as are badges without a state.
            if (badge->state() && !DrawingItem::shape_id_of(*badge).isEmpty())
                texts.append(badge->state()->price_text);
        }
        return texts;
    };
    view.set_drawings_state(
        {.shapes = {level("mine", 1.101),
                    level("order", 1.1, R"({"tag": "trade_pending_order", "role": "order"})")}});
    EXPECT_EQ(marked_prices(), QStringList{"1.10100"});
    // The badge that is already shown must be written again with the new number of digits.
    view.set_price_precision(3, 0.001);
    EXPECT_EQ(marked_prices(), QStringList{"1.101"});
}

TEST_F(Rendering, TextIsShownAsTypedAndRightToLeftTextGetsOneMark) {
    DrawingShape text = draw(ToolMode::Text);
    // Tags, an ampersand, quotes, two spaces, a line break and an emoji would change if the text
    // were read as markup or tidied up.
    text.text = "<b>R&D</b>  \"x\"\n😀";
    layer.document.update_shape(text, EditOp::Properties);
    EXPECT_EQ(scene_items<plot::TextItem>().at(0)->text(), text.text);

    const QString marked = display_text_for_render("שלום");
    // 0x200F is the Unicode right-to-left mark. Text that already starts with it is returned as it
    // is, so passing it through twice adds no second one.
    EXPECT_EQ(marked, QChar(0x200F) + QString("שלום"));
    EXPECT_EQ(display_text_for_render(marked), marked);
}

} // namespace
} // namespace morvane::drawings
