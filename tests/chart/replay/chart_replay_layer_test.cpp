#include "chart/canvas/ui/candle_item.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/replay/ui/replay_controls.h"
#include "chart/replay/ui/replay_status_label.h"
#include "chart/series/candle_normalization_policy.h"

#include "chart/fixtures/chart_view_fixture.h"

#include <QApplication>
#include <QHash>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QToolButton>
#include <algorithm>
#include <tuple>

namespace morvane::test {
namespace {

class ChartReplayLayerTest : public ChartViewFixture {
protected:
    ChartReplayLayer& replay = view.replay_layer();
};

TEST_F(ChartReplayLayerTest, AClickInSelectionReplaysTheBarsFromThere) {
    load(quiet_bars(0, 100));
    QSignalSpy events(&view, &NativeChartView::replay_event);
    replay.enter_chart_replay_select_mode();
    ASSERT_TRUE(replay.state().selecting);

    move_to(MIDDLE);
    const int picked = replay.preview_index();
    ASSERT_GE(picked, 0);
    const Range before = x();
    click(MIDDLE);

    EXPECT_TRUE(replay.state().active);
    EXPECT_FALSE(replay.state().selecting);
    EXPECT_EQ(replay.state().current_index, picked);
    EXPECT_EQ(canvas.candles().size(), static_cast<std::size_t>(picked + 1));
    EXPECT_EQ(x(), before); // the bars right of the cursor just disappear
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0][2].toString(), "started");
    EXPECT_EQ(events[0][3].value<EpochSeconds>(), minute(picked));

    // Live bars stay away, and the view replays by itself.
    view.update_candle(quiet_bar(100));
    EXPECT_EQ(view.all_candles().size(), 100u);
    EXPECT_TRUE(replay.step_forward());
    EXPECT_EQ(canvas.candles().size(), static_cast<std::size_t>(picked + 2));
}

// What a replay takes of a chart's timeline: the times inside a range, both ends included.
TEST_F(ChartReplayLayerTest, HandsOverTheTimesOfARange) {
    load(quiet_bars(0, 100));
    const auto minutes = [](int from, int to) {
        std::vector<EpochSeconds> times;
        for (int i = from; i <= to; ++i)
            times.push_back(minute(i));
        return times;
    };
    EXPECT_EQ(replay.replay_times_between(minute(10), minute(20)), minutes(10, 20));
    EXPECT_EQ(replay.replay_times_between(minute(10) + 1, minute(20) - 1), minutes(11, 19));
    EXPECT_EQ(replay.replay_times_between(0, minute(99) + 3600), replay.replay_available_times());
    EXPECT_TRUE(replay.replay_times_between(minute(20), minute(10)).empty());
}

// The pointer picked a bar among many; then the chart was loaded with fewer. The click replays
// from the bar under it, and never reads past the bars that are there.
TEST_F(ChartReplayLayerTest, AClickAfterTheBarsShrankReplaysFromABarThatIsThere) {
    load(quiet_bars(0, 100));
    replay.enter_chart_replay_select_mode();
    move_to(MIDDLE);
    ASSERT_GT(replay.preview_index(), 10);

    load(quiet_bars(0, 10));
    ASSERT_TRUE(replay.state().selecting);
    click(MIDDLE);
    EXPECT_TRUE(replay.state().active);
    EXPECT_LT(replay.state().current_index, 10);
}

TEST_F(ChartReplayLayerTest, ADatasetReplacesTheLiveBarsUntilTheStop) {
    load(quiet_bars(0, 50));
    QSignalSpy events(&view, &NativeChartView::replay_event);
    ASSERT_TRUE(replay.enter_chart_replay_dataset(quiet_bars(-200, 400, 1.2), minute(10) + 30, true,
                                                  false, false));
    EXPECT_EQ(canvas.candles().back().time, minute(10));
    EXPECT_TRUE(canvas.holds().older_history);

    // A second dataset keeps the first snapshot, so the stop puts the live bars back.
    ASSERT_TRUE(replay.enter_chart_replay_dataset(quiet_bars(-100, 300, 1.3), minute(20), true,
                                                  false, false));

    // An hourly clock inside the cursor bar: the bar in progress stands in for it.
    CandlePayload partial = quiet_bar(30, 1.3);
    partial.close = 1.3001;
    replay.sync_chart_replay_to_time(minute(30) + 37, partial);
    EXPECT_EQ(replay.cursor_time(), minute(30) + 37);
    scheduler.advance(50ms);
    EXPECT_DOUBLE_EQ(canvas.candles().back().close, 1.3001);
    // A bar of another time is not the cursor bar's.
    replay.sync_chart_replay_to_time(minute(31), partial);
    scheduler.advance(50ms);
    EXPECT_DOUBLE_EQ(canvas.candles().back().close, 1.3);

    replay.stop_chart_replay();
    EXPECT_FALSE(replay.state().active);
    EXPECT_FALSE(canvas.holds().older_history);
    EXPECT_EQ(view.all_candles().size(), 50u);
    EXPECT_EQ(canvas.candles().size(), 50u);
    EXPECT_DOUBLE_EQ(canvas.candles().front().close, 1.1);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0][2].toString(), "stopped");
    EXPECT_EQ(events[0][3].value<EpochSeconds>(), minute(31));
}

