/*
 * Fills the menu bar with the window's command actions and returns the menus that are extended
 * later. The menus show the actions themselves, so a text or state changed on an action afterwards
 * appears in its menu entry. The release gates depend on this: they are applied last and only
 * rename actions. The trade accounts menu is built along with the rest but is not added to the
 * bar.
 */
#include "app/shell/ui/menus.h"

#include "app/shell/ui/command_button.h"
#include "app/shell/ui/window_commands.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QWidgetAction>

namespace morvane {
namespace {

// Entries appear in the order of the list. QWidget::addAction takes no ownership, so the actions
// do not belong to the menu.
void add_commands(QMenu& menu, WindowCommands& commands, std::initializer_list<Command> entries) {
    for (const Command command : entries)
        menu.addAction(commands.action(command));
}

// A button, because a plain menu entry cannot have a colour of its own.
void add_red_entry(QMenu& menu, QAction& action) {
    auto* button = new QPushButton(action.text());
    button->setFlat(true);
    button->setStyleSheet("QPushButton { border: 0; padding: 5px 10px; text-align: left; }"
                          "QPushButton:enabled { color: red; }");
    // A click on a widget inside a menu does not close the menu as a plain entry would, so it is
    // closed by hand.
    QObject::connect(button, &QPushButton::clicked, &menu, &QMenu::close);

    // The entry takes ownership of the button, and the menu is the entry's parent, so both are
    // deleted with the menu.
    auto* entry = new QWidgetAction(&menu);
    entry->setDefaultWidget(button);
    menu.addAction(entry);
    // Last, because the entry hands its own enabled state to the button.
    follow_action(*button, action);
}

// The disabled gate wins when both gates are set, and it alone renames the broker entry too. Only
// the texts change here; the actions are not switched off.
void mark_unreleased_accounts(WindowCommands& commands, ReleaseGates gates) {
    QAction* remote = commands.action(Command::RemoteAccounts);
    if (gates.remote_broker_disabled) {
        remote->setText("Morvane Remote Account (Temporarily Disabled)");
        commands.action(Command::BrokerAccounts)->setText("Broker Account (Temporarily Disabled)");
    } else if (gates.remote_under_development) {
        remote->setText("Morvane – Remote Account (Under Development)");
    }
}

void add_trade_accounts_menu(Menus& menus, QMenuBar& bar, WindowCommands& commands) {
    menus.trade_accounts = new QMenu("Trade Accounts", &bar);
    // An action group is exclusive by default: checking one account in it unchecks the one checked
    // before. The data-only entry is its first member, while the three account commands below stay
    // outside it.
    menus.trade_accounts_group = new QActionGroup(menus.trade_accounts);

    QAction* data_only = commands.action(Command::DataOnlyAccount);
    data_only->setCheckable(true);
    menus.trade_accounts_group->addAction(data_only);
    menus.trade_accounts->addAction(data_only);
    menus.trade_accounts->addSeparator();
    add_commands(*menus.trade_accounts, commands,
                 {Command::DemoAccounts, Command::RemoteAccounts, Command::BrokerAccounts});
    menus.trade_accounts->addSeparator();
}

} // namespace

Menus build_menus(QMenuBar& bar, WindowCommands& commands, ReleaseGates gates) {
    Menus menus;
    add_commands(*bar.addMenu("File"), commands, {Command::Exit});
    add_commands(*bar.addMenu("Storage"), commands, {Command::ResetCache});

    menus.help = bar.addMenu("Help");
    add_red_entry(*menus.help, *commands.action(Command::BugReport));
    add_commands(*menus.help, commands,
                 {Command::TradeToolsReport, Command::Update, Command::About});

    add_commands(*bar.addMenu("Setting"), commands,
                 {Command::GeneralSettings, Command::Authentication, Command::ChartPanelSettings,
                  Command::SessionsSettings, Command::RealServerSettings});

    add_trade_accounts_menu(menus, bar, commands);
    mark_unreleased_accounts(commands, gates);
    return menus;
}

} // namespace morvane
