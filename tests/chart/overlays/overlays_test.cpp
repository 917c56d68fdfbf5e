/*
 * Drives a whole chart view by clock, scheduler and mouse and checks what is laid over its
 * candles: price lines, crosshairs, axis badges, session boxes and the grid. Tests change the view
 * through its setters or the pointer, then look the scene items up by type, z value or object name
 * and read their state. Others compare the window's own pixels with a new drawing of the chart.
 * Pointer moves are throttled, so tests advance the scheduler before they read a move's effect.
 */
#include "chart/drawings/sample_shapes.h"
#include "chart/fixtures/chart_view_fixture.h"
#include "chart/overlays/ui/axis_badges.h"
#include "chart/overlays/ui/chart_sessions_overlay_item.h"
#include "chart/overlays/ui/crosshair.h"
#include "chart/overlays/ui/crosshair_badge_item.h"
#include "chart/plot/ui/guide_line_item.h"
#include "chart/plot/ui/hair_line.h"
#include "chart/plot/ui/text_widths.h"

#include <QApplication>
#include <QBackingStore>
#include <QFontMetrics>
#include <QPainter>
#include <QSignalSpy>
#include <cmath>

namespace morvane::test {
namespace {

// The z values serve as the lines' identities. The lookups below compare them exactly, so a
// constant that differs at all from the value its item was given ends in the "no such item"
// exception.
constexpr double LAST_PRICE_Z = 206.0;
constexpr double ASK_Z = 205.8;
constexpr double CROSSHAIR_Z = 205.0;
constexpr double EXTERNAL_CROSSHAIR_Z = 204.0;

// Whether the window holds what drawing the whole view anew into an image would.
bool screen_shows_drawing(QWidget& view) {
    // The cast holds only where the backing store paints into a QImage. The copy keeps the pixels
    // as they were before the render below.
    const QImage on_screen = static_cast<QImage*>(view.backingStore()->paintDevice())->copy();
    QImage drawn(view.size(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    view.render(&drawn);
    return on_screen.convertToFormat(QImage::Format_RGB32) ==
           drawn.convertToFormat(QImage::Format_RGB32);
}

class Overlays : public ChartViewFixture {
protected:
    void SetUp() override {
        ChartViewFixture::SetUp();
        view.set_time_zone("UTC");
        // The clock stands 30 seconds into bar 299, the last one loaded, so that bar is still
        // forming and has half its minute left.
        clock.set_now(minute(299) + 30);
        load(wavy_bars(0, 300));
    }

    // Returns the first plot item of the type that meets the condition, or simply the first of the
    // type when no condition is given. A miss throws, so no test goes on with a null item.
    template <class Item>
    Item& item(const std::function<bool(const Item&)>& matches = {}) {
        for (QGraphicsItem* candidate : canvas.plot().items()) {
            auto* found = dynamic_cast<Item*>(candidate);
            if (found && (!matches || matches(*found)))
                return *found;
        }
        throw std::logic_error("no such item");
    }
    plot::GuideLineItem& line(double z, Qt::Orientation orientation = Qt::Horizontal) {
        return item<plot::GuideLineItem>([=](const plot::GuideLineItem& line) {
            return line.zValue() == z && line.orientation() == orientation;
        });
    }
    plot::HairLine& crosshair_line(double z, Qt::Orientation orientation = Qt::Horizontal) {
        return item<plot::HairLine>([=](const plot::HairLine& line) {
            return line.zValue() == z && line.orientation() == orientation;
        });
    }
    LastPriceOverlayItem& badge() { return item<LastPriceOverlayItem>(); }
    CrosshairBadgeItem& crosshair_badge(const QString& name) {
        return item<CrosshairBadgeItem>(
            [&](const CrosshairBadgeItem& badge) { return badge.objectName() == name; });
    }

    // Lets 100 ms pass so that the throttle has let the move through. A test that needs a move
    // still held back calls move_to alone.
    void hover(QPoint pos) {
        move_to(pos);
        scheduler.advance(100ms);
    }
    // Rounds to a whole pixel, so a price or bar read back from the pointer is slightly off and
    // needs a tolerance.
    QPoint pixel_of(int bar, double price) const {
        return canvas.scene_pos_for(static_cast<double>(minute(bar)), price).toPoint();
    }
};

TEST_F(Overlays, TheLastPriceFollowsLiveBarsAndItsCountdownEndsWhenTheyStop) {
    const double open = canvas.candles().back().open;
    view.update_candle(bar_at(minute(299), open, open, open - 0.0002, open - 0.0002));
    EXPECT_EQ(line(LAST_PRICE_Z).value(), canvas.candles().back().close);
    EXPECT_EQ(badge().state()->fill_color, canvas.appearance().down_color());
    EXPECT_NEAR(badge().label_rect().center().y(), line(LAST_PRICE_Z).boundingRect().center().y(),
                1.0);
    EXPECT_GE(canvas.right_axis_scene_rect().width(), badge().minimum_axis_width());

    // The update came at second 30. At second 35 there are 60 - 35 = 25 seconds left; one second
    // later the update is 6 seconds old, the feed counts as stopped and the countdown goes blank.
    scheduler.advance(5s);
    EXPECT_EQ(badge().state()->time_text, "00:25");
    scheduler.advance(1s);
    EXPECT_EQ(badge().state()->time_text, "");
    view.set_last_price_countdown_text(" closed ");
    EXPECT_EQ(badge().state()->time_text, "closed");

    view.set_price_scale_visible(false);
    EXPECT_TRUE(badge().label_rect().isEmpty());
    EXPECT_TRUE(line(LAST_PRICE_Z).isVisible());
    load({});
    EXPECT_FALSE(line(LAST_PRICE_Z).isVisible());
}

TEST_F(Overlays, AnOverrideStandsInForTheCloseAndWidensTheAxis) {
    const PriceBadge own = *badge().state();
    const double width = canvas.right_axis_scene_rect().width();
    // "no colour" names no colour, so the badge keeps its own fill. The price lies above the
    // visible range, and the badge is pinned to the top of the axis instead of vanishing.
    view.set_last_price_line_override(1.2, "Bid 1.20000", "no colour");
    EXPECT_EQ(badge().state()->price_text, "Bid 1.20000");
    EXPECT_EQ(badge().state()->fill_color, own.fill_color);
    EXPECT_EQ(badge().label_rect().top(), 0);
    EXPECT_GT(badge().label_rect().width(), width);

    // A price of 0 ends the override, whatever text and colour come with it.
    view.set_last_price_line_override(0, "Bid", "red");
    EXPECT_EQ(badge().state(), own);
    EXPECT_EQ(canvas.right_axis_scene_rect().width(), width);
}

// A chart opened after another one, and given a series whose prices it already measured, lays
// no text out again to size its price scale and its last price's badge.
TEST_F(Overlays, AChartLikeAnotherMeasuresNoTextAgain) {
    NativeChartView other{clock, scheduler};
    other.resize(VIEW_SIZE);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // The counter is shared by the charts, so it is read once the second window is up but before
    // that gets its data: any rise afterwards comes from the data.
    const std::uint64_t before = plot::TextWidths::laid_out();
    other.set_context("EURUSD", "M1");
    other.set_price_precision(FIVE_DIGITS.precision, FIVE_DIGITS.min_move);
    other.set_candles(wavy_bars(0, 300));
    scheduler.run_due();
    EXPECT_EQ(plot::TextWidths::laid_out(), before);
    EXPECT_EQ(other.canvas().right_axis_scene_rect(), canvas.right_axis_scene_rect());

    // A text not measured yet is measured once.
    other.set_last_price_line_override(1.2, "Mid 1.20000", "");
    EXPECT_GT(plot::TextWidths::laid_out(), before);
    const std::uint64_t once = plot::TextWidths::laid_out();
    // The first chart asks for a text that only the second has measured, so the counter stands
    // still only if measurements are shared.
    view.set_last_price_line_override(1.2, "Mid 1.20000", "");
    EXPECT_EQ(plot::TextWidths::laid_out(), once);
    EXPECT_EQ(other.canvas().right_axis_scene_rect().width(),
              canvas.right_axis_scene_rect().width());
}

TEST_F(Overlays, TheAskLineKeepsItsColourAcrossAClear) {
    view.set_ask_price_line_state(1.1, "#0000ff");
    view.clear_ask_price_line();
    EXPECT_FALSE(line(ASK_Z).isVisible());
    view.set_ask_price_line_state(1.101);
    EXPECT_TRUE(line(ASK_Z).isVisible());
    EXPECT_EQ(line(ASK_Z).pen().color(), Qt::blue);
    // "bleu" is no colour name, and the line then takes a fixed colour rather than keeping its
    // blue.
    view.set_ask_price_line_state(1.101, "bleu");
    EXPECT_EQ(line(ASK_Z).pen().color().name(), "#a855f7");
}

TEST_F(Overlays, TheCrosshairShowsInTheCursorToolOnlyAndReportsItsHidingOnce) {
    QSignalSpy reports(&view, &NativeChartView::crosshair_moved);
    hover(pixel_of(200, 1.102));
    EXPECT_TRUE(reports.empty());

    // The pointer already rests on bar 200, so the switch of tool has to report the crosshair
    // without a further move.
    canvas.set_tool_mode(ToolMode::Cursor);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0][0], "EURUSD");
    EXPECT_EQ(reports[0][2].toLongLong(), minute(200));
    EXPECT_NEAR(reports[0][3].toDouble(), 1.102, 0.00002);
    EXPECT_TRUE(crosshair_line(CROSSHAIR_Z).shown());
    EXPECT_EQ(crosshair_badge("nativeCrosshairTimeBadge").text(), "2024-03-04 03:20");

    // The second move is still held back by the throttle when the pointer leaves.
    move_to(MIDDLE);
    move_to(MIDDLE + QPoint(9, 9));
    reports.clear();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas.plot().viewport(), &leave);
    // The second Leave finds the crosshair hidden and must add no report. The time that passes
    // next would let a held back move slip out and bring the crosshair back.
    QApplication::sendEvent(canvas.plot().viewport(), &leave);
    scheduler.advance(1s);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].last(), false);
    EXPECT_FALSE(crosshair_line(CROSSHAIR_Z).shown());
    EXPECT_TRUE(crosshair_badge("nativeCrosshairPriceBadge").boundingRect().isEmpty());
}

