// Whole replays drawn from a seed: one to eight charts over three pairs, recorded euro minutes and
// a broker clock two hours ahead of UTC, day files with holes and an older island, a start on any
// chart (a weekend one too, with gold and the euro shut), a flaky server while the data is checked,
// and then steps, playback, speeds, pans and chart changes. After every step each chart must show
// the server's own bars up to the clock and nothing beyond, and after the replay the live charts,
// the prices and the day files must be as if it had never run.
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/plot/ui/plot_widget.h"
#include "chart/replay/replay_clock.h"
#include "chart/replay/replay_data_provider.h"
#include "chart/replay/replay_materializer.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/loading/chart_loading.h"
#include "data/market/symbol.h"
#include "data/market/timeframe.h"
#include "data/storage/history_file_store.h"
#include "standin/market/recorded_minutes.h"
#include "support/qt_warnings.h"
#include "support/recorded_bars.h"
#include "support/workstation_fixture.h"
#include "trading/demo/demo_engine.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <map>
#include <random>
#include <set>

namespace morvane::test {
namespace {

using standin::BrokerSeconds;

const QStringList SYMBOLS{"XAUUSD", "EURUSD", "BTCUSD"};
const QStringList TIMEFRAMES{"M1", "M5", "M15", "M30", "H1", "H4", "D1"};
const QStringList DAY_FILE_TIMEFRAMES{"M1", "M5", "M15", "M30", "H1", "H4"};
// Plan layouts by their number of charts; an unknown code gives one.
const std::map<int, QString> LAYOUTS{{1, "ONE"},     {2, "HC2"},     {3, "HC3"},
                                     {4, "GRID2X2"}, {6, "GRID3X2"}, {8, "GRID4X2"}};
const TradeSessionId DEMO = "demo:1001";
constexpr EpochSeconds TUESDAY_2016_07_26 = 1'469'491'200; // 00:00 UTC, inside the recording
constexpr int DAYS_LOOKED_AT = 20;

struct Fault {
    QString symbol;
    standin::Fault fault;
    int times;
};

class ShellReplaySession : public WorkstationTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        rng.seed(static_cast<unsigned>(GetParam()));
        const QString recording = recorded_bars_file("EURUSD_M1.csv");
        if (recording.isEmpty())
            GTEST_SKIP() << "no recorded bars";
        // A weekday of the recording, in its trading hours.
        clock.set_now(TUESDAY_2016_07_26 + pick(0, 3) * SECONDS_PER_DAY +
                      pick(7 * 60, 18 * 60) * SECONDS_PER_MINUTE + 20);
        WorkstationTest::SetUp();
        server.market().replace_minutes("EURUSD", standin::read_minutes_file(recording).value());
        server.market().close_weekends("XAUUSD");

        const std::vector<int> counts{1, 2, 3, 4, 6, 8};
        const int count = counts[pick(0, static_cast<int>(counts.size()) - 1)];
        std::vector<PlanChart> charts;
        for (int slot = 0; slot < count; ++slot)
            charts.push_back({SYMBOLS[pick(0, 2)], TIMEFRAMES[pick(0, 6)]});
        for (const PlanChart& chart : charts)
            pairs.push_back({chart.symbol, chart.tf});
        add_plan(LAYOUTS.at(count), charts);
        launch();
        ASSERT_TRUE(charts_go_live());
        // Day files from an earlier run, with holes and an older island, then a restart on them.
        seed_day_files();
        launch();
        ASSERT_TRUE(charts_go_live());
        complete_days_before = complete_days();
        ASSERT_FALSE(complete_days_before.empty());
    }

