// The manager's remote and broker tabs, with the release switch off.
#include "accounts_fixture.h"
#include "trading/accounts/broker_gateway_tester.h"
#include "trading/accounts/ui/trade_accounts_dialog.h"
#include "trading/desktop_api/gateway_urls.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>

namespace morvane {
namespace {

struct FakeTester : BrokerGatewayTester {
    Result<GatewaySessionFacts> open_session(const GatewayOpenRequest&,
                                             const std::stop_token&) override {
        return GatewaySessionFacts{.session_id = "s1"};
    }
    GatewayTestResult test_sockets(const GatewayOpenRequest& request,
                                   const std::stop_token&) override {
        // Kept so that a test can check what the tab asked for. Read it only once the tab has
        // reported its result.
        asked = request;
        // The manager server named here should end up as server_name in the saved broker row.
        return {.ok = true, .facts = {.session_id = "s1", .manager_server = "Manager-1"}};
    }
    GatewayOpenRequest asked;
};

class LinkedTabsTest : public AccountsTest {
protected:
    // The server must be up before open() asks for its address. A constructor cannot use
    // ASSERT_TRUE, which returns from the function, so a failed start is recorded with EXPECT_TRUE
    // and the test body still runs.
    LinkedTabsTest() : AccountsTest(ReleaseGates{}) { EXPECT_TRUE(succeeded(server.start())); }
    std::unique_ptr<TradeAccountsDialog> open(const QString& section,
                                              std::shared_ptr<BrokerGatewayTester> tester = {},
                                              QString site_base = {}, bool disabled = false) {
        // Tests for null, not for empty: a caller that leaves the base out gets the server's
        // address, while an empty but non-null base is passed on as it is.
        if (site_base.isNull())
            site_base = server.base_url();
        // The callbacks capture the fixture, so a dialog must not outlive it; the tests keep
        // theirs as locals. The same site base goes to the dialog and to its linked tabs.
        auto dialog = std::make_unique<TradeAccountsDialog>(
            TradeAccountsDialogParts{
                .demo_accounts = store->demo_accounts(),
                .workers = workers,
                .clock = clock,
                .site_base = site_base,
                .desktop_token = [this] { return server.token(); },
                .linked = LinkedAccountTabParts{.linked_accounts = store->linked_accounts(),
                                                .workers = workers,
                                                .clock = clock,
                                                .gateway_urls = urls,
                                                .site_base = site_base,
                                                .desktop_token = [this] { return server.token(); },
                                                .client_instance_id = "win-1",
                                                .probe_password = "__relay_connection__",
                                                .gateway_tester = std::move(tester),
                                                .open_url =
                                                    [this](const QString& url) {
                                                        opened << url;
                                                        // Tells the tab that the link was opened.
                                                        return true;
                                                    }}},
            nullptr, section, disabled);
        return dialog;
    }

