#include "trading/accounts/account_labels.h"

#include "data/storage/demo_account_repository.h"

#include <QRegularExpression>
#include <array>

namespace morvane {
namespace {

QString or_dash(const QString& text) {
    return text.isEmpty() ? "-" : text;
}

bool contains_any(const QString& text, std::initializer_list<const char*> fragments) {
    for (const char* fragment : fragments) {
        if (text.contains(QLatin1String(fragment)))
            return true;
    }
    return false;
}

} // namespace

QString format_demo_account_label(const CachedDemoAccount& account) {
    QString name = account.display_name.trimmed();
    if (name.isEmpty())
        name = first_text(account.raw, {"name"});
    if (!name.isEmpty())
        return name;
    const QString number = account.account_no.trimmed();
    return number.isEmpty() ? "Morvane Demo" : "mVn-Demo-" + number;
}

QString format_demo_account_label(const Json& account) {
    const QString name = first_text(account, {"display_name", "name"});
    if (!name.isEmpty())
        return name;
    const QString number = first_text(account, {"account_no"});
    return number.isEmpty() ? "Morvane Demo" : "mVn-Demo-" + number;
}

QString format_trade_account_label(const Json& account) {
    const QString name = first_text(account, {"display_name"});
    if (!name.isEmpty())
        return name;
    return or_dash(first_text(account, {"login", "account_number"})) + " / " +
           or_dash(first_text(account, {"server_name", "broker_server_name"}));
}

QString format_broker_account_label(const Json& account) {
    const QString name = first_text(account, {"display_name"});
    if (!name.isEmpty())
        return name;
    const QString number = first_text(account, {"account_number", "account_no", "login"});
    QString broker = first_text(account, {"broker_name", "broker"});
    if (broker.isEmpty())
        broker = "Broker";
    return number.isEmpty() ? broker : number + " / " + broker;
}

QString normalize_remote_runtime_status(const QString& value) {
    static const QRegularExpression others("[^a-z0-9]+");
    QString text = value.trimmed().toLower();
    text.replace(others, "_");
    while (text.startsWith('_'))
        text.remove(0, 1);
    while (text.endsWith('_'))
        text.chop(1);
    return text;
}

RemoteFailureGroup remote_failure_group(const QString& error, bool from_probe) {
    const QString text = error.toLower();
    if (contains_any(text, {"mt5_error", "initialize failed", "ipc timeout", "no ipc",
                            "terminal is offline", "not logged", "not connected", "account_info",
                            "broker connection", "trade server"}))
        return RemoteFailureGroup::Terminal;
    if (contains_any(
            text, {"unauthorized", "forbidden", "invalid token", "missing token", "access token"}))
        return RemoteFailureGroup::Access;
    if (contains_any(text, {"connection refused", "actively refused", "timed out", "timeout",
                            "empty response", "invalid json", "connection reset", "forcibly closed",
                            "no route", "network is unreachable", "host is unreachable",
                            "winerror 10061", "winerror 10054"}) ||
        (from_probe &&
         contains_any(text, {"not reachable", "remote socket", "remote relay", "remote ssh"})))
        return RemoteFailureGroup::Network;
    return RemoteFailureGroup::Unknown;
}

RemoteConnectFailure classify_remote_connect_error(const QString& error) {
    switch (remote_failure_group(error)) {
    case RemoteFailureGroup::Terminal:
        return {"connected", "not_connected",
                "MetaTrader is not connected for this remote account. Open the Remote Accounts "
                "page on the website.",
                "MT5-BINDING-NOT-READY"};
    case RemoteFailureGroup::Access:
        return {"not_ready", "unknown",
                "Remote account access is not ready. Refresh from the website, then try again.",
                "REMOTE-AUTH-NOT-READY"};
    case RemoteFailureGroup::Network:
        return {"disconnected", "unknown", "The remote container is not reachable right now.",
                "REMOTE-CONTAINER-OFFLINE"};
    case RemoteFailureGroup::Unknown:
        break;
    }
    return {"unknown", "unknown", "Remote account status could not be confirmed.",
            "REMOTE-CHECK-FAILED"};
}

QString remote_container_status(const Json& account) {
    return normalize_remote_runtime_status(
        first_text(account, {"remote_container_status", "container_connection_status",
                             "container_status", "proxy_connection_status", "proxy_status"}));
}

QString remote_binding_status(const Json& account) {
    return normalize_remote_runtime_status(first_text(
        account, {"mt5_binding_status", "meta_trader_account_binding_status",
                  "metatrader_account_binding_status", "account_binding_status", "mt5_status"}));
}

QString remote_account_runtime_visual_state(const Json& account) {
    const QString container = remote_container_status(account);
    const QString binding = remote_binding_status(account);
    static const QStringList down{"down", "offline", "unreachable", "disconnected",
                                  "connection_failed"};
    static const QStringList up{"ready", "online", "connected", "reachable"};
    static const QStringList unbound{"offline",        "not_ready",     "disconnected",
                                     "not_connected",  "not_logged_in", "binding_failed",
                                     "binding_missing"};
    if (down.contains(container))
        return "container_disconnected";
    if (up.contains(container) && unbound.contains(binding))
        return "mt5_not_connected";
    return {};
}

} // namespace morvane
