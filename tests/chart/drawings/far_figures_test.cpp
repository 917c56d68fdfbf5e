// Figures that reach far past the plot, as at a deep zoom: they paint quickly and look as Qt
// would paint them whole.
#include "chart/drawings/ui/items/freehand_stroke_item.h"
#include "chart/plot/geometry.h"
#include "chart/plot/plot_fixture.h"
#include "chart/plot/ui/area_regions.h"
#include "chart/plot/ui/line_regions.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <functional>

namespace morvane::drawings {
namespace {

using Reference = std::function<void(QPainter&, double far)>;

class FarFigures : public plot::PlotFixture {
protected:
    QImage blank() const {
        QImage image(plot.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        return image;
    }

    QImage painted(plot::PlotItem& item) const {
        QImage image = blank();
        QPainter painter(&image);
        item.paint(&painter, nullptr, nullptr);
        return image;
    }

    // As the figure was painted before it was cut: Qt given all of it.
    QImage whole(const Reference& draw, double far) const {
        QImage image = blank();
        QPainter painter(&image);
        painter.setClipRect(plot.mapping().area.toRect());
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, far);
        return image;
    }

    // A translucent figure is painted opaque on a layer, which is blended in.
    void on_layer(QPainter& painter, const QColor& color,
                  const std::function<void(QPainter&, QColor)>& draw) const {
        QImage layer = blank();
        layer.fill(Qt::transparent);
        QPainter layer_painter(&layer);
        layer_painter.setRenderHint(QPainter::Antialiasing);
        draw(layer_painter, QColor(color.rgb()));
        layer_painter.end();
        painter.save();
        painter.setOpacity(color.alphaF());
        painter.drawImage(0, 0, layer);
        painter.restore();
    }

    static constexpr QColor FILL{250, 200, 60, 90};

