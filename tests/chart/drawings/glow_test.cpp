#include "chart/drawings/ui/items/selection_glow_item.h"
#include "chart/plot/geometry.h"
#include "chart/plot/plot_fixture.h"
#include "chart/plot/ui/translucent.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace morvane::drawings {
namespace {

class Glow : public plot::PlotFixture {
protected:
    Glow() : glow(*new SelectionGlowItem(plot)) { glow.set_look(QColor(40, 120, 255), 2.0); }

    QImage blank() const {
        QImage image(plot.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }

    QImage glow_of(const QPainterPath& outline) {
        glow.set_outline(outline);
        QImage image = blank();
        QPainter painter(&image);
        glow.paint(&painter, nullptr, nullptr);
        return image;
    }

    // The outline stroked whole and cut to the area, both seen through the area.
    std::pair<QImage, QImage> whole_and_cut(const QPainterPath& outline, double width) const {
        const QPen pen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        const QRectF area = plot.mapping().area;
        std::pair<QImage, QImage> images{blank(), blank()};
        for (auto [image, path] :
             {std::pair{&images.first, outline},
              {&images.second, plot::stroked_within(outline, plot::grown(area, width))}}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRect(area);
            painter.strokePath(path, pen);
        }
        return images;
    }

    // The glow as Qt strokes it: each ring replacing the wider one below it on a layer.
    QImage stroked_by_qt(const QPainterPath& outline, const QColor& color, double line_width) {
        constexpr std::array<std::pair<double, float>, 3> rings{
            {{7.0, 0.2F}, {4.5, 0.55F}, {2.0, 1.0F}}};
        const double reach = line_width / 2.0 + rings.front().first + 1.0;
        QImage image = blank();
        QPainter painter(&image);
        painter.setClipRect(area().toRect());
        QColor glow = color;
        glow.setAlpha(48);
        const QPainterPath shown = plot::stroked_within(outline, plot::grown(area(), reach));
        plot::paint_translucent(
            painter, plot::grown(outline.controlPointRect(), reach) & area(), glow,
            [&](QPainter& layer, QColor opaque) {
                layer.setCompositionMode(QPainter::CompositionMode_Source);
                for (const auto& [ring_reach, strength] : rings) {
                    opaque.setAlphaF(strength);
                    layer.strokePath(shown, QPen(opaque, line_width + 2.0 * ring_reach,
                                                 Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                }
            });
        return image;
    }

    QRectF area() const { return plot.mapping().area; }

    SelectionGlowItem& glow;
};

QPainterPath line(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// The largest difference of a colour channel between two images.
int difference(const QImage& one, const QImage& other) {
    int most = 0;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return most;
}

TEST_F(Glow, OutlinesReachingFarBeyondThePlotPaintQuicklyAndStillShow) {
    const QPointF mid = area().center();
    for (double far : {1e5, 1e6, 1e9}) {
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(mid.x() - far, area().top() + 10, 2 * far, far));
        QPainterPath zigzag(QPointF(-far, mid.y() - 200));
        for (int i = 0; i < 2000; ++i)
            zigzag.lineTo(i % 2 ? far : -far, mid.y() + (i - 1000) * 0.2);
        const std::vector<std::pair<const char*, QPainterPath>> cases{
            {"ray", line({-far, mid.y()}, {area().right(), mid.y()})},
            {"steep segment", line({mid.x() - far, -far}, {mid.x() + far, far})},
            {"ellipse", ellipse},
            {"zigzag", zigzag},
        };
        for (const auto& [name, outline] : cases) {
            QElapsedTimer timer;
            timer.start();
            const QImage image = glow_of(outline);
            // Generous for a loaded machine: unmended, the segment took seconds.
            EXPECT_LT(timer.elapsed(), 200) << name << " " << far;
            EXPECT_NE(image, blank()) << name << " " << far;
        }
    }
}

// The glow of a hand-drawn line that crosses itself a thousand times is filled from rings kept
// while it only moves. Every glow looks as Qt's strokes of the outline cut to the plot paint it,
// also after a move, a new width or a new shape.
TEST_F(Glow, LooksAsQtStrokesItAfterEveryChange) {
    const QPointF mid = area().center();
    QPainterPath scribble(mid);
    for (int i = 0; i < 2000; ++i)
        scribble.lineTo(mid + QPointF(std::sin(i * 0.1) * 250.0, (i - 1000) * 0.2));
    QPainterPath box;
    box.addRect(area().adjusted(120.5, 80.25, -300, -90));
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(mid.x() - 150, mid.y() - 90, 300, 180));
    QPainterPath far_ellipse;
    far_ellipse.addEllipse(QRectF(mid.x() - 1e6, area().top() + 40, 2e6, 1e6));
    QPainterPath dot(mid);
    dot.lineTo(mid + QPointF(0.01, 0.0));
    // Zoomed in eight times, the hundreds of lines in sight are filled rather than stroked by Qt.
    const QPainterPath zoomed_scribble =
        (QTransform::fromTranslate(-mid.x(), -mid.y()) * QTransform::fromScale(8.0, 8.0) *
         QTransform::fromTranslate(mid.x(), mid.y()))
            .map(scribble);
    const std::vector<std::pair<const char*, QPainterPath>> cases{
        {"scribble", scribble},
        {"scribble zoomed far past the plot", zoomed_scribble},
        {"scribble past the plot's corner", scribble.translated(area().bottomRight() - mid)},
        {"box", box},
        {"ellipse", ellipse},
        {"ellipse far past the plot", far_ellipse},
        {"dot", dot},
        {"line across the plot", line({area().left() - 50, area().bottom() - 30},
                                      {area().right() + 50, area().top() + 60})},
    };
    const QColor red(255, 0, 0);
    for (const auto& [name, outline] : cases) {
        // As a pan, a new width and a zoom about the first point change it, in turn.
        const QPointF first = outline.elementAt(0);
        const QTransform panned = QTransform::fromTranslate(-37.0, 12.0);
        const QTransform zoomed = QTransform::fromTranslate(-first.x(), -first.y()) *
                                  QTransform::fromScale(0.7, 1.2) *
                                  QTransform::fromTranslate(first.x(), first.y());
        for (const auto& [width, change] :
             {std::pair{2.0, QTransform()}, {2.0, panned}, {9.0, panned}, {9.0, zoomed}}) {
            glow.set_look(red, width);
            const QPainterPath shown = change.map(outline);
            // Rounding aside: where one ring meets the next, a channel changes by four or more.
            EXPECT_LE(difference(glow_of(shown), stroked_by_qt(shown, red, width)), 1)
                << name << " " << width << " " << change.dx() << " " << change.m11();
        }
    }
}

// The glow is drawn once and moved while its outline only moves, to the nearest whole pixel, also
// where it reaches past the plot and a pan brings more of it in. Any other change draws it anew,
// and each frame looks as the first frame of a glow given the outline where it was moved to.
TEST_F(Glow, IsMovedWhileItsOutlineOnlyMovesAndDrawnAnewOtherwise) {
    const QPointF mid = area().center();
    // As wide as the plot, so that the layer of one standing to the right lacks its left half.
    QPainterPath scribble(mid);
    for (int i = 0; i < 2000; ++i)
        scribble.lineTo(mid + QPointF(std::sin(i * 0.1) * 500.0, (i - 1000) * 0.2));
    QPainterPath zigzag(QPointF(-1e6, mid.y() - 200));
    for (int i = 0; i < 200; ++i)
        zigzag.lineTo(i % 2 ? 1e6 : -1e6, mid.y() + (i - 100) * 2.0);
    const QColor blue(40, 120, 255);
    const QColor red(255, 0, 0);
    struct Step {
        const char* name;
        QPointF moved;
        // Where the glow lies, moved by whole pixels from where it was drawn.
        QPointF shown_at;
        double zoom;
        QColor color;
        double width;
        bool drawn_anew;
    };
    const std::vector<Step> steps{
        {"first, to the right", {500.0, 0.0}, {500.0, 0.0}, 1.0, blue, 2.0, true},
        {"a pan by whole pixels", {497.0, 2.0}, {497.0, 2.0}, 1.0, blue, 2.0, false},
        {"a pan that brings in more than the layer holds",
         {0.0, 0.0},
         {0.0, 0.0},
         1.0,
         blue,
         2.0,
         true},
        {"a pan within it", {-5.0, 0.0}, {-5.0, 0.0}, 1.0, blue, 2.0, false},
        {"a pan by four tenths of a pixel", {-5.4, 0.3}, {-5.0, 0.0}, 1.0, blue, 2.0, false},
        {"a pan by six tenths", {-6.0, -0.6}, {-6.0, -1.0}, 1.0, blue, 2.0, false},
        {"back by a twentieth", {-5.95, -0.55}, {-6.0, -1.0}, 1.0, blue, 2.0, false},
        {"a theme", {-5.3, 0.0}, {-5.3, 0.0}, 1.0, red, 2.0, true},
        {"a pan by three tenths", {-5.0, 0.0}, {-5.3, 0.0}, 1.0, red, 2.0, false},
        {"a zoom", {-5.0, 0.0}, {-5.0, 0.0}, 1.1, red, 2.0, true},
        {"a width", {-5.0, 0.0}, {-5.0, 0.0}, 1.1, red, 5.0, true},
        {"nothing", {-5.0, 0.0}, {-5.0, 0.0}, 1.1, red, 5.0, false},
    };
    for (const auto& [kind, outline] : {std::pair{"scribble", scribble}, {"zigzag", zigzag}}) {
        glow.set_outline({});
        auto& fresh = *new SelectionGlowItem(plot);
        for (const Step& step : steps) {
            const QPointF first = outline.elementAt(0);
            const QPainterPath zoomed = (QTransform::fromTranslate(-first.x(), -first.y()) *
                                         QTransform::fromScale(step.zoom, step.zoom) *
                                         QTransform::fromTranslate(first.x(), first.y()))
                                            .map(outline);
            const QPainterPath shown = zoomed.translated(step.moved);
            const int drawn = glow.times_drawn();
            glow.set_look(step.color, step.width);
            const QImage image = glow_of(shown);
            EXPECT_EQ(glow.times_drawn() - drawn, step.drawn_anew ? 1 : 0)
                << kind << ": " << step.name;
            fresh.set_look(step.color, step.width);
            fresh.set_outline({});
            fresh.set_outline(zoomed.translated(step.shown_at));
            QImage expected = blank();
            QPainter painter(&expected);
            fresh.paint(&painter, nullptr, nullptr);
            painter.end();
            EXPECT_LE(difference(image, expected), 1) << kind << ": " << step.name;
        }
    }
}

// Whether each pixel of `image` lies within the range of the pixels around the same one in
// `expected`, as when one differs from the other by where it is rounded to a whole pixel.
bool within_a_pixel(const QImage& image, const QImage& expected) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = row[x];
            if (pixel == expected.pixel(x, y))
                continue;
            for (int shift : {16, 8, 0}) {
                const auto channel = [shift](QRgb rgb) { return int(rgb >> shift & 0xff); };
                int low = 255;
                int high = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint near(std::clamp(x + dx, 0, image.width() - 1),
                                          std::clamp(y + dy, 0, image.height() - 1));
                        low = std::min(low, channel(expected.pixel(near)));
                        high = std::max(high, channel(expected.pixel(near)));
                    }
                }
                if (channel(pixel) < low - 1 || channel(pixel) > high + 1)
                    return false;
            }
        }
    }
    return true;
}

