#include "trading/accounts/remote_account_texts.h"

#include "trading/accounts/account_labels.h"
#include "trading/desktop_api/account_lists.h"

namespace morvane {
namespace {

bool contains_any(const QString& text, std::initializer_list<const char*> fragments) {
    return std::ranges::any_of(fragments,
                               [&](const char* fragment) { return text.contains(fragment); });
}

int http_status(const AccountsFetchResult& result) {
    return result.status_code > 0 ? result.status_code : result.auth_status_code;
}

QString error_texts(const AccountsFetchResult& result) {
    return (result.error + " " + result.auth_error).toLower();
}

bool is_network_failure(const QString& errors) {
    return contains_any(errors, {"connection", "network", "refused", "host not found"});
}

QString or_dash(const QString& text) {
    return text.trimmed().isEmpty() ? QString("-") : text.trimmed();
}

QString status_text(int status) {
    return status > 0 ? QString::number(status) : QString("-");
}

} // namespace

QString format_remote_binding_status(const Json& account) {
    const QString visual = remote_account_runtime_visual_state(account);
    if (visual == "container_disconnected")
        return "Container is not reachable. MetaTrader status is unknown.";
    if (visual == "mt5_not_connected")
        return "MetaTrader account is not connected inside the container.";
    static const QStringList bound{"bound", "ready", "online", "connected", "logged_in"};
    if (bound.contains(remote_binding_status(account)))
        return "MetaTrader account is connected.";
    if (!is_truthy(field(account, "can_connect")))
        return "Waiting for website provisioning.";
    return "Not checked yet.";
}

bool is_broker_gateway_account(const Json& account) {
    return first_text(account, {"socket_transport"}).toLower() == "broker_gateway_wss" ||
           !first_text(account, {"broker_gateway_session_open_url"}).isEmpty();
}

RemoteProbeFailure remote_probe_failure_status(const QString& error) {
    switch (remote_failure_group(error, true)) {
    case RemoteFailureGroup::Terminal:
        return {"connected", "not_connected",
                "MetaTrader is not connected for this remote account. Open the Remote Accounts "
                "page and complete the account setup.",
                "MT5-BINDING-NOT-READY"};
    case RemoteFailureGroup::Access:
        return {"not_ready", "unknown",
                "Remote account access is not ready. Refresh from the website, then try again.",
                "REMOTE-AUTH-NOT-READY"};
    case RemoteFailureGroup::Network:
        return {"disconnected", "unknown",
                "The remote container is not reachable right now. Try again, or contact support "
                "with the support code.",
                "REMOTE-CONTAINER-OFFLINE"};
    case RemoteFailureGroup::Unknown:
        break;
    }
    return {"unknown", "unknown",
            "Remote account status could not be confirmed. Contact support with the support code.",
            "REMOTE-CHECK-FAILED"};
}

QString remote_support_code(const AccountsFetchResult& result) {
    if (const int status = http_status(result); status > 0)
        return "REMOTE-SYNC-" + QString::number(status);
    const QString errors = error_texts(result);
    if (errors.contains("timeout") || errors.contains("timed out"))
        return "REMOTE-SYNC-TIMEOUT";
    if (is_network_failure(errors))
        return "REMOTE-SYNC-NETWORK";
    return "REMOTE-SYNC-FAILED";
}

QString remote_sync_reason(const AccountsFetchResult& result) {
    const int status = http_status(result);
    if (status == 401 || status == 403) {
        return "Desktop access is not authorized for this site. Refresh the desktop token from "
               "the website.";
    }
    if (status == 404) {
        return "The configured Morvane site was reached, but the remote accounts service was not "
               "found.";
    }
    if (status >= 500)
        return "The Morvane site could not complete the request right now.";
    const QString errors = error_texts(result);
    if (errors.contains("timeout") || errors.contains("timed out"))
        return "The Morvane site did not respond in time.";
    if (is_network_failure(errors))
        return "The Morvane site is not reachable from this computer.";
    return "Remote account sync could not be completed.";
}

QString build_remote_fetch_details(const AccountsFetchResult& result,
                                   std::optional<int> cached_count) {
    QStringList lines{
        "Remote account sync could not be completed.",
        "Support Code: " + remote_support_code(result),
        "Reason: " + remote_sync_reason(result),
        "Connected Email: " +
            (result.connected_email.isEmpty() ? QString("Not resolved") : result.connected_email),
        "Configured Site: " + or_dash(result.base_url),
        "Remote HTTP Status: " + status_text(result.status_code),
        "Auth HTTP Status: " + status_text(result.auth_status_code),
    };
    if (result.ok) {
        lines << "API List Count: " + QString::number(result.api_count)
              << "Normalized Count: " + QString::number(result.normalized_count());
    }
    if (cached_count)
        lines << "Cached Accounts Kept: " + QString::number(*cached_count);
    lines << "Action: Check the Morvane site address and desktop token. If they look correct, "
             "contact support with the support code.";
    return lines.join('\n');
}

QString remote_dashboard_url(const QString& site_base) {
    QString base = site_base.trimmed();
    while (base.endsWith('/'))
        base.chop(1);
    return base.isEmpty() ? QString() : base + "/dashboard/remote-accounts/";
}

} // namespace morvane
