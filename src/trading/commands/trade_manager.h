// The trade-manager service, which changes and cancels the pending orders that the broker gateway
// cannot. It is a REST service, by default on this machine.
#pragma once

#include "trading/model/trade_requests.h"
#include "trading/model/trade_result.h"
#include "trading/model/trade_rows.h"

#include <QStringList>
#include <stop_token>

namespace morvane {

// Whether the gateway said that it does not support the command.
bool is_metamanager_unsupported(const TradeError& error);

// The ".env" files that may hold the service token, in the order in which they are searched.
QStringList env_file_candidates(const QString& program_folder, const QString& working_folder);

struct TradeManagerAccess {
    QString base_url;
    QString service_token; // Empty when none is configured.
};

// From the environment; the token, failing that, from the first of the files that has one.
TradeManagerAccess find_trade_manager(const QStringList& env_files);
// Searches around the program and the working folder. Nothing is cached.
TradeManagerAccess find_trade_manager();

// The orders of one broker account. Requests name the broker's symbol, and calls block.
class TradeManagerOrders {
public:
    TradeManagerOrders(TradeManagerAccess access, QString account_number, std::stop_token stop = {})
        : _access(std::move(access)),
          _account_number(std::move(account_number)),
          _stop(std::move(stop)) {}

    TradeEngineResult<OrderResult> send(const PendingOrderChange& change) const;
    TradeEngineResult<OrderResult> send(const PendingOrderCancel& request) const;

private:
    TradeEngineResult<OrderResult> _call(const QByteArray& method,
                                         const PendingOrderChange& change) const;

    TradeManagerAccess _access;
    QString _account_number;
    std::stop_token _stop;
};

} // namespace morvane
