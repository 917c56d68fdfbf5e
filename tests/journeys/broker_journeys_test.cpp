// A broker account on the stand-in's gateway, with the release gates open, through the window.
#include "app/panel/ui/trade_panel.h"
#include "chart/drawing_controls/widget_helpers.h"
#include "journeys/journey_fixture.h"
#include "trading/desktop_api/gateway_fixture.h"
#include "trading/desktop_api/standin_broker_account.h"

#include <QTreeWidget>

namespace morvane::test {
namespace {

class BrokerJourney : public Journey {
protected:
    void SetUp() override {
        Journey::SetUp();
        gateway_server =
            std::make_unique<standin::Server>(server.token(), leaf_tls(test_authority("ours")));
        gateway = std::make_unique<standin::GatewayService>(*gateway_server, server.desk());
        ASSERT_TRUE(succeeded(gateway_server->listen()));
        ASSERT_TRUE(succeeded(store->linked_accounts().upsert_broker_account_cache(
            standin_broker_account(*gateway_server))));
    }

    void start_with_gates_open() {
        workstation.reset();
        workstation.emplace(
            Environment{.clock = clock,
                        .scheduler = scheduler,
                        .store = store.shared(),
                        .site = Site(server.base_url()),
                        .gates = ReleaseGates{},
                        .gateway = {.public_host = "127.0.0.1",
                                    .public_tls_port = gateway_server->port(),
                                    .internal_hosts = {},
                                    .ca_cert_path = test_authority("ours") + "/ca.pem"}});
        window().show();
        window().resize(1600, 900);
        activate_window();
    }

    std::unique_ptr<standin::Server> gateway_server;
    std::unique_ptr<standin::GatewayService> gateway;
};

TEST_F(BrokerJourney, ABrokerAccountConnectsAndBuysThroughTheGateway) {
    start_with_gates_open();
    ASSERT_TRUE(all_go_live());
    auto& tree = child<QTreeWidget>(open_dock(EdgeDock::Accounts), "tradeAccountsDockTree");
    const QList<QTreeWidgetItem*> rows =
        tree.findItems(standin::TradeDesk::ACCOUNT_NUMBER, Qt::MatchContains | Qt::MatchRecursive);
    ASSERT_THAT(rows, testing::SizeIs(1));
    click_at(*tree.viewport(), tree.visualItemRect(rows.front()).center());
    EXPECT_TRUE(in_time([&] { return window().windowTitle().contains("Connected"); }))
        << window().windowTitle().toStdString();
    EXPECT_TRUE(app().trade_account.selection().is_broker());
    activate_window();

    // A market buy from the trade panel is carried out at the gateway and comes back in the book.
    auto& trade_panel = child<TradePanel>(panel(0));
    click(button_in(trade_panel, "Buy"));
    ASSERT_TRUE(in_time([&] { return server.desk().position_rows().size() == 1; }, 50ms))
        << window().windowTitle().toStdString();
    EXPECT_TRUE(in_time([&] { return app().live_book.positions().size() == 1; }, 50ms));
    EXPECT_THAT(gateway->fingerprint_executions(),
                testing::ElementsAre(testing::Pair(testing::_, 1)));
    window().close();
}

} // namespace
} // namespace morvane::test
