#include "chart/plot/ui/coverage_fill.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <limits>

namespace morvane::plot {
namespace {

QImage filled(const QList<QPolygonF>& figures, bool by_qt = false) {
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (by_qt) {
        const QtFillsOnly qt;
        fill_covered(painter, figures, QColor(20, 90, 200));
    } else {
        fill_covered(painter, figures, QColor(20, 90, 200));
    }
    return image;
}

// A figure that ends far outside the plot, or holds a point that is no number, must neither write
// outside the coverage nor come out blank.
TEST(CoverageFill, PointsThatAreNoNumbersAreLeftOutAndFarFiguresAreFilledAsQtFillsThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QPolygonF triangle{{10, 10}, {70, 20}, {30, 70}};
    for (const QPointF bad :
         {QPointF(nan, nan), QPointF(40, nan), QPointF(-inf, 30), QPointF(inf, inf)}) {
        QPolygonF with_bad = triangle;
        with_bad.insert(2, bad);
        EXPECT_EQ(filled({with_bad}), filled({triangle})) << bad.x() << " " << bad.y();
    }
    for (const double far : {1e12, 1e300}) {
        const QPolygonF reaching{{10, 10}, {far, far}, {10, 70}};
        const QImage ours = filled({reaching});
        EXPECT_EQ(ours, filled({reaching}, true)) << far;
        // Qt itself gives up on a point as far as the second.
        if (far < 1e100)
            EXPECT_NE(ours.pixel(40, 45), qRgb(255, 255, 255)) << far;
    }
}

} // namespace
} // namespace morvane::plot
