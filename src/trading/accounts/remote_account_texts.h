// What the accounts manager says about remote accounts: their state, why a sync or a check
// failed, and the support code that goes with it.
#pragma once

#include "base/core/json.h"

#include <QString>
#include <optional>

namespace morvane {

struct AccountsFetchResult;

QString format_remote_binding_status(const Json& remote_account);
bool is_broker_gateway_account(const Json& account);

// What a failed status check says about the account, and what the user is told.
struct RemoteProbeFailure {
    QString container_status;
    QString binding_status;
    QString user_text;
    QString support_code;
};
RemoteProbeFailure remote_probe_failure_status(const QString& error);

QString remote_support_code(const AccountsFetchResult& result);
QString remote_sync_reason(const AccountsFetchResult& result);
QString build_remote_fetch_details(const AccountsFetchResult& result,
                                   std::optional<int> cached_count);

// The site's page on which remote accounts are set up; empty for an empty base.
QString remote_dashboard_url(const QString& site_base);

} // namespace morvane
