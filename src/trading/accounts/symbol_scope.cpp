#include "trading/accounts/symbol_scope.h"

namespace morvane {

MappingScope selected_mapping_scope(const SelectedTradeAccount& selection,
                                    std::int64_t account_id) {
    const std::int64_t id = account_id > 0 ? account_id : selection.local_account_id;
    const bool is_broker = selection.is_broker() && id == selection.local_account_id;
    return {is_broker ? MappingFamily::Broker : MappingFamily::Remote, id};
}

TradeAccountKey trade_account_scoped_storage_key(std::int64_t account_id,
                                                 const QString& storage_key,
                                                 const SelectedTradeAccount& selection) {
    if (account_id <= 0)
        return {};
    for (const auto& account : {parse_selected_trade_account_state(storage_key), selection}) {
        if (account.local_account_id == account_id)
            return account.key;
    }
    return make_morvane_remote_key(account_id);
}

} // namespace morvane
