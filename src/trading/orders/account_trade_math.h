// A symbol's trade math as the connected account completes it: its symbol information and costs
// replace the local point and tick values. Asking a remote account can take long, so it is asked on
// a worker with the account as it stood at the request; the demo engine answers at once.
#pragma once

#include "trading/orders/symbol_trade_math.h"

#include <QObject>
#include <functional>
#include <map>

namespace morvane {

class AccountQueries;
class LocalTradeMath;
class OrderAccountSource;
class Workers;

// Blocks on up to two commands. A connection that is not ready, and a broker gateway that knows
// the symbol's precision locally, are not asked; a command that fails counts as no answer.
SymbolTradeMath account_trade_math(const AccountQueries& queries, const QString& symbol,
                                   const std::optional<SymbolMetadataTradeMath>& local);

class SymbolMathSource {
public:
    using Answer = std::function<void(const SymbolTradeMath&)>;

    virtual ~SymbolMathSource() = default;
    // The math at once when no remote command is needed. Else absent, and `answer` gets it later
    // on the calling thread, unless the source has gone by then.
    virtual std::optional<SymbolTradeMath> symbol_trade_math(const QString& symbol,
                                                             Answer answer) = 0;
};

// The selected account's math. Without an account source, the local math alone. What the demo
// engine says of a symbol comes from the same stored metadata as the local math, so each demo
// account's answer for a symbol is kept until that metadata changes.
class AccountSymbolMath final : public QObject, public SymbolMathSource {
public:
    AccountSymbolMath(Workers& workers, const LocalTradeMath& local, QObject* parent = nullptr)
        : QObject(parent), _workers(workers), _local(local) {}

    void set_account_source(OrderAccountSource* source) { _account = source; }

    std::optional<SymbolTradeMath> symbol_trade_math(const QString& symbol, Answer answer) override;
    // The symbol catalog has stored new metadata: the demo engine is asked afresh.
    void metadata_changed() { _demo_answers.clear(); }

private:
    Workers& _workers;
    const LocalTradeMath& _local;
    OrderAccountSource* _account = nullptr;
    // By demo session and symbol.
    std::map<std::pair<QString, QString>, SymbolTradeMath> _demo_answers;
};

} // namespace morvane
