/*
 * Paints a plot of candles into images and checks single pixels, runs of pixels and repainted
 * areas. The fixture keeps the bars and a candle item that reads them through a callback, so a
 * test edits the bars, calls refresh or refresh_changed and then takes a picture. The colours are
 * pure and opaque, which lets most checks compare pixels exactly. Where no fixed pixel is
 * expected, a test paints the same scene in two ways and compares the images.
 */
#include "chart/canvas/ui/candle_item.h"
#include "chart/plot/plot_fixture.h"

#include <QBackingStore>
#include <QPaintEvent>
#include <cmath>
#include <set>

namespace morvane {
namespace {

// qRgb sets alpha to 255, as QImage::pixel does for an RGB32 image, so these values compare
// directly with what it returns.
constexpr QRgb UP = qRgb(0, 255, 0);
constexpr QRgb DOWN = qRgb(255, 0, 0);
constexpr QRgb BACKGROUND = qRgb(0, 0, 0);

struct PaintWatch : QObject {
    bool eventFilter(QObject*, QEvent* event) override {
        // Rectangles are united, so painted spans everything painted since it was last reset, gaps
        // included.
        if (event->type() == QEvent::Paint)
            painted |= static_cast<QPaintEvent*>(event)->rect();
        // Returning false passes the event on; true would swallow the paint.
        return false;
    }

    QRect painted;
};

class CandlePainting : public plot::PlotFixture {
protected:
    CandlePainting() { show_as(ChartType::Candlestick); }

    void show_as(ChartType type) {
        item->set_appearance({.panel = {.up_color = UP, .down_color = DOWN, .chart_type = type}});
    }

    // An empty region paints the whole plot.
    QImage picture(int ratio = 1, const QRegion& region = {}) {
        QImage image(plot.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        image.fill(BACKGROUND);
        // render puts the region's top left corner at the given offset. Passing that same corner
        // keeps plot coordinates in the image, so a strip at x 503 lands in column 503.
        plot.QWidget::render(&image, region.boundingRect().topLeft(), region);
        return image;
    }

    // QImage::pixel counts device pixels and the point is not scaled, so this suits pictures of
    // ratio 1.
    QRgb pixel_at(const QImage& image, double x, double y) const {
        return image.pixel(at(x, y).toPoint());
    }

    // The first column and the width of each run of candle pixels in a row, away from the edges.
    static std::vector<std::pair<int, int>> runs(const QImage& image, int row, int end) {
        std::vector<std::pair<int, int>> found;
        // Starting at 1 leaves a column to look back at. A run that already covers column 0 is
        // never opened, and the emptiness check keeps its pixels from being counted. Candle pixels
        // in columns 4, 5 and 6 give {4, 3}.
        for (int x = 1; x < end; ++x) {
            if (image.pixel(x, row) == UP && image.pixel(x - 1, row) != UP)
                found.emplace_back(x, 0);
            if (image.pixel(x, row) == UP && !found.empty())
                ++found.back().second;
        }
        return found;
    }

    Candles bars = Candles(3000, {.open = 20, .high = 40, .low = 10, .close = 30});
    // The callback reads the member each time it is called, so later edits to bars are picked up.
    CandleItem* item = new CandleItem(plot, [this] { return CandleSpan(bars); });
};

TEST_F(CandlePainting, BodiesAreEquallyWideApartAndCentredOnTheirWicksAtEveryZoom) {
    for (const int ratio : {1, 2}) {
        for (const int count : {24, 61, 137, 220, 249, 480}) {
            plot.view_box().set_x_range({99.5, 99.5 + count});
            const QImage image = picture(ratio);
            // Row 150 crosses the wicks above the bodies and row 250 the bodies themselves. Both
            // scale with the ratio because the image is measured in device pixels.
            const auto wicks = runs(image, 150 * ratio, 1000 * ratio);
            const auto bodies = runs(image, 250 * ratio, 1000 * ratio);
            ASSERT_GE(std::ssize(bodies), count - 1) << count;
            std::set<int> widths;
            // Bodies and wicks are paired from the right. Index 0, the leftmost body, is left out
            // because the edge may cut it.
            for (std::size_t i = 1; i < bodies.size(); ++i) {
                const auto [left, width] = bodies[bodies.size() - i];
                const auto [wick, wick_width] = wicks[wicks.size() - i];
                widths.insert(width);
                EXPECT_EQ(wick_width, 1);
                // As many columns must lie left of the wick as right of it, which only an odd
                // width allows: left 10, width 5 and wick 12 give 2 and 2.
                EXPECT_EQ(wick - left, left + width - 1 - wick) << count;
            }
            EXPECT_EQ(widths.size(), 1U) << count;
        }
    }
}

TEST_F(CandlePainting, EachChartTypeHasItsLook) {
    bars[51] = {.open = 30, .high = 40, .low = 10, .close = 20};
    // A bar without any height must still leave a mark, and a close equal to the open counts as
    // up.
    bars[52] = {.open = 5, .high = 5, .low = 5, .close = 5};
    item->refresh();
    QImage image = picture();
    EXPECT_EQ(pixel_at(image, 50.2, 25), UP);
    // The points at .2 lie beside the wick, so they test the body.
    EXPECT_EQ(pixel_at(image, 51.2, 25), DOWN);
    EXPECT_EQ(pixel_at(image, 52.2, 5), UP);

    show_as(ChartType::Hollow);
    image = picture();
    // A rising body is now only an outline: empty at 50.2, coloured at its edge at 50.3. A falling
    // one stays filled.
    EXPECT_EQ(pixel_at(image, 50.2, 25), BACKGROUND);
    EXPECT_EQ(pixel_at(image, 50.3, 25), UP);
    EXPECT_EQ(pixel_at(image, 51.2, 25), DOWN);

    show_as(ChartType::Line);
    image = picture();
    EXPECT_EQ(pixel_at(image, 20, 25), BACKGROUND);
    // Halfway between two bars only the joining line can colour the pixel. The loose bound allows
    // for a blended edge.
    EXPECT_GT(qGreen(pixel_at(image, 20.5, 30)), 100);
}

TEST_F(CandlePainting, ATickRepaintsItsOwnCandleAloneAndLeavesNothingOfTheOldOne) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plot));
    const auto screen_catches_up = [&] {
        return wait_until([&] {
            const auto* on_screen = static_cast<QImage*>(plot.backingStore()->paintDevice());
            // convertToFormat shares the pixels when the format already matches; copy gives the
            // comparison its own.
            const QImage shown = on_screen->convertToFormat(QImage::Format_RGB32).copy();
            return shown == picture();
        });
    };

