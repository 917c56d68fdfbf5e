// A replay of the whole program on the stand-in's market: every chart in step, and the live charts
// given back whole.
#include "app/panel/ui/status_toast.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/replay/replay_clock.h"
#include "chart/replay/replay_data_provider.h"
#include "chart/replay/replay_materializer.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/market/symbol.h"
#include "data/storage/candle_repository.h"
#include "support/qt_warnings.h"
#include "support/workstation_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

namespace morvane::test {
namespace {

class ShellReplay : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        add_plan("HC3", {{"XAUUSD", "M1"}, {"EURUSD", "H1"}, {"BTCUSD", "M5"}});
        launch();
        ASSERT_TRUE(charts_go_live());
    }

    NativeChartView& view(int slot) { return *panel(slot).view(); }
    ChartReplayLayer& layer(int slot) { return view(slot).replay_layer(); }
    ChartReplayCoordinator& replay() { return app().replay.coordinator(); }

    // Every check after each step: the cursor bar is the last at or before the clock, and nothing
    // right of it is drawn.
    void expect_in_step(int panels) {
        const EpochSeconds clock_time = replay().clock().current_time();
        for (int slot = 0; slot < panels; ++slot) {
            const CandleSpan shown = view(slot).canvas().candles();
            ASSERT_FALSE(shown.empty()) << slot;
            const EpochSeconds bar = timeframe_seconds(view(slot).canvas().context().timeframe);
            EXPECT_LE(shown.back().time, clock_time) << slot;
            EXPECT_GT(shown.back().time + bar, clock_time) << slot;
            // Of the bars that the view holds for its replay, the last one at or before the clock.
            const CandleSpan held = view(slot).all_candles();
            const auto after = std::ranges::upper_bound(held, clock_time, {}, &Candle::time);
            ASSERT_NE(after, held.begin()) << slot;
            EXPECT_EQ(std::prev(after)->time, shown.back().time) << slot;
            EXPECT_EQ(shown.size(), static_cast<std::size_t>(after - held.begin())) << slot;
        }
    }

    // Answers the failure dialog when it comes, and keeps its text.
    void close_failure_dialogs() {
        auto* watcher = new QTimer(&window());
        QObject::connect(watcher, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != "replayFailureDialog")
                return;
            if (auto* body = modal->findChild<QLabel*>("replayFailureBody"))
                failure_texts.append(body->text());
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text() == "Close")
                    button->click();
        });
        watcher->start(5);
    }

    // Answers the question about a change of chart while the replay runs.
    void answer_change_questions(QMessageBox::StandardButton answer) {
        auto* watcher = new QTimer(&window());
        QObject::connect(watcher, &QTimer::timeout, [this, answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != "replayParticipantChangeDialog")
                return;
            ++questions;
            box->button(answer)->click();
        });
        watcher->start(5);
        change_watchers.push_back(watcher);
    }
    void stop_answering() {
        for (QTimer* watcher : change_watchers)
            delete watcher;
        change_watchers.clear();
    }

    int questions = 0;
    std::vector<QTimer*> change_watchers;
    QStringList failure_texts;
    const AllowedQtWarning no_raise{"does not support raise"};
    const AllowedQtWarning no_size_hints{"does not support propagateSizeHints"};
};