// A pan by the mouse moves the outline by a fraction of a pixel at each frame; the glow is drawn
// once and then only moved, and each frame looks as a glow drawn afresh at the outline's place,
// but for the rounding of that place to a whole pixel.
TEST_F(Glow, IsDrawnOnceOverAPanByFractionsOfAPixel) {
    const QPointF mid = area().center();
    QPainterPath scribble(mid);
    for (int i = 0; i < 2000; ++i)
        scribble.lineTo(mid + QPointF(std::sin(i * 0.1) * 150.0, (i - 1000) * 0.1));
    const QPainterPath box = [&] {
        QPainterPath path;
        path.addRect(QRectF(mid, QSizeF(200.3, 120.6)));
        return path;
    }();
    for (const auto& [kind, outline] : {std::pair{"scribble", scribble}, {"box", box}}) {
        glow.set_outline({});
        auto& fresh = *new SelectionGlowItem(plot);
        fresh.set_look(QColor(40, 120, 255), 2.0);
        const int drawn = glow.times_drawn();
        for (int frame = 0; frame < 24; ++frame) {
            // Twice the pointer's step of a pixel and a bit, to and fro.
            const double moved = (frame < 12 ? frame : 24 - frame) * -2.07;
            const QPainterPath shown = outline.translated(moved, 0.0);
            const QImage image = glow_of(shown);
            fresh.set_outline({});
            fresh.set_outline(shown);
            QImage expected = blank();
            QPainter painter(&expected);
            fresh.paint(&painter, nullptr, nullptr);
            painter.end();
            EXPECT_TRUE(within_a_pixel(image, expected)) << kind << " " << frame;
        }
        EXPECT_EQ(glow.times_drawn() - drawn, 1) << kind;
    }
}

