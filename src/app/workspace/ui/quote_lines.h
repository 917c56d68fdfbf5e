// The broker's live quote on the charts of its symbol while a broker account trades through the
// gateway: the spread after the candle countdown, the ask as a line, and the bid in place of the
// last close.
#pragma once

#include "app/workspace/quote_lines_policy.h"
#include "base/core/json.h"
#include "data/settings/real_server_settings.h"

#include <QObject>

namespace morvane {

class OpenPanels;
class StateRepository;

class QuoteLines : public QObject {
    Q_OBJECT

public:
    // Whether the selected account is a broker's, reached through a gateway session; and the
    // chart's name of a broker's symbol. Until they are given, no account is a broker's.
    using AccountTest = std::function<bool()>;
    using SymbolMapping = std::function<QString(const QString& broker_symbol)>;

    QuoteLines(OpenPanels& panels, StateRepository& state);

    void set_account_test(AccountTest test) { _broker_active = std::move(test); }
    void set_symbol_mapping(SymbolMapping mapping) { _map_symbol = std::move(mapping); }
    void set_precision_lookup(QuotePrecisionLookup lookup) { _precision = std::move(lookup); }

    // A quote without a bid and an ask, or without a symbol, changes nothing. Without a broker
    // account every line is cleared.
    void apply(const QString& broker_symbol, const Json& quote);
    // Clearing the spread also forgets the last quote.
    void clear(bool spread = true, bool ask = true, bool bid = true);
    // After the settings changed: the last quote again, under the new settings.
    void refresh_from_cache();

private:
    void _apply(const QString& system_symbol, const Json& quote);

    OpenPanels& _panels;
    StateRepository& _state;
    AccountTest _broker_active;
    SymbolMapping _map_symbol;
    QuotePrecisionLookup _precision;
    QString _last_symbol;
    Json _last_quote;
};

} // namespace morvane