// A badge lays its text out once for its size and its paint, where the painter would lay it out
// for each; the pixels are those of the painter's centred text.
TEST_F(Overlays, ACrosshairBadgeSizesAndPaintsItsTextAsThePainterWould) {
    CrosshairBadgeItem& badge = crosshair_badge("nativeCrosshairTimeBadge");
    const auto painted = [&](double ratio, const QString& drawn_text) {
        QImage image((QSizeF(140, 30) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(QColor(40, 90, 160));
        QPainter painter(&image);
        badge.paint(&painter, nullptr, nullptr);
        if (!drawn_text.isEmpty()) {
            painter.setFont(badge.font());
            painter.setPen(canvas.appearance().price_text_color());
            painter.drawText(badge.boundingRect(), Qt::AlignCenter, drawn_text);
        }
        return image;
    };
    for (const QString text : {"1.23456", "Mon 04 Mar '24 03:20", "W", "0.1 ", "  7:05 AVA"}) {
        badge.set_text(text);
        EXPECT_EQ(badge.natural_size().width(),
                  QFontMetrics(badge.font()).horizontalAdvance(text) + 14)
            << text.toStdString();
        // One place fits the text on whole pixels; the other is wider and starts at fractions of a
        // pixel, where centring may round differently.
        for (const QRectF& place : {QRectF(2, 3, badge.natural_size().width(), 18),
                                    QRectF(1.5, 2.25, badge.natural_size().width() + 7, 21)}) {
            for (const double ratio : {1.0, 2.0}) {
                // The badge is first painted with its text, then emptied so that the painter can
                // draw the same text on the bare badge. The text is put back at the end because
                // the next ratio starts from a filled badge.
                badge.place(place);
                const QImage own = painted(ratio, {});
                badge.set_text({});
                badge.place(place);
                EXPECT_EQ(own, painted(ratio, text)) << text.toStdString() << " " << ratio;
                badge.set_text(text);
            }
        }
    }
}

TEST_F(Overlays, TheCrosshairIsReportedAtTheTunedRate) {
    canvas.set_tool_mode(ToolMode::Cursor);
    view.set_perf_tuning(10);
    QSignalSpy reports(&view, &NativeChartView::crosshair_moved);
    for (int step = 0; step < 100; ++step) {
        // A hundred moves 10 ms apart fill one second, so a rate of 10 lets about 10 through. The
        // tolerance of one covers the ends of that second.
        move_to(MIDDLE + QPoint(step, 0));
        scheduler.advance(10ms);
    }
    EXPECT_NEAR(reports.size(), 10, 1);
}

TEST_F(Overlays, ASnapMovesTheCrosshairButNotThePointer) {
    Crosshair crosshair(canvas, scheduler);
    // The snap answers in bar number and price, not in pixels; the mapping turns that into the
    // scene position expected below.
    crosshair.set_snap([](QPointF) { return QPointF(250, 1.101); });
    canvas.set_tool_mode(ToolMode::Cursor);
    hover(MIDDLE);
    EXPECT_EQ(crosshair.current_raw_scene_cursor_pos(), MIDDLE);
    EXPECT_EQ(crosshair.current_scene_cursor_pos(), canvas.mapping().to_scene({250, 1.101}));
}

TEST_F(Overlays, WhatMarksATimeStaysOnItsBarWhenOlderOnesArrive) {
    auto* time_badge = new TimeAxisOverlayItem(canvas, OutsidePlot::Hide);
    time_badge->set_state(TimeBadge{minute(250), "04:10", Qt::blue, Qt::white});
    view.set_external_crosshair(minute(250), 1.1, true);
    canvas.set_tool_mode(ToolMode::Cursor);
    hover(pixel_of(200, 1.102));
    const QRectF badge_before = time_badge->label_rect();
    ASSERT_FALSE(badge_before.isEmpty());

    // A hundred older bars go in front, so bar 250 becomes 350 and the hovered bar 200 becomes
    // 300. The lines' values shift with them, while the badge keeps its pixels because the view
    // moves along with its bars.
    view.prepend_candles(wavy_bars(-100, 100));
    EXPECT_EQ(crosshair_line(EXTERNAL_CROSSHAIR_Z, Qt::Vertical).value(), 350);
    EXPECT_NEAR(crosshair_line(CROSSHAIR_Z, Qt::Vertical).value(), 300, 0.5);
    EXPECT_EQ(time_badge->label_rect(), badge_before);

    view.set_external_crosshair(0, 0, false);
    EXPECT_FALSE(crosshair_line(EXTERNAL_CROSSHAIR_Z).shown());
    EXPECT_TRUE(crosshair_line(CROSSHAIR_Z).shown());
}

TEST_F(Overlays, ASessionBoxEndsAtTheBarAfterAGapAndGrowsWithTheFormingBar) {
    // Sixty one-minute bars from midnight, then a gap until midnight three days later, 3 * 1440
    // minutes on.
    Bars bars = quiet_bars(0, 60);
    std::ranges::copy(quiet_bars(3 * 1440, 30), std::back_inserter(bars));
    load(bars);
    view.set_sessions_config(
        {.enabled = true, .separators = {.day = true}, .times = {.asia = {"00:10", "06:00"}}});
    auto& sessions = item<ChartSessionsOverlayItem>();
    // Both stretches reach past 00:10, which gives two boxes. The first session would last until
    // 06:00, but its bars stop at 00:59, so the right edge falls on bar 60, the first after the
    // gap.
    ASSERT_EQ(sessions.payload().boxes.size(), 2U);
    EXPECT_DOUBLE_EQ(sessions.payload().boxes[0].rect.left(), canvas.mapping().scene_x(10));
    EXPECT_DOUBLE_EQ(sessions.payload().boxes[0].rect.right(), canvas.mapping().scene_x(60));
    ASSERT_EQ(sessions.payload().chips.size(), 1U);
    EXPECT_EQ(sessions.payload().chips[0].text, "07 Mar 00:00");

    // The bar sent has the last bar's time and so replaces it. It lies at 00:29, inside the second
    // session, whose high must follow.
    view.update_candles_live_tail({bar_at(bars.back().time, 1.1, 1.1005, 1.1, 1.1)});
    EXPECT_DOUBLE_EQ(sessions.payload().boxes[1].session.high, 1.1005);
}

TEST_F(Overlays, OfTwoSeparatorChipsInOnePlaceOnlyTheLongerPeriodsShows) {
    // The bars start half an hour before Monday 4 March 2024, so one midnight opens both a day and
    // a week. Both separators stay, but their chips would cover each other.
    load(quiet_bars(-30, 60));
    view.set_sessions_config({.separators = {.day = true, .week = true}});
    const auto& payload = item<ChartSessionsOverlayItem>().payload();
    EXPECT_EQ(payload.separators.size(), 2U);
    ASSERT_EQ(payload.chips.size(), 1U);
    EXPECT_EQ(payload.chips[0].text, "Week 04 Mar");
}

// Stale pixels are what partial repaints get wrong, and only the window's own buffer shows them.
TEST_F(Overlays, AMovingCrosshairLeavesNoTrail) {
    view.set_sessions_config({.enabled = true, .times = {.asia = {"02:00", "04:00"}}});
    canvas.set_tool_mode(ToolMode::Cursor);
    const auto screen_catches_up = [&] {
        // Painting happens later than the move, so the comparison is repeated until it holds or
        // the wait runs out. grab() draws the whole view, independently of what was marked for
        // repainting.
        return wait_until([&] {
            const QImage on_screen =
                static_cast<QImage*>(view.backingStore()->paintDevice())->copy();
            return on_screen.convertToFormat(QImage::Format_RGB32) ==
                   view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        });
    };
    // Across the chart and onto the axes.
    for (int step = 0; step < 12; ++step) {
        hover(QPoint(7 + step * 71, 3 + step * 53));
        ASSERT_TRUE(screen_catches_up()) << step;
    }
    // Moved and put away between two paints.
    hover(MIDDLE);
    canvas.set_tool_mode(ToolMode::Pointer);
    EXPECT_TRUE(screen_catches_up());
}

// What the window shows is copied and laid straight onto its pixels in places; drawing the chart
// anew on an image of another format draws everything.
TEST_F(Overlays, TheScreenShowsWhatDrawingTheChartAnewWouldAsItChanges) {
    const auto screen_is_drawing = [&] {
        return wait_until([&] {
            // Asks for a full repaint each time, so this test is about how a frame is put
            // together, not about which parts of it get marked as stale.
            canvas.plot().viewport()->update();
            QApplication::processEvents();
            return screen_shows_drawing(view);
        });
    };
    const double open = canvas.candles().back().open;
    // The changes build on one another, so the bar is updated in a light and already smaller
    // window. The empty first step checks the chart as loaded.
    const std::vector<std::function<void()>> changes{
        [] {},
        [&] { view.set_theme(ThemeMode::Light); },
        [&] { view.resize(VIEW_SIZE - QSize(130, 70)); },
        [&] { view.update_candle(bar_at(minute(299), open, open, open - 0.0002, open - 0.0002)); },
        [&] { canvas.set_tool_mode(ToolMode::Trend); },
        [&] { view.set_theme(ThemeMode::Dark); },
    };
    for (std::size_t step = 0; step < changes.size(); ++step) {
        changes[step]();
        // Twice: what is kept is kept from the second frame on.
        ASSERT_TRUE(screen_is_drawing()) << step;
        ASSERT_TRUE(screen_is_drawing()) << step;
    }
}

// A move repaints only the pixels that the lines leave and take, and the badges' places: whatever
// lies there, the window then holds what drawing the whole chart anew would.
TEST_F(Overlays, WhereverTheCrosshairMovesTheScreenShowsWhatDrawingTheChartAnewWould) {
    // Prices are placed by eighths of the visible range around its middle. The trend reaches two
    // eighths either way, halfway to the edges, so the shapes are in sight whatever the range.
    const double middle = y().center();
    const double eighth = y().span() / 8;
    view.set_drawings_state(
        {.shapes = {
             drawings::spanning(drawings::ShapeKind::Box, {minute(200), middle + eighth},
                                {minute(240), middle - eighth}),
             drawings::spanning(drawings::ShapeKind::Trend, {minute(150), middle - 2 * eighth},
                                {minute(280), middle + 2 * eighth}),
             drawings::level("level", middle - eighth / 2),
         }});
    // Nothing is asked to repaint here: a pixel that the move itself failed to mark stays stale
    // until the wait gives up.
    const auto screen_is_drawing = [&] {
        return wait_until([&] { return screen_shows_drawing(view); }, 5s);
    };
    const QRect plot = canvas.plot_data_scene_rect().toRect();
    const std::vector<QPoint> moves{
        // Over the candles, by a pixel and by more.
        pixel_of(210, middle), pixel_of(210, middle) + QPoint(1, 1), pixel_of(230, middle + eighth),
        // Along the box's edge and across the trend and the level.
        pixel_of(200, middle), pixel_of(215, middle - eighth / 2), pixel_of(180, middle - eighth),
        // To the edges and the corners, and off onto the axes.
        plot.topLeft(), plot.topRight(), plot.bottomRight(), plot.bottomLeft(),
        QPoint(plot.right(), plot.center().y()), ON_PRICE_AXIS, ON_TIME_AXIS, MIDDLE};
    for (const ThemeMode theme : {ThemeMode::Dark, ThemeMode::Light}) {
        view.set_theme(theme);
        canvas.set_tool_mode(ToolMode::Cursor);
        ASSERT_TRUE(screen_is_drawing());
        for (std::size_t step = 0; step < moves.size(); ++step) {
            hover(moves[step]);
            // Another chart's crosshair moves here as well, and goes away at times.
            view.set_external_crosshair(minute(100 + 13 * static_cast<int>(step)),
                                        middle + eighth * std::sin(static_cast<double>(step)),
                                        step % 4 != 3);
            ASSERT_TRUE(screen_is_drawing())
                << step << (theme == ThemeMode::Light ? " light" : " dark");
        }
    }
}

TEST_F(Overlays, TheGridCanBeSwitchedOff) {
    // With no candles only background and grid are left, so a second colour proves the grid is
    // drawn and a single one that it is gone.
    load({});
    const auto colors_in_data_area = [&] {
        // The plot alone: the view's tools panel floats over it.
        const QImage image = canvas.plot().grab(canvas.plot_data_scene_rect().toRect()).toImage();
        QSet<QRgb> colors;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                colors.insert(image.pixel(x, y));
        }
        return colors;
    };
    EXPECT_GT(colors_in_data_area().size(), 1);
    view.apply_chart_panel_settings({.background_color = Qt::blue, .show_grid = false});
    EXPECT_EQ(colors_in_data_area(), QSet<QRgb>{qRgb(0, 0, 255)});
}

} // namespace
} // namespace morvane::test
