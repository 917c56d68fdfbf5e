// The trade accounts manager opened from its entry in the Accounts dock, over eight live charts in
// the whole window at 1920 x 1080, with the remote and broker accounts admitted and the accounts a
// trader keeps: a few demo accounts, remote accounts that the site provisioned and a broker
// account. The window answers input only between turns of its event loop, so the target is that no
// turn of an opening lasts over 50 ms (`open_longest_ms`); the first opening in the process
// (`first_open_ms`) meets the fonts and styles for the first time.
#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/docks/edge_docks.h"
#include "base/core/json.h"
#include "live_window.h"
#include "standin/standin.h"
#include "trading/accounts/ui/accounts_dock_view.h"
#include "trading/accounts/ui/trade_accounts_dialog.h"
#include "trading/desktop_api/standin_broker_account.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace morvane {
namespace {

const QStringList CHARTS{"XAUUSD M1", "EURUSD M5", "GBPUSD M15", "USDJPY H1",
                         "AUDUSD H4", "DJIUSD D1", "BTCUSD M1",  "ETHUSD M30"};
// The dock's entries that open the manager, by the benchmark's argument.
const QStringList ENTRIES{"Manage demo accounts...", "Manage remote accounts...",
                          "Manage broker accounts..."};

struct EightChartsAndAccounts {
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn server{{}, &clock};
    std::optional<Workstation> workstation;

    Services& app() { return workstation->services(); }

    // An empty string when all went well.
    QString open() {
        if (!server.start())
            return "the stand-in did not start";
        const auto plan = store->plans().create_plan("Eight", "GRID4X2").value();
        for (int slot = 0; const QString& chart : CHARTS)
            std::ignore = store->plans().set_plan_chart(plan, slot++, chart.section(' ', 0, 0),
                                                        chart.section(' ', 1));
        std::vector<Json> demo;
        for (const char* number : {"1001", "1002", "1003", "1004"})
            demo.push_back(Json{{"account_no", number}, {"initial_margin", 10000}});
        if (!store->demo_accounts().replace_demo_accounts_cache(demo))
            return "the demo accounts were not stored";
        std::vector<Json> remote;
        for (int id = 1; id <= 3; ++id)
            remote.push_back(Json{{"id", id},
                                  {"display_name", QString("Remote %1").arg(id)},
                                  {"login", QString::number(5000 + id)},
                                  {"server", "Remote-Live"}});
        if (!store->linked_accounts().replace_remote_accounts_cache(remote))
            return "the remote accounts were not stored";
        store->linked_accounts().wait_for_queued();
        if (!store->linked_accounts().upsert_broker_account_cache(
                standin_broker_account(server.base_url())))
            return "the broker account was not stored";
        if (!save_credentials(store->state(), {.token = server.token()}))
            return "the sign-in was not saved";
        workstation.emplace(Environment{.clock = clock,
                                        .scheduler = scheduler,
                                        .store = store.shared(),
                                        .site = Site(server.base_url()),
                                        .gates = ReleaseGates{}});
        workstation->window().resize(1920, 1080);
        workstation->window().show();
        if (!test::run_until(scheduler, [&] {
                return test::charts_live(app().panels, static_cast<int>(CHARTS.size()));
            }))
            return "the charts did not go live";
        app().trade_account.select_demo("1001");
        turns(20, [&] { app().window.docks().show_dock(EdgeDock::Accounts); });
        if (!dock())
            return "the Accounts dock did not open";
        return {};
    }

    AccountsDockView* dock() { return workstation->window().findChild<AccountsDockView*>(); }
    TradeAccountsDialog* manager() {
        return workstation->window().findChild<TradeAccountsDialog*>();
    }

    // Picks the dock's entry that reads `text`, as a click on it does.
    bool pick(const QString& text) {
        for (QTreeWidgetItem* item : dock()->leaf_items()) {
            if (item->text(0) == text) {
                dock()->tree().setCurrentItem(item);
                return true;
            }
        }
        return false;
    }

    // Runs the window's event loop, `first` in its first turn, for at least `count` turns and
    // 150 ms, the clock moving 10 ms at each; answers the longest turn, and puts each turn's length
    // in `each` when given. A timer of no interval fires once a turn: from one firing to the next
    // is a turn.
    template <class First>
    double turns(int count, First first, std::vector<double>* each = nullptr) {
        QEventLoop loop;
        QTimer beat;
        beat.setInterval(0);
        QElapsedTimer since_beat;
        QElapsedTimer running;
        double longest = 0;
        int done = -1;
        QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
            const double turn = since_beat.nsecsElapsed() / 1e6;
            longest = std::max(longest, turn);
            if (each && done >= 0)
                each->push_back(turn);
            since_beat.start();
            if (++done == 0)
                first();
            else if (done >= count && running.elapsed() >= 150)
                loop.exit();
            else
                scheduler.advance_a_turn(10ms);
        });
        running.start();
        since_beat.start();
        beat.start();
        loop.exec();
        return longest;
    }
};

// Each iteration picks the dock's entry for a section (0: demo, 1: remote, 2: broker), as a click
// does, lets the manager open and be painted, and closes it again, each followed by the turns of
// 150 ms at least; the time is that of the openings' turns, most of it the wait.
// `first_open_ms` is the longest turn of the first opening in the process, `open_longest_ms` that
// of the later ones, and `close_longest_ms` that of the closings. Of the later openings,
// `pick_turn_ms` is the longest turn of the pick and `next_turn_ms` the longest of the turn after.
void accounts_manager_open(benchmark::State& state) {
    static EightChartsAndAccounts* window = [] {
        auto* made = new EightChartsAndAccounts;
        if (const QString failed = made->open(); !failed.isEmpty()) {
            qWarning("%s", qPrintable(failed));
            return static_cast<EightChartsAndAccounts*>(nullptr);
        }
        return made;
    }();
    static bool first = true;
    if (!window) {
        state.SkipWithError("the window did not open");
        return;
    }
    const QString entry = ENTRIES[static_cast<int>(state.range(0))];
    double first_open = 0;
    double open_longest = 0;
    double close_longest = 0;
    double pick_longest = 0;
    double next_longest = 0;
    for (auto _ : state) {
        std::vector<double> each;
        const double longest = window->turns(
            20,
            [&] {
                if (!window->pick(entry))
                    state.SkipWithError("the dock has no such entry");
            },
            &each);
        if (std::exchange(first, false)) {
            first_open = longest;
        } else {
            open_longest = std::max(open_longest, longest);
            if (each.size() >= 2) {
                pick_longest = std::max(pick_longest, each[0]);
                next_longest = std::max(next_longest, each[1]);
            }
        }
        state.PauseTiming();
        TradeAccountsDialog* manager = window->manager();
        if (!manager || !manager->isVisible()) {
            state.SkipWithError("the manager did not open");
            return;
        }
        close_longest = std::max(close_longest, window->turns(10, [&] { manager->reject(); }));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window->manager()) {
            state.SkipWithError("the manager was not closed");
            return;
        }
        state.ResumeTiming();
    }
    if (first_open > 0)
        state.counters["first_open_ms"] = first_open;
    state.counters["open_longest_ms"] = open_longest;
    state.counters["close_longest_ms"] = close_longest;
    state.counters["pick_turn_ms"] = pick_longest;
    state.counters["next_turn_ms"] = next_longest;
}
BENCHMARK(accounts_manager_open)
    ->ArgName("section")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

} // namespace
} // namespace morvane
