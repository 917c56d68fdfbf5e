// morvane-busy-trader SITE TOKEN FAVOURITE_KIND: the real workstation on the real data folder,
// saving all the time until it is killed.
#include "app/bootstrap/foundation.h"
#include "app/shell/ui/services.h"
#include "base/platform/desktop_keyring.h"
#include "busy_trader/busy_trader.h"
#include "busy_trader/report.h"
#include "data/auth/credentials.h"
#include "data/storage/database.h"
#include "trading/accounts/account_policy.h"
#include "trading/orders/money_management_settings.h"

#include <QApplication>
#include <QTimer>

namespace morvane::test {
namespace {

void report_integrity(CandleStore& store) {
    const auto findings = store.database().read(
        [](Sql& sql) { return sql.rows("PRAGMA integrity_check", text_column); });
    report({"found", "integrity", findings.value().front()});
}

// Each step may have been the last one before a kill.
std::int64_t plan_of_two_charts(PlanRepository& plans) {
    const auto stored = plans.get_plans().value();
    const auto id = stored.empty() ? plans.create_plan("Busy", "HC2").value() : stored.front().id;
    plans.set_plan_chart(id, 0, BusyTrader::SYMBOL, "M15").value();
    return id;
}

// The demo account selected, as a trader would have left it, with the money management that
// boxes, takes profit at 2 R and trails each position from 1 R.
void trade_on_demo_account(CandleStore& store) {
    store.demo_accounts().replace_demo_accounts_cache({Json{{"account_no", "1001"}}}).value();
    store.state()
        .set_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, make_morvane_demo_key("1001"))
        .value();
    MoneyManagementSettings settings;
    settings.fixed.value = 200;
    settings.default_tp = {.enabled = true, .value = 2};
    settings.trail = {.enabled = true, .value = 1};
    save_money_management_settings(store.state(), settings).value();
}

int run(Foundation& foundation, const QString& site, const QString& token,
        const QString& favourite_kind) {
    DesktopKeyring keyring;
    foundation.unlock_secrets(keyring);
    CandleStore& store = *foundation.store();
    report_integrity(store);
    StoredDays days(store);

    store.symbols().seed_default_symbols().value();
    if (read_desktop_token(store.state()).value().isEmpty())
        save_credentials(store.state(), {.token = token}).value();
    const std::int64_t plan = plan_of_two_charts(store.plans());
    trade_on_demo_account(store);

    Workstation workstation(
        {foundation.clock(), foundation.scheduler(), foundation.store(), Site(site)});
    if (workstation.services().workspace.active_plan_id() != plan)
        workstation.services().workspace.activate_plan(plan);
    workstation.window().show();

    BusyTrader trader(workstation.services(), days, favourite_kind);
    QTimer turns;
    QObject::connect(&turns, &QTimer::timeout, [&] { trader.work(); });
    turns.start(1ms);
    return QApplication::exec();
}

} // namespace
} // namespace morvane::test

int main(int argc, char** argv) {
    // Whatever cannot be opened or read ends the program, which fails the test that started it.
    const auto foundation = morvane::Foundation::open().value();
    const QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    return morvane::test::run(*foundation, arguments.value(1), arguments.value(2),
                              arguments.value(3));
}
