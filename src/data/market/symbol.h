// The forms of a symbol: bare as the user sees it ("EURUSD") and full as a key (":EURUSD").
#pragma once

#include <QString>
#include <QStringList>

namespace morvane {

inline const QStringList DEFAULT_SYMBOLS{"XAUUSD", "EURUSD", "GBPUSD", "USDJPY", "AUDUSD",
                                         "NZDUSD", "USDCAD", "DJIUSD", "BTCUSD", "ETHUSD"};

// Trimmed and upper-cased, whichever form it has; a blank symbol takes the fallback.
QString normalized_symbol(const QString& symbol, const QString& fallback = {});
// Each of them so, without blanks and repeats, in the order first seen.
QStringList normalized_symbol_list(const QStringList& symbols);

// "EXCHANGE:SYMBOL". The default exchange is empty, so a plain symbol gets a leading colon.
// A full symbol keeps its exchange, and a blank one stays empty.
QString full_symbol(const QString& symbol);

// The full symbol of what the user typed, with known misspellings corrected.
QString normalize_symbol(const QString& typed);

// The part after the first colon (all of it without one), trimmed and upper-cased.
QString display_symbol_from_full(const QString& symbol);

} // namespace morvane
