#include "chart/plot/ui/coverage_fill.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// The largest difference in any channel of any pixel.
int largest_difference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb one = a.pixel(x, y);
            const QRgb other = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(one) - qRed(other)),
                                std::abs(qGreen(one) - qGreen(other)),
                                std::abs(qBlue(one) - qBlue(other))});
        }
    }
    return largest;
}

// Where an edge is cut at a side, the cut must lie on that side: one a rounding error away from
// it would be cut again and again, for ever. Within a figure's edges the two fills round apart by a
// few steps of 255.
TEST(CoverageFill, EdgesCutAtTheSidesAreFilledAsQtFillsThem) {
    const QList<QPolygonF> figures = {
        {{-6.7079150991684058, 7}, {16.432634710565548, 30}, {40, 70}},
        {{3.8331376466740963, 8}, {-24.371465714766703, 75}, {60, 40}},
        {{111.67485538060612, 70}, {-872047.81391600484, 62}, {40, 10}},
        {{-1574.0338386621438, 73}, {84272.938980787076, 33}, {40, 5}},
    };
    for (const QPolygonF& figure : figures) {
        const QImage ours = filled({figure});
        EXPECT_LE(largest_difference(ours, filled({figure}, true)), 4) << figure.first().x();
        EXPECT_NE(ours, filled({})) << figure.first().x();
    }
}

} // namespace
} // namespace morvane::plot
