/*
 * Builds one QAction for each entry of a fixed table, disabled at first, and keeps it in a map
 * under its command. Binding looks the action up, enables it and connects its trigger to the
 * handler, run through guarded_call under the action's text. The actions are children of the
 * WindowCommands object and are destroyed with it.
 */
#include "app/shell/ui/window_commands.h"

#include "base/core/guarded_call.h"

#include <QAction>

namespace morvane {
namespace {

// Every Command needs an entry here: action() reads the map with at(), which throws for a command
// that got no action.
constexpr std::pair<Command, const char*> COMMAND_TEXTS[] = {
    {Command::Exit, "Exit"},
    {Command::ResetCache, "reset cache"},
    {Command::BugReport, "Bug Report"},
    {Command::TradeToolsReport, "trade-tools-report"},
    {Command::Update, "Update"},
    {Command::About, "About"},
    {Command::GeneralSettings, "General"},
    {Command::Authentication, "Authentication"},
    {Command::ChartPanelSettings, "Chart Panel"},
    {Command::SessionsSettings, "Sessions"},
    {Command::RealServerSettings, "Real Server Settings"},
    {Command::ReplyPlanManager, "backtest project"},
    {Command::Replay, "Replay"},
    {Command::SymbolList, "Symbol List"},
    {Command::MoneyManagement, "Money Management Setting"},
    {Command::PlanManager, "Display plans"},
    {Command::LiveTrades, "Live Trades"},
    {Command::TradeHistory, "Trade History"},
    {Command::DataOnlyAccount, "Only data from morVane servers"},
    {Command::DemoAccounts, "Morvane – Demo Account"},
    {Command::RemoteAccounts, "Morvane – Remote Account"},
    {Command::BrokerAccounts, "Broker Account"},
};

} // namespace

WindowCommands::WindowCommands() {
    for (const auto& [command, text] : COMMAND_TEXTS) {
        auto* action = new QAction(text, this);
        action->setEnabled(false);
        _actions[command] = action;
    }
}

void WindowCommands::bind(Command command, std::function<void()> handler) {
    QAction* bound = action(command);
    bound->setEnabled(true);
    // Each bind adds a connection, so binding a command twice runs both handlers on one trigger.
    connect(bound, &QAction::triggered, this, [bound, handler = std::move(handler)] {
        guarded_call(qPrintable(bound->text()), handler);
    });
}

} // namespace morvane
