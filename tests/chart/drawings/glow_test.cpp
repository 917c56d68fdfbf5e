#include "chart/drawings/ui/items/selection_glow_item.h"
#include "chart/plot/geometry.h"
#include "chart/plot/plot_fixture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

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