    int pick(int low, int high) { return std::uniform_int_distribution(low, high)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

    NativeChartView& view(int slot) { return *panel(slot).view(); }
    ChartReplayLayer& layer(int slot) { return view(slot).replay_layer(); }
    ChartReplayCoordinator& replay() { return app().replay.coordinator(); }
    int panels() const { return static_cast<int>(pairs.size()); }
    static int seconds_of(const QString& tf) { return timeframe_seconds(tf); }
    BrokerSeconds offset() { return server.market().now().broker_offset(); }

    // The server's bars of a pair that open in [from, to), in UTC.
    Bars server_bars(const QString& symbol, const QString& tf, EpochSeconds from, EpochSeconds to) {
        return standin::client_bars(
            *server.market().find(symbol),
            {.period = seconds_of(tf), .from = from + offset(), .before = to + offset()},
            server.market().now());
    }

    // The history as the test knows it, read once: the past does not change.
    const Bars& history(const QString& symbol, const QString& tf) {
        auto [at, added] = known_history.try_emplace({symbol, tf});
        if (added)
            at->second =
                server_bars(symbol, tf,
                            clock.now() - std::max<EpochSeconds>(DAYS_LOOKED_AT * SECONDS_PER_DAY,
                                                                 1500 * seconds_of(tf)),
                            clock.now());
        return at->second;
    }
    // Bars that were still forming when the history was read are not compared.
    bool is_settled(const Candle& bar, const QString& tf) const {
        return bar.time + 2 * seconds_of(tf) < history_read_at;
    }

    void seed_day_files() {
        const std::shared_ptr<HistoryFileStore> days = app().loading.history_store();
        ASSERT_NE(days, nullptr);
        std::set<std::pair<QString, QString>> seeded;
        for (const auto& [symbol, tf] : pairs)
            for (const QString& each : {tf, QString("M1")})
                if (DAY_FILE_TIMEFRAMES.contains(each))
                    seeded.insert({symbol, each});
        const BrokerSeconds today = standin::period_start(clock.now() + offset(), SECONDS_PER_DAY);
        const int island = pick(10, 13);
        for (const auto& [symbol, tf] : seeded) {
            for (int back = 1; back <= island; ++back) {
                if (back > 7 && back != island)
                    continue;
                if (back <= 7 && !chance(0.55))
                    continue;
                const BrokerSeconds day = today - back * SECONDS_PER_DAY;
                const Bars bars =
                    server_bars(symbol, tf, day - offset(), day + SECONDS_PER_DAY - offset());
                if (!bars.empty())
                    (void)days->write_complete_day({full_symbol(symbol), tf}, day, bars);
            }
        }
    }

    // Every day file that loads, for the days looked at.
    std::set<std::tuple<QString, QString, EpochSeconds>> complete_days() {
        std::set<std::tuple<QString, QString, EpochSeconds>> found;
        const std::shared_ptr<HistoryFileStore> days = app().loading.history_store();
        const BrokerSeconds today = standin::period_start(clock.now() + offset(), SECONDS_PER_DAY);
        for (const QString& symbol : SYMBOLS)
            for (const QString& tf : DAY_FILE_TIMEFRAMES)
                for (int back = 0; back <= DAYS_LOOKED_AT; ++back) {
                    const BrokerSeconds day = today - back * SECONDS_PER_DAY;
                    const auto bars = days->load_day_if_complete({full_symbol(symbol), tf}, day);
                    if (bars && !bars->empty())
                        found.insert({symbol, tf, day});
                }
        return found;
    }

    // Each day file is one of the server's complete days, and none that was whole is gone.
    void expect_day_files_sound() {
        const auto now_complete = complete_days();
        for (const auto& day : complete_days_before)
            EXPECT_TRUE(now_complete.contains(day))
                << "lost " << std::get<0>(day).toStdString() << " "
                << std::get<1>(day).toStdString() << " " << std::get<2>(day);
        const std::shared_ptr<HistoryFileStore> days = app().loading.history_store();
        for (const auto& [symbol, tf, day] : now_complete) {
            const Bars stored = days->load_day_if_complete({full_symbol(symbol), tf}, day).value();
            const Bars served =
                server_bars(symbol, tf, day - offset(), day + SECONDS_PER_DAY - offset());
            const std::string name = symbol.toStdString() + " " + tf.toStdString() + " day " +
                                     std::to_string(day) + ", broker time " +
                                     std::to_string(clock.now() + offset());
            ASSERT_EQ(stored.size(), served.size()) << name;
            for (std::size_t i = 0; i < stored.size(); ++i) {
                ASSERT_EQ(stored[i].time, served[i].time) << name;
                EXPECT_NEAR(stored[i].close, served[i].close, 1e-9) << name;
                EXPECT_NEAR(stored[i].high, served[i].high, 1e-9) << name;
            }
        }
    }

    // The faults of the check: lasting ones on a pair, and a few cut answers and dropped
    // connections anywhere.
    void script_faults() {
        faults.clear();
        for (const QString& symbol : SYMBOLS) {
            const int kind = pick(0, 9);
            if (kind == 0)
                faults.push_back(
                    {symbol, standin::fault::status(503), standin::FaultScript::UNTIL_CLEARED});
            else if (kind == 1)
                faults.push_back(
                    {symbol, standin::fault::Stall{}, standin::FaultScript::UNTIL_CLEARED});
            else if (kind <= 4)
                faults.push_back({symbol, standin::fault::CutBody{}, pick(1, 3)});
            else if (kind <= 7)
                faults.push_back({symbol, standin::fault::Drop{}, pick(1, 3)});
        }
        for (const Fault& f : faults)
            server.faults().add_for_parameter("/api/proxy/history", "symbol", f.symbol, f.fault,
                                              f.times);
    }

    // A start on one chart's own bars, as a click gives it: a weekend bar where the chart has one.
    std::pair<int, EpochSeconds> pick_start() {
        const int slot = pick(0, panels() - 1);
        const CandleSpan bars = view(slot).all_candles();
        if (bars.empty()) {
            ADD_FAILURE() << "chart " << slot << " has no bars to start from";
            return {slot, weekday_start()};
        }
        std::vector<EpochSeconds> times;
        std::vector<EpochSeconds> weekend;
        for (const Candle& bar : bars) {
            if (bar.time < clock.now() - 6 * SECONDS_PER_DAY || bar.time > clock.now() - 600)
                continue;
            times.push_back(bar.time);
            // The epoch began on a Thursday: 2 is Saturday and 3 Sunday.
            const auto weekday = ((bar.time + offset()) / SECONDS_PER_DAY) % 7;
            if (weekday == 2 || weekday == 3)
                weekend.push_back(bar.time);
        }
        if (!weekend.empty() && chance(0.5))
            return {slot, weekend[pick(0, static_cast<int>(weekend.size()) - 1)]};
        if (times.empty())
            return {slot, bars[bars.size() / 2].time};
        return {slot, times[pick(0, static_cast<int>(times.size()) - 1)]};
    }

    // The afternoon of the weekday before, when all three markets trade.
    EpochSeconds weekday_start() {
        return (clock.now() - SECONDS_PER_DAY) / SECONDS_PER_HOUR * SECONDS_PER_HOUR -
               pick(1, 6) * SECONDS_PER_HOUR;
    }

    // Answers the failure dialog, with the earliest start while allowed, and keeps its text.
    void close_failure_dialogs() {
        auto* watcher = new QTimer(&window());
        QObject::connect(watcher, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != "replayFailureDialog")
                return;
            if (auto* body = modal->findChild<QLabel*>("replayFailureBody"))
                failure_texts.append(body->text());
            const QString answer =
                earliest_answers > 0 ? "Start from earliest available point" : "Close";
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text() == answer) {
                    earliest_answers -= answer == "Close" ? 0 : 1;
                    button->click();
                    return;
                }
            for (QPushButton* button : modal->findChildren<QPushButton*>())
                if (button->text() == "Close")
                    button->click();
        });
        watcher->start(5);
    }

    void answer_change_question(QMessageBox::StandardButton answer) {
        auto* watcher = new QTimer(&window());
        QObject::connect(watcher, &QTimer::timeout, [this, answer, watcher] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->objectName() != "replayParticipantChangeDialog")
                return;
            ++questions;
            box->button(answer)->click();
            watcher->deleteLater();
        });
        watcher->start(5);
    }

    // The labels of the charts and of the base-timeframe companions of the longer ones.
    std::set<QString> labels_of_check() {
        std::set<QString> labels;
        std::vector<ReplayParticipant> participants;
        for (int slot = 0; slot < panels(); ++slot) {
            ReplayParticipant p;
            p.panel_idx = slot;
            p.symbol = pairs[slot].first;
            p.timeframe = pairs[slot].second;
            p.timeframe_seconds = seconds_of(p.timeframe);
            participants.push_back(p);
            labels.insert(p.label());
        }
        const BaseTimeframe base = lowest_timeframe(participants);
        for (const ReplayParticipant& p : participants)
            if (p.timeframe_seconds > base.seconds)
                labels.insert(p.symbol + " " + base.code);
        return labels;
    }

    // Whether the store holds what a chart needs to replay from the start: a bar at it and one
    // shortly after, and bars up to the horizon.
    bool store_covers(const QString& symbol, const QString& tf, EpochSeconds start,
                      EpochSeconds horizon) {
        const EpochSeconds s = seconds_of(tf);
        const EpochSeconds w = std::max<EpochSeconds>(2 * s, 60);
        const Bars bars = store->candles()
                              .get_bars_range({full_symbol(symbol), tf}, start - 3 * s,
                                              std::max(horizon, start) + 3 * s)
                              .value();
        const bool anchored =
            std::ranges::any_of(bars, [&](auto& b) { return b.time <= start + s; });
        const bool after = horizon <= start || std::ranges::any_of(bars, [&](auto& b) {
                               return b.time >= start && b.time <= start + w;
                           });
        const bool reaches = horizon <= start || (!bars.empty() && bars.back().time >= horizon - w);
        return !bars.empty() && anchored && after && reaches;
    }

    // Moves the clock by `step` at each look until `condition` holds or `bound` of the clock's
    // time has passed. The session's own time-outs run on that clock, so it bounds the wait; a
    // busy machine makes each look slower, and the wall clock only stops a session that hangs.
    template <class Condition>
    bool within_clock(Millis bound, Millis step, Condition condition) {
        const EpochSeconds end = clock.now() + bound / 1s;
        return wait_until(
                   [&] {
                       scheduler.advance(step);
                       return condition() || clock.now() > end;
                   },
                   5min) &&
               condition();
    }

    // Arms, picks the start and waits for the check: true when the session is ready. A failure
    // names every chart and companion that cannot replay, and only those.
    bool check_from(int slot, EpochSeconds start, int earliest = 0) {
        earliest_answers = earliest;
        const qsizetype failures_before = failure_texts.size();
        app().replay.start();
        EXPECT_EQ(replay().state(), ReplaySessionState::Armed);
        for (int each = 0; each < panels(); ++each)
            EXPECT_TRUE(layer(each).state().selecting) << each;
        EXPECT_TRUE(replay().select_replay_start_from_view(layer(slot), start));
        const EpochSeconds asked = clock.now();
        // A silent materialization, then the provider's fetch and its context page.
        const Millis time_outs =
            ReplayHistoryMaterializer::DEFAULT_TIMEOUT + 2 * ReplayDataProvider::DEFAULT_TIMEOUT;
        EXPECT_TRUE(within_clock(time_outs + 1s, 250ms,
                                 [&] { return replay().state() != ReplaySessionState::Checking; }));
        EXPECT_LE(clock.now() - asked, time_outs / 1s + 1);
        from_earliest = earliest_answers < earliest;
        if (replay().state() == ReplaySessionState::Ready)
            return true;
        EXPECT_EQ(replay().state(), ReplaySessionState::Stopped);
        EXPECT_EQ(failure_texts.size(), failures_before + 1 + earliest - earliest_answers);
        if (failure_texts.size() <= failures_before)
            return false;
        const QString text = failure_texts[failures_before];
        const std::set<QString> known = labels_of_check();
        std::set<QString> named;
        for (const QString& line : text.split('\n')) {
            const qsizetype colon = line.indexOf(": ");
            if (colon < 0 || line.startsWith("Selected start") || line.startsWith("Earliest"))
                continue;
            named.insert(line.left(colon));
            EXPECT_TRUE(known.contains(line.left(colon))) << line.toStdString();
        }
        EXPECT_FALSE(named.empty()) << text.toStdString();
        // Any chart that lacks its bars is among them.
        EpochSeconds horizon = start;
        for (const auto& [symbol, tf] : pairs)
            horizon = std::max(
                horizon,
                store->candles().get_last_bar_time({full_symbol(symbol), tf}).value().value_or(0));
        for (const QString& label : known) {
            const QStringList parts = label.split(' ');
            if (!named.contains(label) && !store_covers(parts[0], parts[1], start, horizon))
                ADD_FAILURE() << label.toStdString() << " lacks bars but is not named in "
                              << text.toStdString();
        }
        for (int each = 0; each < panels(); ++each) {
            EXPECT_FALSE(layer(each).state().active) << each;
            EXPECT_FALSE(layer(each).state().selecting) << each;
        }
        return false;
    }

    // After each step: every chart is at its last server bar at or before the clock, shows the
    // server's bars from the context up to there and nothing beyond, and a longer chart's bar in
    // progress is the one built by hand from the server's base bars.
    void expect_in_step(const char* what) {
        SCOPED_TRACE(what);
        const EpochSeconds now = replay().clock().current_time();
        ASSERT_GT(now, 0);
        const BaseTimeframe base = lowest_timeframe(replay().participants());
        for (int slot = 0; slot < panels(); ++slot) {
            const auto& [symbol, tf] = pairs[slot];
            SCOPED_TRACE(symbol.toStdString() + " " + tf.toStdString() + " at " +
                         std::to_string(now));
            const int seconds = seconds_of(tf);
            const Bars& served = history(symbol, tf);
            const CandleSpan shown = view(slot).canvas().candles();
            ASSERT_FALSE(shown.empty());
            const auto last_served =
                std::ranges::upper_bound(served, now, {}, &CandlePayload::time);
            ASSERT_NE(last_served, served.begin());
            const Candle& cursor = shown.back();
            EXPECT_EQ(cursor.time, std::prev(last_served)->time);
            EXPECT_LE(cursor.time, now);
            if (seconds == base.seconds && cursor.time + seconds > now)
                EXPECT_EQ(cursor.time, now) << "the base walks the base chart's own bars";

            // The bars before the cursor are the server's, each once, back to the context.
            const ReplayDatasetPtr dataset = replay().dataset(slot);
            ASSERT_TRUE(dataset);
            const EpochSeconds from = std::max(dataset->loaded_from, shown.front().time);
            auto served_at = std::ranges::lower_bound(served, from, {}, &CandlePayload::time);
            auto shown_at = std::ranges::lower_bound(shown, from, {}, &Candle::time);
            for (; shown_at != shown.end() - 1; ++shown_at, ++served_at) {
                ASSERT_NE(served_at, served.end());
                // A restart from the earliest common start keeps the first check's
                // materialization, which did not reach so far back: its context may lack a day
                // that no day file held. From the start on, nothing may be missing.
                if (from_earliest && shown_at->time < replay().start_time() &&
                    shown_at->time > served_at->time)
                    served_at =
                        std::ranges::lower_bound(served, shown_at->time, {}, &CandlePayload::time);
                ASSERT_NE(served_at, served.end());
                ASSERT_EQ(shown_at->time, served_at->time) << "from " << from;
                if (is_settled(*shown_at, tf)) {
                    EXPECT_NEAR(shown_at->close, served_at->close, 1e-9) << shown_at->time;
                    EXPECT_NEAR(shown_at->low, served_at->low, 1e-9) << shown_at->time;
                }
            }
            ASSERT_TRUE(served_at != served.end() && served_at->time == cursor.time);

            // The cursor bar so far, from the server's base bars of the pair.
            if (seconds <= base.seconds) {
                if (is_settled(cursor, tf))
                    EXPECT_NEAR(cursor.close, served_at->close, 1e-9);
                continue;
            }
            const Bars& minutes = history(symbol, base.code);
            const auto first =
                std::ranges::lower_bound(minutes, cursor.time, {}, &CandlePayload::time);
            const auto after = std::ranges::upper_bound(
                minutes, std::min(now, cursor.time + seconds - 1), {}, &CandlePayload::time);
            if (first == after || !is_settled(cursor, tf))
                continue;
            const bool on_time = first->time == cursor.time;
            const double open = on_time ? first->open : served_at->open;
            double high = open;
            double low = open;
            for (auto bar = first; bar != after; ++bar) {
                high = std::max({high, bar->high, bar->close});
                low = std::min({low, bar->low, bar->close});
            }
            EXPECT_NEAR(cursor.open, open, 1e-9);
            EXPECT_NEAR(cursor.high, high, 1e-9);
            EXPECT_NEAR(cursor.low, low, 1e-9);
            EXPECT_NEAR(cursor.close, std::prev(after)->close, 1e-9);
            // At its last base bar the bar is the server's own.
            const auto next_bar =
                std::ranges::lower_bound(minutes, cursor.time + seconds, {}, &CandlePayload::time);
            if (next_bar == after && next_bar != minutes.end() && on_time) {
                EXPECT_NEAR(cursor.high, served_at->high, 1e-9);
                EXPECT_NEAR(cursor.low, served_at->low, 1e-9);
                EXPECT_NEAR(cursor.close, served_at->close, 1e-9);
            }
        }
    }

    // Alerts, the demo engine and the panels' last prices hear the live market only.
    void expect_prices_live() {
        for (int slot = 0; slot < panels(); ++slot) {
            const QString& symbol = pairs[slot].first;
            const std::optional<LastPrice> last = panel(slot).last_price();
            if (!last)
                continue;
            // Of the market's last minutes, not of a replayed bar days back.
            const Bars live = server.market().newest_bars(symbol, "M1", 5);
            EXPECT_GE(last->time,
                      server.market().newest_bars(symbol, pairs[slot].second, 2)[0].time)
                << symbol.toStdString();
            EXPECT_GE(last->price, std::ranges::min(live, {}, &CandlePayload::low).low)
                << symbol.toStdString();
            EXPECT_LE(last->price, std::ranges::max(live, {}, &CandlePayload::high).high)
                << symbol.toStdString();
            if (const std::optional<double> heard = app().alerts.last_price(symbol))
                EXPECT_NEAR(*heard, last->price, 1e-9) << symbol.toStdString();
            if (const auto quote = app().demo_engine->quote(DEMO, symbol))
                EXPECT_NEAR(quote->bid, last->price, 1e-6) << symbol.toStdString();
        }
        // The demo position is priced by the market's last minutes too.
        const auto positions = app().demo_engine->positions(DEMO);
        ASSERT_TRUE(positions);
        ASSERT_EQ(positions->size(), 1u);
        const PositionRow& position = positions->front();
        const Bars live = server.market().newest_bars(position.symbol, "M1", 5);
        EXPECT_GE(position.price_current, std::ranges::min(live, {}, &CandlePayload::low).low);
        EXPECT_LE(position.price_current, std::ranges::max(live, {}, &CandlePayload::high).high);
    }

    // A drag across a chart, as the trader pans it.
    void pan(int slot, int pixels) {
        QWidget* surface = view(slot).canvas().plot().viewport();
        const QPoint from = surface->rect().center();
        QTest::mousePress(surface, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step) {
            QTest::mouseMove(surface, from + QPoint(pixels * step / 5, 0));
            scheduler.advance(20ms);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, from + QPoint(pixels, 0));
    }

    // The trader's moves during a replay. False once the replay has ended.
    bool run_steps(int count, bool may_change) {
        bool declined = false;
        for (int action = 0; action < count; ++action) {
            const int kind = pick(0, 9);
            if (kind <= 3) {
                for (int step = pick(1, 6); step > 0; --step) {
                    const EpochSeconds before = replay().clock().current_time();
                    const std::size_t index = replay().clock().index();
                    const bool moved = replay().step_forward_from_view();
                    EXPECT_EQ(moved, index + 1 < replay().clock().timeline().size());
                    if (moved)
                        EXPECT_GT(replay().clock().current_time(), before);
                    scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
                    expect_in_step("step forward");
                }
            } else if (kind == 4) {
                replay().step_back_from_view();
                scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
                expect_in_step("step back");
            } else if (kind <= 7) {
                const int speeds[] = {1, 3, 10};
                replay().set_speed_from_view(speeds[pick(0, 2)]);
                if (replay().state() != ReplaySessionState::Playing)
                    replay().toggle_play_from_view();
                const bool pans = kind == 7;
                for (int tick = pick(3, 15); tick > 0; --tick) {
                    const std::size_t index = replay().clock().index();
                    scheduler.advance(replay().play_interval());
                    const bool at_end = index + 1 >= replay().clock().timeline().size();
                    EXPECT_EQ(replay().clock().index(), at_end ? index : index + 1);
                    if (pans && tick % 4 == 0) {
                        pan(pick(0, panels() - 1), pick(-250, 250));
                        scheduler.advance(ChartReplayLayer::BUSY_FRAME_INTERVAL);
                    }
                    expect_in_step(pans ? "play and pan" : "play");
                }
                if (replay().state() == ReplaySessionState::Playing)
                    replay().toggle_play_from_view();
                EXPECT_EQ(replay().state(), ReplaySessionState::Paused);
            } else if (kind == 8) {
                // The market goes on meanwhile, and its bars reach the pairs but no chart.
                const EpochSeconds until = clock.now() + pick(1, 4) * SECONDS_PER_MINUTE;
                EXPECT_TRUE(within_clock(5min, 1000ms, [&] { return clock.now() >= until; }));
                expect_in_step("the market moves on");
                expect_prices_live();
            } else if (may_change && !declined) {
                declined = true;
                const int slot = pick(0, panels() - 1);
                const QString other = SYMBOLS[(SYMBOLS.indexOf(pairs[slot].first) + 1) % 3];
                answer_change_question(QMessageBox::No);
                const int asked = questions;
                panel(slot).pick(other, pairs[slot].second);
                EXPECT_EQ(questions, asked + 1);
                EXPECT_EQ(panel(slot).symbol(), pairs[slot].first);
                EXPECT_TRUE(is_running(replay().state()));
                scheduler.advance(ChartReplayLayer::IDLE_FRAME_INTERVAL);
                expect_in_step("declined change");
            }
        }
        return is_running(replay().state());
    }

    // Close, or a change of chart agreed to: each chart shows its live series whole again.
    void end_replay(bool by_change) {
        if (by_change) {
            const int slot = pick(0, panels() - 1);
            const QString other = SYMBOLS[(SYMBOLS.indexOf(pairs[slot].first) + 1) % 3];
            answer_change_question(QMessageBox::Yes);
            const int asked = questions;
            panel(slot).pick(other, pairs[slot].second);
            EXPECT_EQ(questions, asked + 1);
            pairs[slot].first = other;
        } else {
            replay().request_stop_from_view();
        }
        EXPECT_EQ(replay().state(), ReplaySessionState::Stopped);
        for (int slot = 0; slot < panels(); ++slot) {
            EXPECT_FALSE(layer(slot).state().active) << slot;
            EXPECT_FALSE(view(slot).canvas().series().is_cut()) << slot;
        }
        known_history.clear();
        // The charts load their live bars again from the stand-in, in real time: a busy machine
        // under the sanitizers once took over the usual 20 s for four of them.
        ASSERT_TRUE(wait_until(
            [&] {
                scheduler.advance(50ms);
                for (int slot = 0; slot < panels(); ++slot)
                    if (!live_and_whole(slot, false))
                        return false;
                return true;
            },
            2min));
        for (int slot = 0; slot < panels(); ++slot)
            EXPECT_TRUE(live_and_whole(slot, true)) << slot;
        expect_prices_live();
    }

    // The chart's bars are the server's, without a hole, up to the bar in progress.
    bool live_and_whole(int slot, bool report) {
        const auto& [symbol, tf] = pairs[slot];
        const CandleSpan shown = view(slot).all_candles();
        if (shown.empty() || view(slot).canvas().holds().older_history ||
            view(slot).canvas().context().symbol != symbol)
            return false;
        const int seconds = seconds_of(tf);
        if (shown.back().time + 2 * seconds < clock.now())
            return report ? (ADD_FAILURE() << symbol.toStdString() << " " << tf.toStdString()
                                           << " ends at " << shown.back().time,
                             false)
                          : false;
        const Bars served = server_bars(symbol, tf, shown.front().time, clock.now() + 1);
        auto served_at = served.begin();
        for (const Candle& bar : shown) {
            if (bar.time + 2 * seconds >= clock.now())
                break;
            if (served_at == served.end() || served_at->time != bar.time ||
                std::abs(served_at->close - bar.close) > 1e-9) {
                if (report)
                    ADD_FAILURE() << symbol.toStdString() << " " << tf.toStdString()
                                  << " differs at " << bar.time << ", the server has "
                                  << (served_at == served.end() ? 0 : served_at->time);
                return false;
            }
            ++served_at;
        }
        return true;
    }

    std::mt19937 rng;
    std::vector<std::pair<QString, QString>> pairs;
    std::map<std::pair<QString, QString>, Bars> known_history;
    EpochSeconds history_read_at = 0;
    std::set<std::tuple<QString, QString, EpochSeconds>> complete_days_before;
    std::vector<Fault> faults;
    QStringList failure_texts;
    int earliest_answers = 0;
    bool from_earliest = false;
    int questions = 0;
    const AllowedQtWarning no_raise{"does not support raise"};
    const AllowedQtWarning no_size_hints{"does not support propagateSizeHints"};
};