// The bars that a session's dataset grew by, and those of another session after a stop, give the
// chart what a dataset of all of them at once gives.
TEST_F(ChartReplayLayerTest, AGrownDatasetShowsWhatTheWholeOneWould) {
    load(quiet_bars(0, 50));
    const auto expect_whole = [&](const Bars& bars, const char* name) {
        const Candles whole = parse_candles(bars, canvas.sanitize_rules());
        EXPECT_TRUE(std::ranges::equal(view.all_candles(), whole)) << name;
        EXPECT_EQ(canvas.series().spacing(), infer_candle_spacing(whole, 60)) << name;
    };
    Bars bars = wavy_bars(0, 300);
    bars.back().close = bars.back().open; // in progress
    ASSERT_TRUE(replay.enter_chart_replay_dataset(bars, minute(100), true, false, false));
    Bars grown = wavy_bars(0, 600);
    ASSERT_TRUE(replay.update_chart_replay_dataset(grown, minute(100), 299));
    expect_whole(grown, "grown");
    EXPECT_EQ(replay.cursor_time(), minute(100));

    replay.stop_chart_replay(true, false);
    bars = quiet_bars(0, 200, 1.3);
    ASSERT_TRUE(replay.enter_chart_replay_dataset(bars, minute(20), true, false, false));
    for (const CandlePayload& bar : quiet_bars(205, 100, 1.3))
        bars.push_back(bar);
    ASSERT_TRUE(replay.update_chart_replay_dataset(bars, std::nullopt, 200));
    expect_whole(bars, "another session, after a gap");
}

TEST_F(ChartReplayLayerTest, AnUnusableDatasetLeavesTheSelectionAndTheLiveBars) {
    load(quiet_bars(0, 50));
    replay.enter_chart_replay_select_mode();
    CandlePayload broken;
    broken.time = -5;
    EXPECT_FALSE(replay.enter_chart_replay_dataset({broken}, minute(1), true, false, false));
    EXPECT_TRUE(replay.state().selecting);
    EXPECT_EQ(view.all_candles().size(), 50u);
    EXPECT_FALSE(replay.holds_live_snapshot());
}

TEST_F(ChartReplayLayerTest, ItsOwnPlaybackStopsOnTheLastBar) {
    load(quiet_bars(0, 10));
    replay.start_chart_replay_at_time(minute(7), true, false, false);
    replay.set_speed(3);
    replay.toggle_play();
    EXPECT_TRUE(replay.controls().is_playing_shown());
    scheduler.advance(233ms);
    EXPECT_EQ(replay.state().current_index, 8);
    scheduler.advance(233ms * 2);
    EXPECT_EQ(replay.state().current_index, 9);
    EXPECT_FALSE(replay.state().playing);
    EXPECT_FALSE(replay.controls().is_playing_shown());
    // Back on the first bar stays there.
    replay.start_chart_replay_at_index(0, true, false, false);
    replay.step_back();
    EXPECT_EQ(replay.state().current_index, 0);
}

TEST_F(ChartReplayLayerTest, FramesComeAtMostEvery40Ms) {
    load(quiet_bars(0, 100));
    replay.start_chart_replay_at_index(10, true, true, false);
    replay.sync_chart_replay_to_time(minute(11), std::nullopt); // drawn at once
    EXPECT_EQ(canvas.candles().size(), 12u);
    scheduler.advance(5ms);
    replay.sync_chart_replay_to_time(minute(12), std::nullopt);
    scheduler.advance(10ms);
    replay.sync_chart_replay_to_time(minute(13), std::nullopt);
    EXPECT_EQ(canvas.candles().size(), 12u);
    scheduler.advance(24ms);
    EXPECT_EQ(canvas.candles().size(), 12u);
    scheduler.advance(1ms);
    EXPECT_EQ(canvas.candles().size(), 14u);
}