    // Ten pixels a unit.
    QPointF mid() const { return {50, 25}; }
};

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

TEST_F(FarFigures, PaintQuicklyAndLookAsTheWholeFigure) {
    const QPen solid(Qt::darkBlue, 2.0);
    const QPen dashed(Qt::darkGreen, 2.0, Qt::DashLine);
    const QPen round(QColor(200, 40, 40, 120), 6.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QPen wide(Qt::darkBlue, 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // As a path's.
    QPen cosmetic(Qt::darkRed, 3.0);
    cosmetic.setCosmetic(true);
    const auto slanted = [&](double far) {
        const double units = far / 10.0;
        return QPolygonF{mid() + QPointF(-units / 40.0, -units),
                         mid() + QPointF(units / 40, units)};
    };
    const auto zigzag = [&](double far) {
        const double units = far / 10.0;
        QPolygonF points;
        for (int i = 0; i < 12; ++i)
            points.append(mid() + QPointF((i - 6) * 3.0, (i % 2 ? 1 : -1) * units));
        return points;
    };
    const auto ellipse = [&](double far) {
        const double units = far / 10.0;
        return QRectF(mid().x() - units, 5.0, 2 * units, units);
    };
    const auto around = [&](double far) {
        const double units = far / 10.0;
        return QRectF(mid().x() - units / 30.0, mid().y() - units / 2.0, units / 15.0, units);
    };
    const auto scene = [&](const QPolygonF& points) {
        return plot::to_scene(plot.mapping(), points);
    };

    struct Case {
        const char* name;
        std::function<plot::PlotItem*(double far)> make;
        Reference draw;
        // Of a colour channel. Qt strokes a whole curve along curves of its own that approximate
        // its sides, and a cut one as the lines it is flattened to: on an ellipse thousands of
        // pixels tall the shading of an edge differs by up to a fifth of a pixel's, the same
        // with the cut flattened eight times finer.
        int tolerance = 4;
    };
    const std::vector<Case> cases{
        {"segment",
         [&](double far) {
             auto* item = new plot::SegmentRegion(plot, slanted(far)[0], slanted(far)[1]);
             item->set_pen(solid);
             return item;
         },
         [&](QPainter& painter, double far) {
             painter.setPen(solid);
             painter.drawPolyline(scene(slanted(far)));
         }},
        {"dashed segment",
         [&](double far) {
             auto* item = new plot::SegmentRegion(plot, slanted(far)[0], slanted(far)[1]);
             item->set_pen(dashed);
             return item;
         },
         [&](QPainter& painter, double far) {
             painter.setPen(dashed);
             painter.drawPolyline(scene(slanted(far)));
         }},
        {"polyline",
         [&](double far) {
             auto* item = new plot::PolylineRegion(plot, zigzag(far));
             item->set_pen(solid);
             return item;
         },
         [&](QPainter& painter, double far) {
             painter.setPen(solid);
             painter.drawPolyline(scene(zigzag(far)));
         }},
        // Its many lines in sight are outlined and filled rather than stroked by Qt.
        {"wide polyline",
         [&](double far) {
             auto* item = new plot::PolylineRegion(plot, zigzag(far));
             item->set_pen(wide);
             return item;
         },
         [&](QPainter& painter, double far) {
             painter.setPen(wide);
             painter.drawPolyline(scene(zigzag(far)));
         }},
        {"cosmetic polyline",
         [&](double far) {
             auto* item = new plot::PolylineRegion(plot, zigzag(far));
             item->set_pen(cosmetic);
             return item;
         },
         [&](QPainter& painter, double far) {
             painter.setPen(cosmetic);
             painter.drawPolyline(scene(zigzag(far)));
         }},
        {"ellipse around the plot",
         [&](double far) {
             auto* item = new plot::EllipseRegion(plot, around(far));
             item->set_pen(solid);
             item->set_fill(FILL);
             return item;
         },
         [&](QPainter& painter, double far) {
             const QRectF shown = plot::to_scene(plot.mapping(), around(far));
             QPainterPath area;
             area.addEllipse(shown);
             on_layer(painter, FILL,
                      [&](QPainter& layer, QColor opaque) { layer.fillPath(area, opaque); });
             painter.setPen(solid);
             painter.drawEllipse(shown);
         },
         64},
        {"edge of an ellipse",
         [&](double far) {
             auto* item = new plot::EllipseRegion(plot, ellipse(far));
             item->set_pen(solid);
             item->set_fill(FILL);
             return item;
         },
         [&](QPainter& painter, double far) {
             const QRectF shown = plot::to_scene(plot.mapping(), ellipse(far));
             QPainterPath area;
             area.addEllipse(shown);
             on_layer(painter, FILL,
                      [&](QPainter& layer, QColor opaque) { layer.fillPath(area, opaque); });
             painter.setPen(solid);
             painter.drawEllipse(shown);
         },
         64},
        {"hand-drawn line",
         [&](double far) {
             auto* item = new FreehandStrokeItem(plot);
             item->set_points(zigzag(far));
             item->set_pens(round, Qt::NoPen);
             return item;
         },
         [&](QPainter& painter, double far) {
             on_layer(painter, round.color(), [&](QPainter& layer, QColor opaque) {
                 layer.setPen(
                     QPen(opaque, round.widthF(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                 layer.drawPolyline(scene(zigzag(far)));
             });
         }},
    };

    for (const Case& tried : cases) {
        // Unmended, each took from a tenth of a second to seconds.
        for (double far : {1e5, 1e6, 1e8}) {
            plot::PlotItem* item = tried.make(far);
            QElapsedTimer timer;
            timer.start();
            const QImage image = painted(*item);
            EXPECT_LT(timer.elapsed(), 100) << tried.name << " " << far;
            EXPECT_NE(image, blank()) << tried.name << " " << far;
            item->discard();
        }
        // Far enough to be cut, near enough for Qt to paint it whole in a moment and to dash
        // it: past ten thousand dashes it draws a line solid.
        for (double far : {5e3, 2e4}) {
            plot::PlotItem* item = tried.make(far);
            EXPECT_LE(difference(painted(*item), whole(tried.draw, far)), tried.tolerance)
                << tried.name << " " << far;
            item->discard();
        }
    }
}

// A path's cosmetic line whose corners were clicked all over the plot, kept whole and filled rather
// than stroked by Qt, looks as Qt strokes it: as closely as the same pen not cosmetic, which was
// filled so before, a channel differing by up to six.
TEST_F(FarFigures, APathAcrossThePlotLooksAsQtStrokesIt) {
    QPen cosmetic(Qt::darkRed, 3.0);
    cosmetic.setCosmetic(true);
    QPolygonF corners;
    unsigned seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245U + 12345U;
        return ((seed >> 8) & 0xffffU) / 65535.0;
    };
    // Ten pixels a unit, as `mid`.
    for (int corner = 0; corner < 60; ++corner)
        corners.append({next() * 2.0 * mid().x(), next() * 2.0 * mid().y()});
    auto* item = new plot::PolylineRegion(plot, corners);
    item->set_pen(cosmetic);
    const QImage image = painted(*item);
    EXPECT_NE(image, blank());
    EXPECT_LE(difference(image, whole(
                                    [&](QPainter& painter, double) {
                                        painter.setPen(cosmetic);
                                        painter.drawPolyline(
                                            plot::to_scene(plot.mapping(), corners));
                                    },
                                    0.0)),
              6);
}

} // namespace
} // namespace morvane::drawings
