// What the commands that change an account's book ask for, whichever account answers them.
#pragma once

#include "trading/model/trade_codes.h"

#include <QString>
#include <optional>

namespace morvane {

struct OrderRequest {
    QString symbol;
    OrderKind kind = OrderKind::Buy;
    double volume = 0;
    std::optional<double> price; // Of a pending order.
    std::optional<double> sl;
    std::optional<double> tp;
    QString comment;
};

// A market order whose volume the server works out from the money at risk and the stop-loss.
struct MagicOrderRequest {
    QString symbol;
    Side side = Side::Buy;
    double risk_amount = 0;
    double stop_loss = 0;
    bool default_tp_enabled = false;
    double default_tp_r = 0;
    double min_lot_loss_cap_pct = 50;
    double lot_002_upgrade_cap_pct = 50;
    double boost_pct = 0;
    QString source;
    QString comment;
    QString client_tag;
};

// In the changes below an absent value stays as it is and a level of 0 is removed. The symbol may
// be empty; when given, it must be the ticket's.

struct PositionChange {
    Ticket ticket = 0;
    QString symbol;
    std::optional<double> sl;
    std::optional<double> tp;
};

struct PendingOrderChange {
    Ticket ticket = 0;
    QString symbol;
    std::optional<double> price;
    std::optional<double> sl;
    std::optional<double> tp;
};

struct PendingOrderCancel {
    Ticket ticket = 0;
    QString symbol;
};

struct PositionClose {
    Ticket ticket = 0;
    QString symbol;
    std::optional<double> volume; // Absent closes the whole position.
    // Spare a broker the look-up of the position.
    std::optional<Side> side;
    std::optional<double> position_volume;
};

} // namespace morvane
