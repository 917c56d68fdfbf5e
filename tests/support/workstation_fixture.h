// The whole program on a stand-in server and a clock that the test moves. A test that includes this
// links `shell_ui` and `standin`.
#pragma once

#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/services.h"
#include "data/auth/credentials.h"
#include "standin/standin.h"
#include "support/fake_time.h"
#include "support/sandbox.h"
#include "support/temporary_store.h"
#include "support/testing.h"

#include <algorithm>

namespace morvane {

class WorkstationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(succeeded(server.start()));
        ASSERT_TRUE(succeeded(save_credentials(store->state(), {.token = server.token()})));
    }

    // Starts the program, or starts it again on the same home and store. `ReleaseGates{}` opens
    // every gate.
    void launch(ReleaseGates gates = RELEASE_GATES) {
        workstation.reset();
        workstation.emplace(Environment{.clock = clock,
                                        .scheduler = scheduler,
                                        .store = store.shared(),
                                        .site = Site(server.base_url()),
                                        .gates = gates});
        window().show();
    }

    // The stand-in's relay as remote account 4 of the account cache, as the site lists it.
    void remember_relay_account() {
        ASSERT_TRUE(succeeded(store->linked_accounts().replace_remote_accounts_cache(
            {Json{{"id", 4},
                  {"display_name", "Relay"},
                  {"proxy_host", "127.0.0.1"},
                  {"proxy_port", server.relay().tcp_port()},
                  {"login", "4004"},
                  {"server_name", "Relay-Server"},
                  {"connection_token", server.token()}}})));
        store->linked_accounts().wait_for_queued();
    }

    std::int64_t add_plan(const QString& layout_code, const std::vector<PlanChart>& charts = {}) {
        const auto id = store->plans().create_plan(layout_code, layout_code).value();
        for (int slot = 0; const PlanChart& chart : charts)
            store->plans().set_plan_chart(id, slot++, chart.symbol, chart.tf).value();
        return id;
    }

    // Closes the window, and lets the shutdown that this starts run to its end.
    [[nodiscard]] bool close_window() {
        window().close();
        return wait_until([&] { return !app().shutdown.is_running(); });
    }

    Services& app() { return workstation->services(); }
    MainWindow& window() { return workstation->window(); }
    ChartPanel& panel(int slot) { return *app().panels.all().at(slot); }

    // Runs the event loop, and moves the clock by `step` at each look at the condition, for up
    // to `limit` of the machine's time.
    template <class Condition>
    [[nodiscard]] bool eventually(Condition condition, Millis step = 10ms, Millis limit = 20s) {
        return wait_until(
            [&] {
                scheduler.advance(step);
                return condition();
            },
            limit);
    }

    static bool is_live(ChartPanel* panel) {
        const LoadableView* view = panel->loadable_view();
        return view && view->candle_count() > 0 && panel->accepts_live_feed_packets();
    }
    [[nodiscard]] bool charts_go_live(Millis step = 10ms) {
        // A workspace being built has no panels open yet.
        return eventually(
            [&] {
                return !app().panels.all().empty() &&
                       std::ranges::all_of(app().panels.all(), is_live);
            },
            step);
    }

    QTemporaryDir home;
    ScopedEnvironment home_variable{"HOME", home.path().toUtf8()};
    FakeClock clock;
    FakeScheduler scheduler{clock};
    TemporaryStore store{clock};
    standin::StandIn server{{}, &clock};
    std::optional<Workstation> workstation;
};

} // namespace morvane
