/*
 * Merges a symbol's local trade math with what the connected account says of its specification and
 * costs. The free function blocks and asks in place. The class first looks for what needs no
 * remote command, which is the local math, a kept demo answer or the demo engine, and else runs
 * the free function on a worker. Both apply the same test of whether to ask, and both give a
 * default math for a blank symbol.
 */
#include "trading/orders/account_trade_math.h"

#include "base/core/workers.h"
#include "trading/accounts/account_queries.h"
#include "trading/orders/local_trade_math.h"
#include "trading/orders/order_entry_ports.h"

namespace morvane {
namespace {

// Whether what the account says of the symbol is worth asking for.
bool asks_account(const TradeConnectionContext& connection,
                  const std::optional<SymbolMetadataTradeMath>& local) {
    if (!connection.is_ready())
        return false;
    // Digits of 0 count as unknown, so a gateway is still asked about a symbol quoted in whole
    // units.
    const bool known_here = local && local->digits > 0 && local->point > 0;
    return !(is_broker_gateway_session(connection.session) && known_here);
}

template <class T>
std::optional<T> answered(TradeEngineResult<T> reply) {
    // Drops the error, so that the merge sees a failed command just like one that was not sent.
    return reply ? std::optional(std::move(*reply)) : std::nullopt;
}

} // namespace

SymbolTradeMath account_trade_math(const AccountQueries& queries, const QString& symbol,
                                   const std::optional<SymbolMetadataTradeMath>& local) {
    const QString name = symbol.trimmed().toUpper();
    if (name.isEmpty())
        return {};
    if (!asks_account(queries.account().connection, local))
        return connected_trade_math(local, std::nullopt, std::nullopt);
    const std::optional<SymbolTradeInfo> info = answered(queries.symbol_info(name));
    // The pip value comes back for the volume asked about, so 1.0 makes it the value of one lot.
    const std::optional<SymbolCosts> costs = answered(queries.symbol_costs(name, 1.0));
    return connected_trade_math(local, info, costs);
}

std::optional<SymbolTradeMath> AccountSymbolMath::symbol_trade_math(const QString& symbol,
                                                                    Answer answer) {
    const QString name = symbol.trimmed().toUpper();
    if (name.isEmpty())
        return SymbolTradeMath{};
    const std::optional<SymbolMetadataTradeMath> local = _local.math_for(name);
    if (!_account)
        return connected_trade_math(local, std::nullopt, std::nullopt);
    // The account's snapshot copies its book, which a pass taking in many positions would do for
    // each; it is taken only when the account is asked.
    const TradeConnectionContext connection = _account->connection();
    if (!asks_account(connection, local))
        return connected_trade_math(local, std::nullopt, std::nullopt);
    if (is_demo_session(connection.session)) {
        // The session is part of the key, so one demo account's answer is not given for another.
        const std::pair<QString, QString> asked{connection.session, name};
        if (const auto known = _demo_answers.find(asked); known != _demo_answers.end())
            return known->second;
        const AccountTrading trading = _account->trading();
        const std::optional<SymbolTradeInfo> info = answered(trading.queries().symbol_info(name));
        const std::optional<SymbolCosts> costs =
            answered(trading.queries().symbol_costs(name, 1.0));
        const SymbolTradeMath math = connected_trade_math(local, info, costs);
        // A symbol that the engine could not describe is asked again next time.
        if (info && costs)
            _demo_answers[asked] = math;
        return math;
    }
    // The job gets copies of the queries and of the local math, because `_local` may keep its
    // reads for one thread only and must not be called from the worker.
    const AccountTrading trading = _account->trading();
    _workers.run(
        this,
        [queries = trading.queries(), name,
         local](std::stop_token stop) -> Result<SymbolTradeMath> {
            return account_trade_math(queries.stoppable_by(stop), name, local);
        },
        [answer = std::move(answer), local](Result<SymbolTradeMath> math) {
            // A failed job still answers, with the local math alone, so the caller is not left
            // waiting.
            answer(math ? *math : connected_trade_math(local, std::nullopt, std::nullopt));
        });
    return std::nullopt;
}

} // namespace morvane
