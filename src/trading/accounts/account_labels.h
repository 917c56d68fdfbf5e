// How accounts are named to the user, and how a remote account's reported state is read.
#pragma once

#include "base/core/json.h"

#include <QString>

namespace morvane {

struct CachedDemoAccount;

// "mVn-Demo-<number>" without a name; "Morvane Demo" without either.
QString format_demo_account_label(const CachedDemoAccount& account);
QString format_demo_account_label(const Json& account);
// The name, else "<login> / <server>".
QString format_trade_account_label(const Json& remote_account);
// The name, else "<number> / <broker>".
QString format_broker_account_label(const Json& broker_account);

// "MT5--Not Logged In" reads as "mt5_not_logged_in".
QString normalize_remote_runtime_status(const QString& value);

// What a failed connection of a remote account says about it.
struct RemoteConnectFailure {
    QString container_status;
    QString mt5_status;
    QString message;
    QString support_code;

    bool operator==(const RemoteConnectFailure&) const = default;
};
RemoteConnectFailure classify_remote_connect_error(const QString& error);

// What kind of failure an error text names, by the first group of fragments that it holds. A
// relay probe's failures also name the relay or its socket.
enum class RemoteFailureGroup { Terminal, Access, Network, Unknown };
RemoteFailureGroup remote_failure_group(const QString& error, bool from_probe = false);

// The colours in which a remote account is listed: "container_disconnected", "mt5_not_connected"
// or empty.
QString remote_account_runtime_visual_state(const Json& remote_account);
QString remote_container_status(const Json& remote_account);
QString remote_binding_status(const Json& remote_account);

} // namespace morvane
