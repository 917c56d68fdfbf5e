// Fetches the user's demo and remote accounts from the site. Both block, so run them on a worker.
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"

#include <QStringList>
#include <stop_token>
#include <vector>

namespace morvane {

class Clock;
class GatewayUrls;

struct AccountsRequest {
    QString site_base;
    QString token;
    Millis timeout = 12s; // Of each of up to four requests.
};

// The accounts, and an account of the fetch for the dialog to show. No text in it holds a secret.
struct AccountsFetchResult {
    bool ok = false;
    std::vector<Json> items; // Normalised, in the site's order.
    QString error;
    QString base_url;
    QString connected_email;
    int api_count = 0; // Including the items that were dropped.
    QStringList attempts;

    // The list request that ended the fetch. The first two are empty when no endpoint exists.
    QString endpoint;
    QString url;
    int status_code = 0;
    QString response_preview;

    // The request that asks who is signed in.
    QString auth_endpoint;
    QString auth_url;
    int auth_status_code = 0;
    QString auth_error;
    QString auth_response_preview;

    int normalized_count() const { return static_cast<int>(items.size()); }
};

AccountsFetchResult fetch_demo_accounts_detailed(const AccountsRequest& request, const Clock& clock,
                                                 const std::stop_token& stop = {});
AccountsFetchResult fetch_remote_accounts_detailed(const AccountsRequest& request,
                                                   const GatewayUrls& gateway,
                                                   const std::stop_token& stop = {});

} // namespace morvane