    standin::StandIn server{{}, &clock};
    GatewayUrls urls{packaged_gateway_deployment()};
    QStringList opened;
};

// Each section opens on its own tab, the tabs in their order, and only that page is shown; the
// release switch opens the demo tab.
TEST_F(LinkedTabsTest, EachSectionOpensOnItsTabWithTheTabsInTheirOrder) {
    // The index expected for each section: "tarnix" lands on 2 just as "broker" does, and with the
    // switch set both "broker" and "remote" fall back to 0.
    const struct {
        const char* section;
        bool disabled;
        int current;
    } cases[] = {{"demo", false, 0},   {"remote", false, 1}, {"broker", false, 2},
                 {"tarnix", false, 2}, {"broker", true, 0},  {"remote", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1, switch %2").arg(c.section).arg(c.disabled).toStdString());
        auto dialog = open(c.section, {}, {}, c.disabled);
        auto* tabs = dialog->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        ASSERT_EQ(tabs->count(), 3);
        EXPECT_EQ(
            (QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}),
            (QStringList{"Morvane – Demo Account", "Morvane – Remote Account", "Broker Account"}));
        // The demo list sits somewhere inside its page, so ancestry is checked; the other two
        // pages are the tab objects themselves.
        EXPECT_TRUE(tabs->widget(0)->isAncestorOf(&dialog->demo_list()));
        EXPECT_EQ(tabs->widget(1), dialog->remote_tab());
        EXPECT_EQ(tabs->widget(2), dialog->broker_tab());
        EXPECT_EQ(tabs->currentIndex(), c.current);
        EXPECT_EQ(tabs->isTabEnabled(1), !c.disabled);
        EXPECT_EQ(tabs->isTabEnabled(2), !c.disabled);
        // isVisible() is false for every page until the window itself is shown.
        dialog->show();
        for (int tab = 0; tab < 3; ++tab)
            EXPECT_EQ(tabs->widget(tab)->isVisible(), tab == c.current) << tab;
    }
}

TEST_F(LinkedTabsTest, RemoteAccountsAreSyncedCheckedAndSelected) {
    auto dialog = open("remote");
    RemoteAccountsTab& tab = *dialog->remote_tab();
    // Opening on the remote section starts the sync by itself; the test never asks for one.
    ASSERT_TRUE(wait_until([&] { return tab.list().count() == 3; }));
    EXPECT_EQ(tab.status(), "Loaded 3 remote account(s) from the website.");
    // By name: the gateway's, the HTTP relay's, and the TCP relay's, whose terminal is logged out.
    EXPECT_EQ(tab.list().item(2)->foreground().color(), QColor("#FBBF24"));
    tab.list().setCurrentRow(1);
    EXPECT_EQ(tab.status(), "Website status: ACTIVE. MetaTrader binding: MetaTrader account is "
                            "connected. Use Open Remote Accounts Page to manage this account on "
                            "the website.");

    // The HTTP relay's check carries the desktop token in its headers alone.
    tab.check_status();
    // The status shown before the check already contains this phrase after "MetaTrader binding:",
    // so only startsWith tells the new status from the old one.
    ASSERT_TRUE(
        wait_until([&] { return tab.status().startsWith("MetaTrader account is connected"); }));
    // The check must also reach the stored row, not just the status line.
    const auto stored = store->linked_accounts().get_remote_account_cache(1).value().value();
    EXPECT_EQ(first_text(stored, {"mt5_binding_status"}), "connected");

    tab.open_remote_accounts_page();
    EXPECT_EQ(opened, QStringList{server.base_url() + "/dashboard/remote-accounts/"});

    QSignalSpy picked(dialog.get(), &TradeAccountsDialog::selection_requested);
    tab.select_current();
    ASSERT_EQ(picked.count(), 1);
    // The key ends in the id of the selected account, the same 1 whose cached row was read above.
    EXPECT_EQ(picked.at(0).at(0).toString(), "morvane:remote:1");
}

TEST_F(LinkedTabsTest, AFailedSyncKeepsTheCacheAndGivesItsSupportCode) {
    cache_remote_accounts({Json{{"id", 9}, {"display_name", "Kept"}}});
    // The fault has to be in place before the dialog opens, because opening on this section syncs
    // at once.
    server.faults().add("/api/desktop/remote-accounts", standin::fault::status(404));
    auto dialog = open("remote");
    RemoteAccountsTab& tab = *dialog->remote_tab();
    ASSERT_TRUE(wait_until([&] { return tab.status().startsWith("Could not sync"); }));
    // The support code ends in the HTTP status, here the 404 set above.
    EXPECT_TRUE(tab.status().endsWith("Support code: REMOTE-SYNC-404."));
    ASSERT_EQ(tab.list().count(), 1);
    EXPECT_EQ(tab.list().item(0)->text(), "Kept");
}

TEST_F(LinkedTabsTest, ASyncThatCannotBeStoredIsNotReportedAsSuccess) {
    cache_remote_accounts({Json{{"id", 9}, {"display_name", "Kept"}}});
    // From here on an insert into the cache table aborts with "disk full", so the row to be kept
    // is cached first.
    ASSERT_TRUE(succeeded(store->database().write([](Sql& sql) {
        sql.run_script("CREATE TRIGGER full BEFORE INSERT ON linked_accounts_cache BEGIN "
                       "SELECT RAISE(ABORT, 'disk full'); END;");
    })));
    auto dialog = open("demo");
    RemoteAccountsTab& tab = *dialog->remote_tab();
    // Connected before the refresh, so that no signal of a failed save can be missed.
    QSignalSpy changed(&tab, &RemoteAccountsTab::accounts_changed);
    tab.refresh_from_site();
    ASSERT_TRUE(wait_until([&] { return tab.status().startsWith("Could not save"); }));
    EXPECT_TRUE(tab.status().contains("disk full"));
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(tab.list().count(), 1);
    EXPECT_EQ(tab.list().item(0)->text(), "Kept");
}

TEST_F(LinkedTabsTest, OnlyAWebLinkFromTheSiteIsOpened) {
    // A file link in the cached row must never reach the open_url callback.
    cache_remote_accounts(
        {Json{{"id", 4}, {"display_name", "Odd link"}, {"portal_url", "file:///etc/passwd"}}});
    auto dialog = open("demo", {}, "");
    dialog->remote_tab()->load_remote_list();
    dialog->remote_tab()->open_remote_accounts_page();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LinkedTabsTest, ABrokerAccountIsSavedOnlyAfterAPassedTest) {
    // No tester is given here, so the test has to fail and nothing may be listed.
    auto without = open("broker");
    BrokerAccountsTab& tab = *without->broker_tab();
    tab.account_number().setText("5001");
    tab.test_and_add();
    ASSERT_TRUE(wait_until([&] { return tab.status().startsWith("Broker gateway test failed"); }));
    EXPECT_EQ(tab.status(), "Broker gateway test failed: broker gateway socket is not connected");
    EXPECT_EQ(tab.list().count(), 0);

    auto tester = std::make_shared<FakeTester>();
    auto dialog = open("broker", tester);
    BrokerAccountsTab& passing = *dialog->broker_tab();
    // The spaces are deliberate: the tester must be asked for "5002".
    passing.account_number().setText(" 5002 ");
    QSignalSpy picked(dialog.get(), &TradeAccountsDialog::selection_requested);
    QSignalSpy changed(dialog.get(), &TradeAccountsDialog::accounts_changed);
    passing.test_and_add();
    // The selection is awaited first; by then the account must be stored and accounts_changed sent
    // exactly once.
    ASSERT_TRUE(wait_until([&] { return picked.count() == 1; }));
    EXPECT_EQ(tester->asked.trading_account, "5002");
    // The dialog's "win-1" with ":test" added, so the test goes out under an id of its own.
    EXPECT_EQ(tester->asked.client_instance_id, "win-1:test");
    EXPECT_EQ(changed.count(), 1);
    const auto saved = store->linked_accounts().list_broker_accounts_cache().value();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(first_text(saved[0], {"server_name"}), "Manager-1");
    // The expected key is built from the saved row's id, not from the account number 5002.
    EXPECT_EQ(picked.at(0).at(0).toString(),
              make_broker_account_key(first_integer(saved[0], {"id"}).value()));
}

} // namespace
} // namespace morvane
