// The window's side of the check before broker commands: the selection and its connection, the
// sessions' generation, and what a blocking reconnect shows. The GUI thread only.
#pragma once

#include "trading/accounts/gateway_command_check.h"

#include <functional>
#include <memory>

namespace morvane {

class AccountSelection;
class BrokerSessionController;
class LinkedAccountRepository;
class LiveBook;

struct SelectionCommandHostParts {
    AccountSelection& selection;
    BrokerSessionController& sessions;
    LiveBook& book;
    LinkedAccountRepository& accounts;
};

class SelectionCommandHost final : public GatewayCommandHost {
public:
    // Binds itself to the check, with the selection as the GUI thread's context, until it goes.
    SelectionCommandHost(SelectionCommandHostParts parts,
                         std::shared_ptr<GatewayCommandCheck> check);
    ~SelectionCommandHost() override;
    SelectionCommandHost(const SelectionCommandHost&) = delete;
    SelectionCommandHost& operator=(const SelectionCommandHost&) = delete;

    GatewayCommandView view() const override;
    bool adopt_connection(const TradeConnectionContext& connection,
                          std::int64_t generation) override;
    void clear_connection() override;
    void show_reconnected(const GatewayReconnected& reconnected) override;
    std::optional<GatewayAccountInputs> account_inputs(const Json& account,
                                                       const QString& symbol) override;

private:
    SelectionCommandHostParts _parts;
    const std::shared_ptr<GatewayCommandCheck> _check;
};

} // namespace morvane
