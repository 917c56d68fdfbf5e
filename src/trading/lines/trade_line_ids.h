// How a position's trade lines are named: its identity across charts, the short form of it that
// shape ids carry, and how a line on a chart is read back.
#pragma once

#include "chart/drawings/model/shape.h"
#include "trading/model/trade_codes.h"

#include <QString>
#include <optional>

namespace morvane {

// "<account key>:<ticket>", or "ticket:<ticket>" without an account.
QString make_position_uid(const QString& account_key, Ticket ticket);
// The text trimmed and in upper case; the same string, shared, when it is so already.
QString normalized_symbol(const QString& text);
// The ticket that a position uid of the account names; 0 when the uid is not one of its own.
Ticket position_uid_ticket(QStringView uid, const QString& account_key);

// Letters and digits of any script, the rest as "-", at most 96 characters; a longer text keeps a
// digest of the whole so that two long identities stay apart.
QString uid_slug(const QString& text);

// What a position line on a chart stands for. Other shapes give an empty reference.
struct TradeShapeRef {
    QString uid;
    Ticket ticket = 0;
    QString account_key;
    QString role;

    bool is_position_line() const { return ticket > 0; }
};
TradeShapeRef shape_ref(const drawings::DrawingShape& shape, const QString& fallback_account);

// A level is a finite price above 0; anything else is no level.
std::optional<double> normalize_level(std::optional<double> value);
inline std::optional<double> normalize_level(double value) {
    return normalize_level(std::optional<double>(value));
}
// Drawn levels differ when one is missing, or by more than 1e-12.
bool levels_changed(std::optional<double> a, std::optional<double> b);

// Whether a reported value differs from the drawn one beyond the noise of a broker's prices.
bool trade_sync_value_changed(std::optional<double> a, std::optional<double> b,
                              double relative = 1e-8, double absolute = 1e-9);

} // namespace morvane