// An hourly chart under a minute clock: only the bar in progress changes, so the closed bars are
// not handed over again, and the cursor bar is painted by its own item.
TEST_F(ChartReplayLayerTest, TheCursorBarIsPaintedApartFromTheClosedBars) {
    load(quiet_bars(0, 400));
    replay.start_chart_replay_at_index(300, true, false, false);
    CandleItem& cursor_item = canvas.cursor_candle_item();
    const auto cursor_color = [&](double price) {
        const QImage image = canvas.plot().viewport()->grab().toImage();
        const QPointF at = canvas.scene_pos_for(minute(300), price);
        return image.pixelColor(at.toPoint());
    };
    const auto partial = [](double open, double close) {
        return bar_at(minute(300), open, std::max(open, close) + 0.0001,
                      std::min(open, close) - 0.0001, close);
    };

    replay.sync_chart_replay_to_time(minute(300) + 20, partial(1.1002, 1.0998));
    scheduler.advance(50ms);
    ASSERT_TRUE(replay.static_render_key().has_value());
    const ReplayStaticRenderKey held = *replay.static_render_key();
    EXPECT_TRUE(cursor_item.isVisible());
    EXPECT_EQ(cursor_color(1.1), canvas.appearance().down_color());

    replay.sync_chart_replay_to_time(minute(300) + 40, partial(1.0998, 1.1002));
    scheduler.advance(50ms);
    EXPECT_EQ(replay.static_render_key(), held);
    EXPECT_EQ(cursor_color(1.1), canvas.appearance().up_color());

    // A step hands the old cursor bar to the closed bars.
    replay.sync_chart_replay_to_time(minute(301), std::nullopt);
    scheduler.advance(50ms);
    ASSERT_TRUE(replay.static_render_key().has_value());
    EXPECT_EQ(replay.static_render_key()->displayed, held.displayed + 1);
    EXPECT_EQ(replay.static_render_key()->last_closed_time, minute(300));

    // Panned far left, the cursor bar is out of the window.
    scroll_to({0, 10});
    EXPECT_FALSE(cursor_item.isVisible());
    scroll_to({280, 310});
    EXPECT_TRUE(cursor_item.isVisible());

    // A line runs through the cursor bar's close: no item of its own.
    PanelAppearance line = canvas.appearance().panel;
    line.chart_type = ChartType::Line;
    canvas.set_panel_appearance(line);
    EXPECT_FALSE(cursor_item.isVisible());
    EXPECT_FALSE(replay.static_render_key().has_value());
    line.chart_type = ChartType::Candlestick;
    canvas.set_panel_appearance(line);
    EXPECT_TRUE(cursor_item.isVisible());

    replay.stop_chart_replay();
    EXPECT_FALSE(cursor_item.isVisible());
    EXPECT_FALSE(replay.static_render_key().has_value());
    EXPECT_EQ(canvas.candles().size(), 400u);
}

// What the paints of a widget covered.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget& widget) { widget.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

    QRegion region;
};

int area_of(const QRegion& region) {
    int area = 0;
    for (const QRect& rect : region)
        area += rect.width() * rect.height();
    return area;
}

// Within the hour a step changes the bar in progress alone, and the chart paints little besides
// it: the price's line and badge, the time axis. The screen still shows what a whole paint would.
TEST_F(ChartReplayLayerTest, AStepWithinTheCursorBarPaintsLittleMoreThanTheBar) {
    load(quiet_bars(0, 400));
    replay.start_chart_replay_at_index(300, true, false, false);
    QWidget& surface = *canvas.plot().viewport();
    PaintedRegion painted(surface);
    const auto step = [&](int seconds, double open, double close) {
        replay.sync_chart_replay_to_time(minute(300) + seconds,
                                         bar_at(minute(300), open, std::max(open, close) + 0.00002,
                                                std::min(open, close) - 0.00002, close));
        scheduler.advance(50ms);
        painted.region = {};
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
    };
    const auto on_screen_is_whole_paint = [&] {
        const QImage shown = view.screen()->grabWindow(view.winId()).toImage();
        return shown.convertedTo(QImage::Format_RGB32) ==
               view.grab().toImage().convertedTo(QImage::Format_RGB32);
    };

    // Well inside the prices in sight, where the camera leaves them.
    step(20, 1.10004, 1.09996);
    for (const auto& [seconds, open, close] :
         {std::tuple{40, 1.09996, 1.10004}, {50, 1.1, 1.10006}}) {
        step(seconds, open, close);
        EXPECT_FALSE(painted.region.isEmpty());
        EXPECT_LT(area_of(painted.region), area_of(QRegion(surface.rect())) / 4) << seconds;
        EXPECT_TRUE(on_screen_is_whole_paint()) << seconds;
    }
    // The next bar is the cursor's now, and the closed bars take the one before.
    replay.sync_chart_replay_to_time(minute(301), std::nullopt);
    scheduler.advance(50ms);
    for (int turn = 0; turn < 3; ++turn)
        QApplication::processEvents();
    EXPECT_TRUE(on_screen_is_whole_paint());
}