TEST_F(ShellReplay, EveryChartFollowsTheClockAndCloseGivesTheLiveChartsBack) {
    std::vector<EpochSeconds> newest_live;
    for (int slot = 0; slot < 3; ++slot)
        newest_live.push_back(view(slot).all_candles().back().time);

    app().replay.start();
    ASSERT_EQ(replay().state(), ReplaySessionState::Armed);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_TRUE(layer(slot).state().selecting) << slot;

    const CandleSpan minutes = view(0).all_candles();
    ASSERT_GT(minutes.size(), 200u);
    const EpochSeconds start = minutes[minutes.size() - 120].time;
    ASSERT_TRUE(replay().select_replay_start_from_view(layer(0), start));
    ASSERT_TRUE(eventually([&] { return replay().state() != ReplaySessionState::Checking; }, 50ms));
    ASSERT_EQ(replay().state(), ReplaySessionState::Ready);

    for (int step = 0; step < 30; ++step) {
        const EpochSeconds cursor = replay().clock().current_time();
        scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
        for (int slot = 0; slot < 3; ++slot) {
            const CandleSpan shown = view(slot).canvas().candles();
            ASSERT_FALSE(shown.empty());
            // Nothing right of the cursor.
            EXPECT_LE(shown.back().time, cursor) << slot;
            EXPECT_GT(shown.back().time +
                          timeframe_seconds(view(slot).canvas().context().timeframe),
                      cursor)
                << slot;
        }
        EXPECT_EQ(view(0).canvas().candles().back().time, cursor);
        // The hour so far, built from the stored minutes of its own symbol.
        const Candle& hour = view(1).canvas().candles().back();
        const Bars base = store->candles()
                              .get_bars_range({full_symbol("EURUSD"), "M1"}, hour.time, cursor + 1)
                              .value();
        if (!base.empty() && base.front().time == hour.time) {
            EXPECT_NEAR(hour.close, base.back().close, 1e-9) << step;
            EXPECT_NEAR(hour.open, base.front().open, 1e-9) << step;
        }
        ASSERT_TRUE(replay().step_forward_from_view());
    }

    // The market goes on meanwhile: live bars reach the pairs, not the replaying charts.
    const EpochSeconds until = clock.now() + 7 * 60;
    ASSERT_TRUE(eventually([&] { return clock.now() >= until; }, 5s));
    EXPECT_EQ(replay().state(), ReplaySessionState::Ready);
    EXPECT_LE(view(0).canvas().candles().back().time, replay().clock().current_time());

    replay().request_stop_from_view();
    EXPECT_EQ(replay().state(), ReplaySessionState::Stopped);
    // Served again at the next turn, from what the pairs hold: no older picture in between.
    scheduler.run_due();
    const std::vector<std::pair<QString, QString>> pairs{
        {"XAUUSD", "M1"}, {"EURUSD", "H1"}, {"BTCUSD", "M5"}};
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_FALSE(layer(slot).state().active) << slot;
        EXPECT_FALSE(view(slot).canvas().holds().older_history) << slot;
        // Every bar that the market made during the replay, with no hole where it ran.
        const Bars server_bars =
            server.market().newest_bars(pairs[slot].first, pairs[slot].second, 8);
        const CandleSpan shown = view(slot).all_candles();
        ASSERT_GE(shown.size(), server_bars.size()) << slot;
        const EpochSeconds least = newest_live[slot] + (slot == 1 ? 0 : 5 * 60);
        EXPECT_GE(shown.back().time, least) << slot;
        // The market's bar in progress may be a tick ahead of the chart: the closed ones count.
        for (std::size_t i = 0; i + 1 < server_bars.size(); ++i) {
            const auto bar =
                std::ranges::lower_bound(shown, server_bars[i].time, {}, &Candle::time);
            ASSERT_TRUE(bar != shown.end() && bar->time == server_bars[i].time) << slot << " " << i;
            if (i + 2 < server_bars.size())
                EXPECT_NEAR(bar->close, server_bars[i].close, 1e-9) << slot << " " << i;
        }
    }
}