TEST_F(Glow, CuttingAnOutlineToTheAreaChangesNoPixelInIt) {
    const QRectF inside = area().adjusted(100, 100, -100, -100);
    QPainterPath box;
    box.addRect(inside);
    QPainterPath ellipse;
    ellipse.addEllipse(inside);
    QPainterPath crossing;
    crossing.addRect(area().adjusted(-300, 50, -200, 400));
    QPainterPath polyline(QPointF(area().left() - 400, area().bottom() + 300));
    polyline.lineTo(area().center());
    polyline.lineTo(area().right() + 200, area().top() + 20);
    polyline.lineTo(area().right() + 250, area().bottom() - 20);
    polyline.lineTo(area().right() - 30, area().bottom() - 40);
    const std::vector<std::pair<const char*, QPainterPath>> cases{
        {"box inside", box},
        {"ellipse inside", ellipse},
        {"box across an edge", crossing},
        {"lines in and out", polyline},
        {"diagonal", line({area().left() - 3000, area().top() - 1000},
                          {area().right() + 3000, area().bottom() + 2000})},
    };
    for (const auto& [name, outline] : cases) {
        for (double width : {2.0, 16.0}) {
            const auto [whole, cut] = whole_and_cut(outline, width);
            // Only the shading of an edge may differ where a line was cut.
            EXPECT_LE(difference(whole, cut), 4) << name << " " << width;
        }
    }
    for (const QPainterPath& shown : {box, ellipse})
        EXPECT_EQ(plot::stroked_within(shown, area()), shown);
}

} // namespace
} // namespace morvane::drawings
