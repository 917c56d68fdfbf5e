// The trade accounts manager as the window opens it: built in the turn that asks for it, shown in
// the next.
#include "app/shell/ui/main_window.h"
#include "support/workstation_fixture.h"
#include "trading/accounts/ui/trade_accounts_dialog.h"

#include <QApplication>
#include <QTabWidget>

namespace morvane {
namespace {

class ManagerOpening : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        launch(ReleaseGates{});
    }

    void ask(Command command) { window().commands().action(command)->trigger(); }
    QList<TradeAccountsDialog*> managers() {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window().findChildren<TradeAccountsDialog*>();
    }
    static int shown_tab(const TradeAccountsDialog& manager) {
        return manager.findChild<QTabWidget*>()->currentIndex();
    }
};

// The turn that asks builds the manager and leaves it hidden; the next shows it, window-modal,
// on the section first asked for, however often it was asked for meanwhile. Once it is closed the
// next request opens a manager again.
TEST_F(ManagerOpening, ShowsInTheNextTurnAndOnlyOnce) {
    ask(Command::DemoAccounts);
    ASSERT_EQ(managers().size(), 1);
    TradeAccountsDialog* coming = managers().front();
    EXPECT_FALSE(coming->isVisible());
    ask(Command::BrokerAccounts);
    ask(Command::DemoAccounts);
    EXPECT_EQ(managers().size(), 1);

    ASSERT_TRUE(wait_until([&] { return coming->isVisible(); }));
    EXPECT_EQ(managers(), QList{coming});
    EXPECT_EQ(QApplication::activeModalWidget(), coming);
    EXPECT_EQ(coming->windowModality(), Qt::WindowModal);
    EXPECT_EQ(shown_tab(*coming), 0);

    coming->reject();
    ask(Command::BrokerAccounts);
    ASSERT_TRUE(wait_until([&] {
        const auto open = managers();
        return open.size() == 1 && open.front()->isVisible();
    }));
    EXPECT_EQ(shown_tab(*managers().front()), 2);
}

// A window closed before the manager's turn comes shows no manager and keeps none.
TEST_F(ManagerOpening, AWindowClosedMeanwhileKeepsNone) {
    ask(Command::RemoteAccounts);
    ASSERT_EQ(managers().size(), 1);
    ASSERT_TRUE(close_window());
    EXPECT_TRUE(managers().isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace morvane