// The chart panel may put the bar's corner up to 40 px from the chart's right edge and 30 px
// from its bottom; the bar still opens whole, and where it fits it opens where it was put.
TEST_F(ChartReplayLayerTest, TheBarOpensWholeInsideTheChartsWindow) {
    load(quiet_bars(0, 100));
    const QWidget& bar = replay.controls();
    const QRect window = view.window()->geometry();
    replay.set_replay_controls_default_position({VIEW_SIZE.width() - 40, VIEW_SIZE.height() - 30});
    replay.start_chart_replay_at_index(50);
    ASSERT_TRUE(bar.isVisible());
    ASSERT_TRUE(bar.isWindow());
    EXPECT_TRUE(window.contains(QRect(bar.pos(), bar.size())))
        << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height();

    replay.stop_chart_replay();
    replay.set_replay_controls_default_position({100, 120});
    replay.start_chart_replay_at_index(50);
    EXPECT_EQ(bar.pos(), view.mapToGlobal(QPoint(100, 120)));
}

// The bar is made as the replay first shows it, and shows as one made with the chart would: the
// same texts, place, playing state and speed, and its buttons steer the replay.
TEST_F(ChartReplayLayerTest, ABarMadeAsItFirstShowsIsTheOneMadeWithTheChart) {
    NativeChartView early{clock, scheduler};
    ReplayControls& made_at_once = early.replay_layer().controls();
    early.resize(VIEW_SIZE);
    early.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&early));
    early.set_context("EURUSD", "M1");
    early.set_price_precision(FIVE_DIGITS.precision, FIVE_DIGITS.min_move);
    early.set_candles(quiet_bars(0, 100));
    load(quiet_bars(0, 100));

    const auto same_as_early = [&](const char* when) {
        SCOPED_TRACE(when);
        const ReplayControls& bar = replay.controls();
        ASSERT_NE(&bar, &made_at_once);
        EXPECT_EQ(bar.isVisible(), made_at_once.isVisible());
        EXPECT_EQ(bar.status_text(), made_at_once.status_text());
        EXPECT_EQ(bar.is_playing_shown(), made_at_once.is_playing_shown());
        EXPECT_EQ(bar.checked_speed(), made_at_once.checked_speed());
        EXPECT_EQ(bar.size(), made_at_once.size());
        EXPECT_EQ(bar.mapFromGlobal(view.mapToGlobal(QPoint())),
                  made_at_once.mapFromGlobal(early.mapToGlobal(QPoint())));
    };
    // As a replay does to each chart: it starts them where they are, without their bars, and then
    // hands them its playing state and speed.
    for (NativeChartView* chart : {&early, &view}) {
        chart->replay_layer().set_replay_controls_default_position({100, 120});
        chart->replay_layer().start_chart_replay_at_index(40, false);
        chart->replay_layer().set_chart_replay_playback_state(true, 3);
    }
    EXPECT_FALSE(made_at_once.isVisible());
    // Its bar made now, by the start that shows it on a chart where the replay is running.
    for (NativeChartView* chart : {&early, &view}) {
        chart->replay_layer().start_chart_replay_at_index(50, true);
        chart->replay_layer().set_chart_replay_playback_state(true, 10);
        chart->replay_layer().sync_chart_replay_to_time(minute(55) + 20, std::nullopt);
    }
    ASSERT_TRUE(made_at_once.isVisible());
    same_as_early("shown");
    for (NativeChartView* chart : {&early, &view})
        chart->replay_layer().stop_chart_replay();
    same_as_early("stopped");

    // Its buttons steer the replay.
    replay.start_chart_replay_at_index(50, true);
    const auto button = [&](const QString& text) {
        for (QToolButton* found : replay.controls().findChildren<QToolButton*>())
            if (found->text() == text)
                return found;
        ADD_FAILURE() << qPrintable(text);
        return static_cast<QToolButton*>(nullptr);
    };
    button("3x")->click();
    EXPECT_EQ(replay.state().speed, 3);
    EXPECT_EQ(replay.controls().checked_speed(), 3);
    button("Play")->click();
    EXPECT_TRUE(replay.state().playing);
    EXPECT_TRUE(replay.controls().is_playing_shown());
    button("Pause")->click();
    EXPECT_FALSE(replay.state().playing);
    const int index = replay.state().current_index;
    button(QString::fromUtf8("\u25B6"))->click();
    EXPECT_EQ(replay.state().current_index, index + 1);
    button(QString::fromUtf8("\u25C0"))->click();
    EXPECT_EQ(replay.state().current_index, index);
    button("Close")->click();
    EXPECT_FALSE(replay.state().active);
    EXPECT_FALSE(replay.controls().isVisible());
}

