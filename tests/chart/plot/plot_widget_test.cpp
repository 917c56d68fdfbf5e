/*
 * Drives a shown plot through range changes, mouse events and paints, and checks the geometry, the
 * signals and the pixels that follow. Mouse input goes through the fixture, and a drag ends up
 * either with an item or in view_drags, which is how the tests tell who took it. The paint tests
 * render one state into several image formats and expect equal pixels, with plain ARGB32 as the
 * reference. Tests of partial repaints compare the window with a fresh grab, or collect the
 * regions of the viewport's paint events.
 */
#include "chart/plot/plot_fixture.h"
#include "chart/plot/ui/hair_line.h"
#include "chart/plot/ui/infinite_line.h"
#include "chart/plot/ui/text_item.h"

#include <QPaintEvent>
#include <QScreen>
#include <QSignalSpy>
#include <cmath>

namespace morvane::plot {
namespace {

using Plot = PlotFixture;

// Hears the events that reach an object before the object does.
class EventWatch : public QObject {
public:
    // The watched object does not own the filter. Qt drops it when this object is destroyed, so a
    // watch on the stack ends with its scope, and whatever the callback refers to must be declared
    // before the watch.
    EventWatch(QObject& watched, std::function<void(QEvent&)> heard) : _heard(std::move(heard)) {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        _heard(*event);
        // False passes the event on; true would swallow it, and a watched viewport would no longer
        // paint.
        return false;
    }

private:
    std::function<void(QEvent&)> _heard;
};

TEST_F(Plot, RangeChangesAreLimitedAndAnnouncedInsideTheCall) {
    ViewBox& box = plot.view_box();
    QSignalSpy changes(&box, &ViewBox::range_changed);
    box.set_x_limits({.lowest = 20, .highest = 500});
    // The limits act on the current range at once: 0..100 keeps its span of 100 and slides up to
    // 20..120, with one signal.
    EXPECT_EQ(box.x_range(), (Range{20, 120}));
    EXPECT_EQ(changes.size(), 1);

    // Neither call may add a signal: -50..50 slides back to the 20..120 already held, and a range
    // with a NaN end is refused, which leaves y as it was.
    box.set_x_range({-50, 50});
    box.set_y_range({NAN, 3});
    EXPECT_EQ(box.y_range(), (Range{0, 50}));
    EXPECT_EQ(changes.size(), 1);

    // Ends that only rounding moved, as when a range is slid back against its limits, stay put:
    // the plot would be painted again for the same pixels.
    box.set_range({20 + 1e-13, 120 - 1e-13}, {0, 50 + 1e-14});
    EXPECT_EQ(box.x_range(), (Range{20, 120}));
    EXPECT_EQ(box.y_range(), (Range{0, 50}));
    // A thousandth of a unit is only about a hundredth of a pixel here, yet it counts as a real
    // change. The tolerance for rounding must stay well below it.
    box.set_x_range({20.001, 120});
    EXPECT_EQ(box.x_range(), (Range{20.001, 120}));
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(Plot, ANewRangeIsPaintedWholeEvenIfACornerIsPaintedFirst) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    // Reads what the window really shows, stale pixels included, whereas plot.grab() below draws
    // everything anew. A difference between the two is a part that was not repainted.
    const auto on_screen = [&] { return plot.screen()->grabWindow(plot.winId()).toImage(); };
    const auto is_up_to_date = [&] {
        const QImage shown = on_screen();
        // QImage's comparison also fails on differing formats, so the grab is first brought to the
        // format of the screen's image.
        return shown == plot.grab().toImage().convertToFormat(shown.format());
    };
    QCoreApplication::processEvents();
    ASSERT_TRUE(is_up_to_date());

    // As when a badge over the plot changes its text in the same turn of the event loop.
    plot.view_box().set_y_range({200, 900});
    // repaint() paints these 10 x 10 pixels at once, before the update that the new range has
    // asked for. If that small paint used up the pending update, the rest would go on showing
    // 0..50.
    plot.viewport()->repaint(0, 0, 10, 10);
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(is_up_to_date());
}

TEST_F(Plot, AxesTakeTheirRoomFromTheDataArea) {
    EXPECT_EQ(plot.view_box().scene_rect(), QRectF(0, 0, 1000, 500));
    EXPECT_EQ(plot.right_axis().scene_rect(), QRectF(1000, 0, 60, 500));
    EXPECT_EQ(plot.bottom_axis().scene_rect(), QRectF(0, 500, 1000, 40));
    // Scene and viewport coordinates are the same, without scroll or scale. The fixture relies on
    // it when it sends scene positions as mouse positions.
    EXPECT_EQ(plot.mapToScene(QPoint(17, 23)), QPointF(17, 23));

    // The 60 columns of the hidden axis go to the data area, 1000 + 60 = 1060, and the axis keeps
    // no room of its own.
    plot.right_axis().hide();
    EXPECT_EQ(plot.view_box().scene_rect(), QRectF(0, 0, 1060, 500));
    EXPECT_TRUE(plot.right_axis().scene_rect().isEmpty());

    // One pixel is less than the axes alone ask for. The layout must cope with no room left: no
    // labels, and still an image from a paint.
    plot.setFixedSize(1, 1);
    EXPECT_TRUE(plot.bottom_axis().labels().empty());
    EXPECT_FALSE(plot.grab().isNull());
}

TEST_F(Plot, LabelsNeverOverlapOrLeaveTheirAxis) {
    AxisItem& axis = plot.bottom_axis();
    // The source receives all tick values together and returns one text for each. Two lines and a
    // great width make the text, not the tick gap, decide how many labels fit.
    axis.set_label_source([](const std::vector<double>& values) {
        return QStringList(std::ssize(values), "a label much wider than a tick\n12:00");
    });
    // Nineteen ranges, from -3..24 up to about -3..2699, take the axis through many tick steps.
    // The odd start keeps the first tick off the left edge.
    for (double span = 24; span < 3000; span *= 1.3) {
        plot.view_box().set_x_range({-3, span});
        const auto& labels = axis.labels();
        // With fewer than two labels the overlap check below would pass without comparing
        // anything.
        ASSERT_GE(labels.size(), 2U);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(axis.scene_rect().contains(labels[i].rect));
            // The labels must come from left to right with a gap between neighbours. The test for
            // i == 0 comes first because i - 1 would wrap round.
            EXPECT_TRUE(i == 0 || labels[i - 1].rect.right() < labels[i].rect.left());
        }
    }
}

TEST_F(Plot, ALabelUnderAWidgetOverThePlotIsLeftOutWhole) {
    AxisItem& axis = plot.bottom_axis();
    axis.set_label_source([](const std::vector<double>& values) {
        return QStringList(std::ssize(values), "31 Dec 01:21");
    });
    plot.set_background(Qt::black);
    axis.set_color(Qt::white);
    // A copy, taken before the panel exists, so the rectangles checked below are those of the
    // uncovered axis.
    const std::vector<AxisItem::Label> labels = axis.labels();
    ASSERT_GE(labels.size(), 2U);
    const QRectF first = labels[0].rect;
    // Over the first label's left half, as a panel of buttons at the plot's left edge.
    QWidget panel(&plot);
    axis.add_cover(panel);
    // The panel spans rows 300 to 529 and so reaches 30 pixels into the bottom axis, which begins
    // at row 500.
    panel.setGeometry(0, 300, qRound(first.center().x()), 230);
    const auto inked = [&](const QRectF& rect) {
        QImage image(plot.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // The panel is a child of the plot, not of the viewport, so it is not in this image. Ink
        // that vanishes was therefore left out by the axis and not merely hidden behind the panel.
        plot.viewport()->render(&image);
        const QRect pixels = rect.toAlignedRect();
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                // Background black and text white make every pixel that is not black part of a
                // label.
                if (image.pixel(x, y) != QColor(Qt::black).rgb())
                    return true;
            }
        }
        return false;
    };
    // A registered cover counts only while it is visible: the label is there with the panel
    // hidden, goes entirely when it is shown, and its neighbour stays.
    panel.hide();
    EXPECT_TRUE(inked(first));
    panel.show();
    EXPECT_FALSE(inked(first));
    EXPECT_TRUE(inked(labels[1].rect));
}