TEST_P(ShellReplaySession, EveryChartReplaysTheServersBarsAndTheLiveChartsComeBackWhole) {
    // A demo position, which only live bars may price.
    ASSERT_TRUE(eventually(
        [&] {
            return app()
                .demo_engine->order_create(DEMO, {pairs[0].first, OrderKind::Buy, 0.1})
                .has_value();
        },
        200ms));
    close_failure_dialogs();
    script_faults();
    auto [slot, start] = pick_start();
    SCOPED_TRACE("seed " + std::to_string(GetParam()) + ", " + std::to_string(panels()) +
                 " charts, start " + std::to_string(start) + " on chart " + std::to_string(slot));
    if (!check_from(slot, start)) {
        // A second arm, with the server well again. A market shut at the start still fails the
        // check; the earliest common start is then taken, and else a start on a weekday.
        server.faults().clear();
        if (!check_from(slot, start, 1)) {
            start = weekday_start();
            ASSERT_TRUE(check_from(slot, start)) << failure_texts.join("|").toStdString();
        }
    }
    server.faults().clear();
    history_read_at = clock.now();
    expect_in_step("ready");
    const bool by_change = chance(0.5);
    if (run_steps(pick(8, 16), true))
        ASSERT_NO_FATAL_FAILURE(end_replay(by_change));
    else
        ADD_FAILURE() << "the replay ended by itself";

    // A second session from another start, then Close.
    std::tie(slot, start) = pick_start();
    SCOPED_TRACE("second start " + std::to_string(start) + " on chart " + std::to_string(slot));
    if (!check_from(slot, start, 1)) {
        start = weekday_start();
        ASSERT_TRUE(check_from(slot, start)) << failure_texts.join("|").toStdString();
    }
    history_read_at = clock.now();
    expect_in_step("ready again");
    if (run_steps(pick(4, 8), false))
        ASSERT_NO_FATAL_FAILURE(end_replay(false));
    expect_day_files_sound();
}

// Seed 19 meets a page that holds the day in progress, seed 22 a restart from the earliest common
// start, and seed 36 hours of bars missing between a check's edges.
INSTANTIATE_TEST_SUITE_P(Seeds, ShellReplaySession, testing::Values(1, 2, 3, 4, 5, 6, 19, 22, 36));

} // namespace
} // namespace morvane::test