// A start six days back, where nothing is stored: one pair fails with 503 and another stalls.
// The check ends in the failure dialog naming both; a second arm with the server well starts.
// The click on a chart moves the focus, and each message would go to the chart that has it.
TEST_F(ShellReplay, ReadyTakesThePlaceOfArmedOnTheSameChart) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    panel(2).findChild<QComboBox*>()->setFocus();
    app().replay.start();
    ASSERT_EQ(panel(2).toast().message(),
              "Replay is armed. Click any chart to choose the replay start time.");

    panel(0).findChild<QComboBox*>()->setFocus();
    const CandleSpan minutes = view(0).all_candles();
    ASSERT_TRUE(
        replay().select_replay_start_from_view(layer(0), minutes[minutes.size() - 60].time));
    ASSERT_TRUE(eventually([&] { return replay().state() != ReplaySessionState::Checking; }, 50ms));
    ASSERT_EQ(replay().state(), ReplaySessionState::Ready);
    EXPECT_EQ(panel(2).toast().message(),
              "Replay is ready. Press Play to start the synchronized session.");
    EXPECT_EQ(panel(0).toast().message(), "");
    EXPECT_EQ(panel(1).toast().message(), "");
}

TEST_F(ShellReplay, AFailingAndAStalledPairEndTheCheckAndASecondArmReplays) {
    server.faults().add_for_parameter("/api/proxy/history", "symbol", "EURUSD",
                                      standin::fault::status(503),
                                      standin::FaultScript::UNTIL_CLEARED);
    server.faults().add_for_parameter("/api/proxy/history", "symbol", "BTCUSD",
                                      standin::fault::Stall{}, standin::FaultScript::UNTIL_CLEARED);
    close_failure_dialogs();
    const EpochSeconds start = (clock.now() - 6 * SECONDS_PER_DAY) / 3600 * 3600;
    ASSERT_TRUE(succeeded(app().settings.set_time_zone("Asia/Tokyo")));

    app().replay.start();
    ASSERT_EQ(replay().state(), ReplaySessionState::Armed);
    bool pumped = false;
    QMetaObject::invokeMethod(&window(), [&] { pumped = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(replay().select_replay_start_from_view(layer(0), start));
    // Picking a start runs no events of the window's beneath the click.
    EXPECT_FALSE(pumped);
    EXPECT_EQ(replay().state(), ReplaySessionState::Checking);
    const EpochSeconds asked = clock.now();
    // Within the time-outs: a silent fetch, then the provider's for what is still missing. The
    // clock reaches them in some 320 looks, which a loaded machine under the sanitizers takes
    // longer than the usual wait to make.
    const Millis time_outs =
        ReplayHistoryMaterializer::DEFAULT_TIMEOUT + ReplayDataProvider::DEFAULT_TIMEOUT;
    ASSERT_TRUE(
        eventually([&] { return replay().state() != ReplaySessionState::Checking; }, 250ms, 90s));
    EXPECT_LE(clock.now() - asked, time_outs / 1s + 1);
    EXPECT_EQ(replay().state(), ReplaySessionState::Stopped);
    ASSERT_EQ(failure_texts.size(), 1);
    // Times in the trader's zone, as the trade times are.
    const QString tokyo = QDateTime::fromSecsSinceEpoch(start, QTimeZone("Asia/Tokyo"))
                              .toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_TRUE(failure_texts[0].startsWith("Selected start: " + tokyo))
        << failure_texts[0].toStdString();
    // The hourly chart has its own bars; its minutes fail, and the stalled pair times out.
    EXPECT_TRUE(failure_texts[0].contains("EURUSD M1: http-503")) << failure_texts[0].toStdString();
    EXPECT_TRUE(failure_texts[0].contains("BTCUSD M5: ")) << failure_texts[0].toStdString();
    EXPECT_FALSE(failure_texts[0].contains("XAUUSD")) << failure_texts[0].toStdString();
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_FALSE(layer(slot).state().active) << slot;
        EXPECT_FALSE(layer(slot).state().selecting) << slot;
    }

    server.faults().clear();
    app().replay.start();
    ASSERT_EQ(replay().state(), ReplaySessionState::Armed);
    ASSERT_TRUE(replay().select_replay_start_from_view(layer(1), start));
    ASSERT_TRUE(
        eventually([&] { return replay().state() != ReplaySessionState::Checking; }, 250ms));
    ASSERT_EQ(replay().state(), ReplaySessionState::Ready) << failure_texts.join("|").toStdString();
    for (int step = 0; step < 90; ++step) {
        scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
        expect_in_step(3);
        ASSERT_TRUE(replay().step_forward_from_view());
    }
    replay().request_stop_from_view();
    scheduler.run_due();
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_FALSE(view(slot).canvas().holds().older_history) << slot;
}

// Play at ten times, then a change of symbol asked twice: a No keeps the replay, a Yes ends it and
// the chart changes.
TEST_F(ShellReplay, PlaybackKeepsEveryChartInStepAndOnlyAYesToAChangeStopsIt) {
    app().replay.start();
    const CandleSpan minutes = view(0).all_candles();
    ASSERT_GT(minutes.size(), 400u);
    ASSERT_TRUE(
        replay().select_replay_start_from_view(layer(2), minutes[minutes.size() - 400].time));
    ASSERT_TRUE(eventually([&] { return replay().state() != ReplaySessionState::Checking; }, 50ms));
    ASSERT_EQ(replay().state(), ReplaySessionState::Ready);

    replay().set_speed_from_view(10);
    replay().toggle_play_from_view();
    EXPECT_EQ(replay().state(), ReplaySessionState::Playing);
    EpochSeconds last = replay().clock().current_time();
    for (int tick = 0; tick < 40; ++tick) {
        scheduler.advance(70ms);
        expect_in_step(3);
        // One base bar a tick.
        EXPECT_GT(replay().clock().current_time(), last) << tick;
        last = replay().clock().current_time();
    }

    // Each replay set is the server's bars of its own pair, once each, up to the cursor.
    const std::vector<std::pair<QString, QString>> pairs{
        {"XAUUSD", "M1"}, {"EURUSD", "H1"}, {"BTCUSD", "M5"}};
    for (int slot = 0; slot < 3; ++slot) {
        const Bars server_bars =
            server.market().newest_bars(pairs[slot].first, pairs[slot].second, 3000);
        const CandleSpan shown = view(slot).canvas().candles();
        ASSERT_GE(shown.size(), 100u) << slot;
        for (const Candle& bar : shown.last(100)) {
            const auto found =
                std::ranges::lower_bound(server_bars, bar.time, {}, &CandlePayload::time);
            ASSERT_TRUE(found != server_bars.end() && found->time == bar.time)
                << slot << " " << bar.time;
            if (&bar != &shown.back())
                EXPECT_NEAR(bar.close, found->close, 1e-9) << slot << " " << bar.time;
        }
        EXPECT_TRUE(std::ranges::adjacent_find(shown, std::ranges::greater_equal{},
                                               &Candle::time) == shown.end())
            << slot;
    }

    // The hour so far, built by hand from the server's minutes of its pair up to the clock.
    {
        const Candle hour = view(1).canvas().candles().back();
        const EpochSeconds now = replay().clock().current_time();
        Bars base;
        for (const CandlePayload& bar : server.market().newest_bars("EURUSD", "M1", 3000))
            if (bar.time >= hour.time && bar.time <= now)
                base.push_back(bar);
        ASSERT_FALSE(base.empty());
        EXPECT_NEAR(hour.open, base.front().open, 1e-9);
        EXPECT_NEAR(hour.close, base.back().close, 1e-9);
        EXPECT_NEAR(hour.high, std::ranges::max(base, {}, &CandlePayload::high).high, 1e-9);
        EXPECT_NEAR(hour.low, std::ranges::min(base, {}, &CandlePayload::low).low, 1e-9);
    }

    // The alerts and the panel's last price stay with the live market, away from the replay.
    const std::optional<double> live = app().alerts.last_price("XAUUSD");
    ASSERT_TRUE(live);
    ASSERT_TRUE(panel(0).last_price());
    EXPECT_DOUBLE_EQ(panel(0).last_price()->price, *live);
    EXPECT_NE(view(0).canvas().candles().back().close, *live);

    answer_change_questions(QMessageBox::No);
    panel(1).pick("XAUUSD", "H1");
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(panel(1).symbol(), "EURUSD");
    EXPECT_EQ(replay().state(), ReplaySessionState::Playing);
    EXPECT_TRUE(layer(1).state().active);
    stop_answering();

    answer_change_questions(QMessageBox::Yes);
    panel(1).pick("XAUUSD", "H1");
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(replay().state(), ReplaySessionState::Stopped);
    stop_answering();
    ASSERT_TRUE(eventually(
        [&] {
            return view(1).canvas().context().symbol == "XAUUSD" &&
                   !view(1).all_candles().empty() && !view(1).canvas().holds().older_history;
        },
        50ms));
    EXPECT_EQ(panel(1).symbol(), "XAUUSD");
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_FALSE(layer(slot).state().active) << slot;
        EXPECT_FALSE(view(slot).canvas().series().is_cut()) << slot;
    }
}