// On an image of the window's kind the axes copy the pixels that they keep of each label and lay
// their rule on the background as one colour; on any other they draw. Both must look the same.
TEST_F(Plot, AxesKeepingTheirLabelsPaintWhatDrawingThemWould) {
    const auto painted = [&](QImage::Format format) {
        QImage image(plot.size(), format);
        // The cast reaches QWidget::render, which QGraphicsView hides behind its own render for
        // scenes.
        static_cast<QWidget&>(plot).render(&image);
        // All results are brought to one format, since images of different formats never compare
        // equal.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // The second paint of the same labels copies what the first found to copy.
    const auto same_both_ways = [&] {
        const QImage copied = painted(QImage::Format_ARGB32_Premultiplied);
        const QImage again = painted(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = painted(QImage::Format_ARGB32);
        return copied == drawn && again == drawn && copied == painted(QImage::Format_RGB32);
    };
    plot.bottom_axis().set_label_source([](const std::vector<double>& values) {
        QStringList texts;
        for (const double value : values)
            texts.append(QString("%1\nday %2").arg(value).arg(int(value) % 7));
        return texts;
    });
    QFont italic;
    italic.setItalic(true);
    plot.right_axis().set_font(italic);
    // The second text colour is translucent, so copied label pixels must also match where text is
    // blended with the background.
    for (const auto& [background, text] : {std::pair{QColor("#131722"), QColor(200, 200, 210)},
                                           {QColor(Qt::white), QColor(20, 20, 20, 150)}}) {
        plot.set_background(background);
        plot.bottom_axis().set_color(text);
        plot.right_axis().set_color(text);
        // 0.37 moves the labels by a fraction of a pixel, and the repeated 5.0 sets a range that
        // is already there, so the same labels are painted again.
        for (const double shift : {0.0, 0.37, 5.0, 5.0, 12.5}) {
            // The ends of y move by different amounts, so the right axis changes its scale and not
            // only its position: a shift of 12.5 gives about 4.17..56.25.
            plot.view_box().set_range({shift, 100 + shift}, {shift / 3, 50 + shift / 2});
            EXPECT_TRUE(same_both_ways()) << shift;
        }
    }
    // Labels that stay where they are take another colour at once.
    plot.right_axis().set_color(QColor(240, 90, 60));
    EXPECT_TRUE(same_both_ways());
}

// Bands of many colours under the left half of the data area; the right half is bare.
class Rainbow : public PlotItem {
public:
    explicit Rainbow(PlotWidget& plot) : PlotItem(plot) {
        setZValue(-25);
        // A virtual call made by the base constructor would not reach this override, so the bounds
        // are set here. The qualified name says which version runs.
        Rainbow::sync_geometry();
    }
    // The bounds cover the whole data area although only its left half is painted.
    void sync_geometry() override { set_bounds(mapping().area); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
        const QRectF area = mapping().area;
        // Each band is 5 pixels high in an area of 500. The hue goes up by 7 and wraps, so band 52
        // has hue 4, and the rising brightness keeps later bands from repeating earlier ones.
        for (int band = 0; band < 100; ++band) {
            painter->fillRect(QRectF(area.left(), area.top() + band * area.height() / 100,
                                     area.width() / 2, area.height() / 100),
                              QColor::fromHsv(band * 7 % 360, 200, 60 + band));
        }
    }
};

// Horizontal lines over the bare background copy the rows that Qt laid over it once; over the
// rainbow they are blended. Solid ones are written, however long.
TEST_F(Plot, DashedLinesAndSmallFillsOnAWindowPaintWhatQtWould) {
    std::vector<InfiniteLine*> lines;
    const QList<QPen> pens{QPen(QColor(255, 255, 255, 90), 1.0, Qt::DotLine),
                           QPen(QColor(250, 200, 0), 0.5, Qt::DashLine),
                           QPen(QColor(0, 180, 255, 160), 1.5, Qt::DotLine),
                           QPen(QColor(20, 20, 20, 200), 2.0, Qt::DashDotLine),
                           QPen(QColor(90, 200, 120), 2.0)};
    for (const double x : {3.0, 21.37, 40.55, 55.0, 77.21, 98.4}) {
        auto* line = lines.emplace_back(new InfiniteLine(plot, Qt::Vertical));
        // The new line is already counted here, so the first gets pens[1] and the fifth pens[0].
        // The end of the test relies on lines[0] having pens[1].
        line->set_pen(pens[lines.size() % pens.size()]);
        line->set_value(x);
    }
    std::vector<InfiniteLine*> across;
    for (const double y : {2.0, 4.0, 13.37, 25.55, 40.21}) {
        auto* line = across.emplace_back(new InfiniteLine(plot, Qt::Horizontal));
        // The whole part of y picks the pen: 2, 4, 13, 25 and 40 give pens 2, 4, 3, 0 and 0, so a
        // solid line is among the dashed ones.
        line->set_pen(pens[static_cast<qsizetype>(y) % pens.size()]);
        line->set_value(y);
    }
    // Also as a crosshair's move repaints: columns a pixel or two wide, across the lines.
    QRegion thin;
    // The columns cross all the horizontal lines and the row crosses all the vertical ones, so
    // only a pixel or two of a dash pattern is painted, and it must be in the phase of a full
    // paint.
    for (const QRect& part : {QRect(21, 0, 1, 540), QRect(150, 0, 2, 540), QRect(333, 0, 1, 540),
                              QRect(0, 254, 1060, 1)})
        thin += part;
    const auto painted = [&](QImage::Format format, int ratio, const QRegion& region) {
        QImage image(plot.size() * ratio, format);
        image.setDevicePixelRatio(ratio);
        // A new QImage has undefined pixels, and a paint of a thin region leaves most of them
        // alone. Without the fill the comparison would read garbage.
        image.fill(Qt::black);
        static_cast<QWidget&>(plot).render(&image, {}, region);
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    // Qt blends a plain ARGB32 image itself.
    const auto same_both_ways = [&] {
        bool same = true;
        for (const int ratio : {1, 2}) {
            // For QWidget::render an empty region means the whole widget, so both a full and a
            // thin paint are compared.
            for (const QRegion& region : {QRegion(), thin}) {
                const QImage by_qt = painted(QImage::Format_ARGB32, ratio, region);
                same = same &&
                       painted(QImage::Format_ARGB32_Premultiplied, ratio, region) == by_qt &&
                       painted(QImage::Format_RGB32, ratio, region) == by_qt;
            }
        }
        return same;
    };
    // The bare background has to come first, because the rainbow, once added, stays for the rest
    // of the test.
    for (const bool rainbow : {false, true}) {
        if (rainbow)
            new Rainbow(plot);
        for (const QColor& background : {QColor("#131722"), QColor(Qt::white)}) {
            plot.set_background(background);
            EXPECT_TRUE(same_both_ways()) << background.name().toStdString() << rainbow;
        }
    }

    // A line that goes back to a pen it had keeps drawing that pen's dashes. A line made later
    // lies over those across it, which are put away.
    for (InfiniteLine* line : across)
        line->setVisible(false);
    // Another pen is set and painted in between, so that going back to pens[1] really is a return
    // to earlier dashes.
    lines[0]->set_pen(pens[2]);
    EXPECT_TRUE(same_both_ways());
    lines[0]->set_pen(pens[1]);
    // At the ratio it last painted, so that its strips are not drawn anew for another.
    const QImage back = painted(QImage::Format_RGB32, 2, {});
    lines[0]->setVisible(false);
    auto* fresh = new InfiniteLine(plot, Qt::Vertical);
    fresh->set_pen(pens[1]);
    fresh->set_value(lines[0]->value());
    // With lines[0] hidden, only the new line is painted at this x. Equal images mean that the
    // returned pen draws what a line that has had no other pen draws.
    EXPECT_EQ(painted(QImage::Format_RGB32, 2, {}), back);
}

// A crosshair's move repaints strips a few pixels across the whole plot, and a few small blocks:
// the background's pieces are written into the window where Qt would have filled them.
TEST_F(Plot, AThinRepaintOfTheBackgroundPaintsWhatQtWould) {
    new Rainbow(plot);
    QRegion thin;
    for (const QRect& part : {QRect(298, 0, 4, 540), QRect(305, 0, 8, 540), QRect(0, 198, 1060, 4),
                              QRect(0, 250, 1060, 1), QRect(1000, 190, 60, 20),
                              QRect(40, 60, 30, 30), QRect(400, 300, 200, 120)})
        thin += part;
    const auto painted = [&](QImage::Format format) {
        QImage image(plot.size(), format);
        // A colour that the plot does not use marks the pixels outside the region. A piece written
        // beyond its strip would replace it and show up as a difference.
        image.fill(QColor(200, 40, 90));
        static_cast<QWidget&>(plot).render(&image, {}, thin);
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    for (const QColor& background : {QColor("#131722"), QColor(Qt::white)}) {
        plot.set_background(background);
        // Qt blends a plain ARGB32 image itself.
        const QImage by_qt = painted(QImage::Format_ARGB32);
        EXPECT_EQ(painted(QImage::Format_RGB32), by_qt) << background.name().toStdString();
        EXPECT_EQ(painted(QImage::Format_ARGB32_Premultiplied), by_qt);
        // Pixel (300, 100) lies in the first strip, columns 298 to 301. This rules out that the
        // images agree only because none of them was painted there.
        EXPECT_EQ(by_qt.pixelColor(300, 100).rgb() != QColor(200, 40, 90).rgb(), true);
    }
}

// An item's own repaint would take four columns for a line of one; showing or hiding it, all of
// its bounds.
TEST_F(Plot, AHairLineRepaintsOnlyThePixelsItLeavesAndTakes) {
    QRegion painted;
    // Pending paints are flushed and the record is cleared first, so the result holds only what
    // the change caused. It is empty if no paint comes in time.
    const auto paints = [&](const std::function<void()>& change) {
        QApplication::processEvents();
        painted = {};
        change();
        return wait_until([&] { return !painted.isEmpty(); }) ? painted : QRegion();
    };
    EventWatch watch(*plot.viewport(), [&](QEvent& event) {
        if (event.type() == QEvent::Paint)
            painted += static_cast<QPaintEvent&>(event).region();
    });
    auto* line = new HairLine(plot, Qt::Vertical);
    line->set_value(30.0);
    auto* across = new HairLine(plot, Qt::Horizontal);
    across->set_pen(QPen(Qt::white, 2.0));
    across->set_value(20.0);
    QApplication::processEvents();
    // x = 30 is column 300. The region ends at row 500, as the line does not enter the axis below.
    EXPECT_EQ(paints([&] { line->set_shown(true); }), QRegion(300, 0, 1, 500));
    // 40.05 lies at 400.5 and is painted in column 400. The column it left and the one it takes
    // are repainted, and nothing between them.
    EXPECT_EQ(paints([&] { line->set_value(40.05); }),
              QRegion(300, 0, 1, 500) + QRegion(400, 0, 1, 500));
    // y = 20 is scene y 300, and the pen of two pixels lies around it on rows 299 and 300.
    EXPECT_EQ(paints([&] { across->set_shown(true); }), QRegion(0, 299, 1000, 2));
    // Two changes in one turn add up: the rows left at 299, the rows taken at 309 for y = 19, and
    // the column of the line that was hidden.
    EXPECT_EQ(paints([&] {
                  across->set_value(19.0);
                  line->set_shown(false);
              }),
              QRegion(0, 299, 1000, 2) + QRegion(0, 309, 1000, 2) + QRegion(400, 0, 1, 500));
}

TEST_F(Plot, AShortMoveIsAClickAndALongerOneADragThatLosesNoPixel) {
    std::vector<ClickEvent> clicks;
    QObject::connect(&plot.plot_scene(), &PlotScene::clicked,
                     [&](const ClickEvent& event) { clicks.push_back(event); });
    // Two pixels are still within a click. The double-click event then stands in for a second
    // press, and its release completes the second click.
    drag({100, 100}, {102, 100});
    send(QEvent::MouseButtonDblClick, {100, 100}, Qt::LeftButton, Qt::LeftButton);
    release({100, 100});
    ASSERT_EQ(clicks.size(), 2U);
    EXPECT_FALSE(clicks[0].double_click);
    EXPECT_TRUE(clicks[1].double_click);
    EXPECT_TRUE(view_drags.empty());

    drag({100, 100}, {140, 100});
    EXPECT_EQ(clicks.size(), 2U);
    ASSERT_EQ(view_drags.size(), 3U);
    // The moves go to 120 and 140. Their steps add up to the full 40 pixels, so the distance
    // covered before the drag was recognised is included.
    EXPECT_EQ(view_drags[0].step() + view_drags[1].step(), QPointF(40, 0));
    EXPECT_EQ(view_drags[2].phase, DragPhase::Finish);
}

TEST_F(Plot, ADragWhoseReleaseWasLostEndsAtTheNextMove) {
    press({100, 100});
    move({150, 100});
    // No button is held in this move, which tells the scene that the release went elsewhere. The
    // drag finishes with an empty step, so the jump from 150 to 400 does not count.
    send(QEvent::MouseMove, {400, 100}, Qt::NoButton, {});
    ASSERT_EQ(view_drags.size(), 2U);
    EXPECT_EQ(view_drags[1].phase, DragPhase::Finish);
    EXPECT_EQ(view_drags[1].step(), QPointF());
}

TEST_F(Plot, ALineTakesTheDragOnlyWhileMovable) {
    auto* line = new InfiniteLine(plot, Qt::Horizontal);
    QSignalSpy changes(line, &InfiniteLine::position_changed);
    QSignalSpy finishes(line, &InfiniteLine::position_change_finished);
    line->set_value(20);
    drag(at(50, 20), at(50, 30));
    EXPECT_EQ(line->value(), 20);
    // This also shows that set_value() emits nothing, since the spy was there before the call.
    EXPECT_TRUE(changes.empty());
    // The exchange checks that the view got the drag and empties the log, so that the next drag
    // starts from nothing.
    EXPECT_FALSE(std::exchange(view_drags, {}).empty());

    line->set_movable(true);
    drag(at(50, 20), at(50, 30));
    EXPECT_DOUBLE_EQ(line->value(), 30);
    EXPECT_EQ(finishes.size(), 1);
    EXPECT_TRUE(view_drags.empty());

    press(at(50, 30));
    move(at(50, 40));
    // Cancelling in mid-drag takes the line back from 40 to 30. The release that follows must not
    // announce a finish, so the count stays at one.
    plot.plot_scene().cancel_drag();
    release(at(50, 40));
    EXPECT_DOUBLE_EQ(line->value(), 30);
    EXPECT_EQ(finishes.size(), 1);
}

TEST_F(Plot, AnItemMayDiscardItselfInMidDrag) {
    const QPointer<InfiniteLine> line = new InfiniteLine(plot, Qt::Vertical);
    line->set_value(50);
    line->set_movable(true);
    // The first move of the drag already discards the line, while another move and the release are
    // still to come. They must neither reach a dead item nor pass to the view.
    QObject::connect(line, &InfiniteLine::position_changed, line, &PlotItem::discard);
    drag(at(50, 20), at(70, 20));
    EXPECT_TRUE(view_drags.empty());
    // The QPointer turns null when the line is really deleted, which may take some turns of the
    // event loop.
    EXPECT_TRUE(wait_until([&] { return line.isNull(); }));
}

TEST_F(Plot, LinesAreSharpAtBothPixelRatios) {
    auto* line = new InfiniteLine(plot, Qt::Horizontal);
    line->set_pen(QPen(Qt::red, 0.8, Qt::DotLine));
    // 25.03 is scene y 249.7, between two rows, so a line drawn there unadjusted would be smeared
    // over both.
    line->set_value(25.03);
    for (const int ratio : {1, 2}) {
        QImage image(plot.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        plot.QWidget::render(&image);
        int inked = 0;
        for (int y = 240 * ratio; y < 260 * ratio; ++y) {
            for (int x = 0; x < 30 * ratio; ++x) {
                // Pure red or pure black only: one blended pixel would mean a blurred line.
                ASSERT_THAT(image.pixel(x, y), testing::AnyOf(qRgb(255, 0, 0), qRgb(0, 0, 0)));
                inked += image.pixel(x, y) == qRgb(255, 0, 0);
            }
        }
        // Qt's dotted pattern is one on, two off. Thirty pixels hold 10 dots of one pixel, and at
        // ratio 2 each dot has 2 x 2 device pixels, 40 in all.
        EXPECT_EQ(inked, 10 * ratio * ratio);
    }
}

TEST_F(Plot, TextKeepsItsSizeAndItsAnchorAndIsNeverMarkup) {
    auto* text = new TextItem(plot);
    text->set_text("<b>x</b>");
    text->set_anchor({0, 1});
    text->set_position({50, 25});
    const QSizeF size = text->boundingRect().size();
    EXPECT_EQ(text->text(), "<b>x</b>");

    plot.view_box().set_range({40, 80}, {20, 30});
    EXPECT_EQ(text->boundingRect().size(), size);
    // Anchor (0, 1) ties the text's bottom left corner to its position, at every zoom.
    EXPECT_LE(QLineF(text->boundingRect().bottomLeft(), at(50, 25)).length(), 1.0);

    QSignalSpy starts(text, &TextItem::move_started);
    text->set_movable(true);
    const QPointF grip = text->boundingRect().center();
    drag(grip, grip + QPointF(100, 50));
    // The range is now 40 x 10 units over 1000 x 500 pixels. 100 pixels right are 4 units and 50
    // pixels down are 1 unit, so (50, 25) becomes (54, 24).
    EXPECT_EQ(text->position(), QPointF(54, 24));
    EXPECT_EQ(starts.size(), 1);
}

} // namespace
} // namespace morvane::plot
