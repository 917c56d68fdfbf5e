// Everything that the menus and the top bar can ask for, as one action each.
#pragma once

#include <QObject>
#include <functional>
#include <map>

class QAction;

namespace morvane {

enum class Command {
    Exit,
    ResetCache,
    BugReport,
    TradeToolsReport,
    Update,
    About,
    GeneralSettings,
    Authentication,
    ChartPanelSettings,
    SessionsSettings,
    RealServerSettings,
    ReplyPlanManager,
    Replay,
    SymbolList,
    MoneyManagement,
    PlanManager,
    LiveTrades,
    TradeHistory,
    DataOnlyAccount,
    DemoAccounts,
    RemoteAccounts,
    BrokerAccounts,
};

// A command is disabled, wherever it is shown, until a feature binds it.
class WindowCommands : public QObject {
public:
    WindowCommands();

    QAction* action(Command command) const { return _actions.at(command); }
    // The handler runs as a guarded call.
    void bind(Command command, std::function<void()> handler);

private:
    std::map<Command, QAction*> _actions;
};

} // namespace morvane
