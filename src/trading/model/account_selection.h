// The persisted choice of trade account, and its parsed form. Code decides by the predicates, never
// by the key's text.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace morvane {

using TradeAccountKey = QString;
// The account scope of every live trading record.
using MonitorAccountKey = QString;

inline const QString MORVANE_DATA_ONLY_KEY = "morvane:data-only";
inline const QString MORVANE_REMOTE_PREFIX = "morvane:remote:";
inline const QString MORVANE_DEMO_PREFIX = "morvane:demo:";
inline const QString BROKER_ACCOUNT_PREFIX = "broker:local:";
inline const QString TARNIX_PLACEHOLDER_KEY = "tarnix:not-implemented";

// An id that is not positive, or an empty account number, gives the data-only key.
TradeAccountKey make_morvane_remote_key(std::int64_t local_account_id);
TradeAccountKey make_morvane_demo_key(const QString& account_no);
TradeAccountKey make_broker_account_key(std::int64_t local_account_id);
TradeAccountKey make_tarnix_placeholder_key();

enum class TradeAccountKind {
    DataOnly,          // Market data, no trading.
    Remote,            // Provisioned on the site and reached through a relay.
    Demo,              // Run by the local demo engine.
    Broker,            // Reached through the broker gateway.
    TarnixPlaceholder, // Only leads to the accounts manager.
};

struct SelectedTradeAccount {
    TradeAccountKey key = MORVANE_DATA_ONLY_KEY; // The normal form, which is the one to persist.
    TradeAccountKind kind = TradeAccountKind::DataOnly;
    std::int64_t local_account_id = 0; // Of a remote or broker account.
    QString account_no;                // Of a demo account.
    QString raw;                       // What was parsed, trimmed.
    bool legacy = false;               // `raw` was not in normal form and had to be interpreted.

    bool is_morvane_data_only() const { return kind == TradeAccountKind::DataOnly; }
    bool is_remote() const { return kind == TradeAccountKind::Remote; }
    bool is_demo() const { return kind == TradeAccountKind::Demo; }
    bool is_broker() const { return kind == TradeAccountKind::Broker; }
    bool is_tarnix() const { return kind == TradeAccountKind::TarnixPlaceholder; }
    bool can_trade() const { return is_demo() || requires_proxy(); }
    // Whether it trades through a connection that has to be opened.
    bool requires_proxy() const { return is_remote() || is_broker(); }

    // Absent while the selection cannot trade.
    std::optional<MonitorAccountKey> monitor_account_key() const;

    bool operator==(const SelectedTradeAccount&) const = default;
};

// Text that names no account gives the data-only selection.
SelectedTradeAccount parse_selected_trade_account_state(const QString& value);

} // namespace morvane