TEST_F(ShellReplay, TheWorkspacesCloseEndsTheReplayWithoutAQuestion) {
    app().replay.start();
    const CandleSpan minutes = view(0).all_candles();
    ASSERT_TRUE(
        replay().select_replay_start_from_view(layer(0), minutes[minutes.size() - 60].time));
    ASSERT_TRUE(eventually([&] { return replay().state() != ReplaySessionState::Checking; }, 50ms));
    ASSERT_EQ(replay().state(), ReplaySessionState::Ready);

    Q_EMIT app().panels.about_to_close();
    EXPECT_EQ(replay().state(), ReplaySessionState::Stopped);
    EXPECT_FALSE(layer(0).state().active);
}

// Eight charts over three pairs, one minute to a day, from a Saturday clicked on the bitcoin
// chart: the check ends within its time-outs, and a ready session keeps all eight in step.
class ShellReplayOfEight : public ShellReplay {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        add_plan("GRID4X2", {{"XAUUSD", "M1"},
                             {"EURUSD", "M5"},
                             {"BTCUSD", "M15"},
                             {"XAUUSD", "H1"},
                             {"EURUSD", "H4"},
                             {"BTCUSD", "D1"},
                             {"EURUSD", "M1"},
                             {"BTCUSD", "M1"}});
        launch();
        ASSERT_TRUE(charts_go_live());
    }
};