TEST(ReplayControls, ShowsTheSpeedThePlayStateAndReady) {
    ReplayControls controls;
    controls.set_speed(2);
    EXPECT_EQ(controls.checked_speed(), 0);
    controls.set_speed(3);
    EXPECT_EQ(controls.checked_speed(), 3);
    controls.set_status_text("");
    EXPECT_EQ(controls.status_text(), "Ready");
    controls.set_playing(true);
    EXPECT_TRUE(controls.is_playing_shown());
}

// The bar is a window of its own from the start: made one after it had worked out its size, it and
// everything on it would be styled a second time, in the turn that builds the chart.
// Most charts never replay: the bar is made when it is first asked for, and styled once then.
TEST(ReplayControls, IsMadeWhenFirstAskedForAndStyledOnce) {
    // Those of a widget that has been styled already.
    class Restylings : public QObject {
    public:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::StyleChange && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->testAttribute(Qt::WA_WState_Polished))
                ++counts[watched];
            return false;
        }
        QHash<QObject*, int> counts;
    } changes;
    const auto bar_window = [] {
        const QList<QWidget*> windows = QApplication::topLevelWidgets();
        const auto bar = std::ranges::find_if(windows, [](const QWidget* window) {
            return qobject_cast<const ReplayControls*>(window) != nullptr;
        });
        return bar == windows.end() ? nullptr : *bar;
    };
    FakeClock clock;
    FakeScheduler scheduler{clock};
    NativeChartView view(clock, scheduler);
    EXPECT_EQ(bar_window(), nullptr);

    qApp->installEventFilter(&changes);
    ReplayControls& bar = view.replay_layer().controls();
    qApp->removeEventFilter(&changes);
    EXPECT_EQ(bar_window(), &bar);
    EXPECT_EQ(&view.replay_layer().controls(), &bar);
    const QList<QToolButton*> buttons = bar.findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 7);
    for (QToolButton* button : buttons)
        EXPECT_EQ(changes.counts.value(button), 0) << qPrintable(button->text());
}

// Play turning into Pause must not push the buttons after it aside.
TEST(ReplayControls, KeepsItsWidthAsPlayTurnsToPause) {
    ReplayControls controls;
    controls.show();
    const int width = controls.width();
    for (bool playing : {true, false, true}) {
        controls.set_playing(playing);
        EXPECT_EQ(controls.width(), width) << playing;
    }
}

// The sizes that the status labels share are those that each would have worked out alone.
TEST(ReplayStatusLabel, SharesOnlyTheSizesThatAPlainLabelWorksOut) {
    const auto styled = [](QLabel& label, const char* style) {
        label.setStyleSheet(style);
        return std::pair(label.sizeHint(), label.minimumSizeHint());
    };
    constexpr auto SMALL = "color:#d0d6de; font-size:9px;";
    for (const QString text : {"Ready", "2026-12-29 10:15", "2026-12-29 10:16", "", "W"}) {
        QLabel plain(text);
        const auto alone = styled(plain, SMALL);
        ReplayStatusLabel first(text);
        ReplayStatusLabel second(text);
        EXPECT_EQ(styled(first, SMALL), alone) << text.toStdString();
        EXPECT_EQ(styled(second, SMALL), alone) << text.toStdString() << ", shared";
    }

    ReplayStatusLabel shown("2026-12-29 10:15");
    styled(shown, SMALL);
    shown.setText("2026-12-29 10:15 and more");
    QLabel longer("2026-12-29 10:15 and more");
    EXPECT_EQ(std::pair(shown.sizeHint(), shown.minimumSizeHint()), styled(longer, SMALL));

    constexpr auto LARGE = "font-size:16px;";
    ReplayStatusLabel large("2026-12-29 10:15");
    QLabel plain_large("2026-12-29 10:15");
    EXPECT_EQ(styled(large, LARGE), styled(plain_large, LARGE)) << "the same text in another font";
    large.setIndent(12);
    plain_large.setIndent(12);
    EXPECT_EQ(large.sizeHint(), plain_large.sizeHint());
}

} // namespace
} // namespace morvane::test