    PaintWatch watch;
    plot.viewport()->installEventFilter(&watch);
    item->refresh();
    ASSERT_TRUE(wait_until([&] { return !watch.painted.isEmpty(); }));
    // Each candle leaves part of the one before uncovered: the body spans 20 to 45, then 5 to 20,
    // then 20 to 21.
    for (const double close : {45.0, 5.0, 21.0}) {
        watch.painted = {};
        bars[50] = {.open = 20, .high = close + 2, .low = close - 2, .close = close};
        item->refresh_changed();
        ASSERT_TRUE(wait_until([&] { return !watch.painted.isEmpty(); }));
        // This must come before screen_catches_up, whose full picture also sends paint events to
        // the watched viewport and would widen the rectangle.
        EXPECT_LT(watch.painted.width(), 3 * plot.mapping().pixels_per_x()) << close;
        ASSERT_TRUE(screen_catches_up()) << close;
    }
}

TEST_F(CandlePainting, AThinRepaintShowsWhatAFullOneDoes) {
    const QRect column(503, 0, 2, 500);
    const QRect row(0, 299, 1000, 3);
    for (const ChartType type : {ChartType::Candlestick, ChartType::Line}) {
        show_as(type);
        const QImage whole = picture();
        const QImage strips = picture(1, QRegion(column) + row);
        EXPECT_EQ(strips.copy(column), whole.copy(column));
        EXPECT_EQ(strips.copy(row), whole.copy(row));
    }
}

// Opaque candles are written straight into a window's image; Qt paints a plain ARGB32 one itself.
TEST_F(CandlePainting, CandlesWrittenIntoTheWindowAreThoseQtPaints) {
    // Every third bar falls and the rest rise, with sizes that repeat every nine bars. Bar 0 has
    // middle 20 and reach 1: open 21, high 22, low 19, close 19.5.
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const double middle = 20 + 15 * std::sin(static_cast<double>(i) / 7.0);
        const double reach = 1 + static_cast<double>(i % 9);
        bars[i] = i % 3 == 0 ? Candle{.open = middle + reach,
                                      .high = middle + 2 * reach,
                                      .low = middle - reach,
                                      .close = middle - reach / 2}
                             : Candle{.open = middle - reach,
                                      .high = middle + reach,
                                      .low = middle - 2 * reach,
                                      .close = middle + reach / 2};
    }
    bars[40] = {.open = 25, .high = 25, .low = 25, .close = 25};
    item->refresh();
    const auto painted = [&](QImage::Format format, const QRegion& region) {
        QImage image(plot.size(), format);
        image.fill(BACKGROUND);
        plot.QWidget::render(&image, region.boundingRect().topLeft(), region);
        // QImage equality needs equal formats, hence one common format for the results.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QImage blank(plot.size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(BACKGROUND);
    const QRegion strips = QRegion(503, 0, 2, 500) + QRegion(0, 299, 1000, 3);
    for (const ChartType type : {ChartType::Candlestick, ChartType::Hollow}) {
        show_as(type);
        for (const double bars_in_sight : {200.0, 61.0, 12.5}) {
            plot.view_box().set_x_range({10.25, 10.25 + bars_in_sight});
            for (const QRegion& region : {QRegion(plot.rect()), strips}) {
                const QImage by_qt = painted(QImage::Format_ARGB32, region);
                // Without this, two empty pictures would pass as equal.
                ASSERT_NE(by_qt, blank);
                EXPECT_EQ(painted(QImage::Format_RGB32, region), by_qt) << bars_in_sight;
                EXPECT_EQ(painted(QImage::Format_ARGB32_Premultiplied, region), by_qt)
                    << bars_in_sight;
            }
        }
    }
}

TEST_F(CandlePainting, BarsFarOutsideTheWindowStayOffTheAxes) {
    // The body's top at 30 now lies 5 / 0.0000001, or 50 million, window heights above the view,
    // further in pixels than a 32-bit int can hold.
    plot.view_box().set_y_range({25, 25.0000001});
    const QImage image = picture();
    EXPECT_EQ(image.pixel(500, 499), UP);
    EXPECT_EQ(image.pixel(500, 538), BACKGROUND);

    // There are 3000 bars, so this range starts well past the last one.
    plot.view_box().set_x_range({5000, 5100});
    EXPECT_TRUE(runs(picture(), 250, 1000).empty());
}

} // namespace
} // namespace morvane