TEST_F(ShellReplayOfEight, AWeekendStartEndsTheCheckAndAReadySessionKeepsAllInStep) {
    ASSERT_EQ(app().panels.count(), 8);
    close_failure_dialogs();
    constexpr EpochSeconds SATURDAY_NOON = 1'768'046'400; // 2026-01-10 12:00 UTC
    app().replay.start();
    ASSERT_EQ(replay().state(), ReplaySessionState::Armed);
    ASSERT_TRUE(replay().select_replay_start_from_view(layer(2), SATURDAY_NOON));
    const EpochSeconds asked = clock.now();
    ASSERT_TRUE(
        eventually([&] { return replay().state() != ReplaySessionState::Checking; }, 250ms));
    const Millis time_outs =
        ReplayHistoryMaterializer::DEFAULT_TIMEOUT + ReplayDataProvider::DEFAULT_TIMEOUT;
    EXPECT_LE(clock.now() - asked, time_outs / 1s + 1);
    ASSERT_EQ(replay().state(), ReplaySessionState::Ready) << failure_texts.join("|").toStdString();
    for (int step = 0; step < 20; ++step) {
        scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
        expect_in_step(8);
        ASSERT_TRUE(replay().step_forward_from_view());
    }
    replay().request_stop_from_view();
    scheduler.run_due();
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_FALSE(view(slot).canvas().series().is_cut()) << slot;
}

} // namespace
} // namespace morvane::test
