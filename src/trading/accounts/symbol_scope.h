// Under which account the symbol lists, favourites and symbol mappings are kept.
#pragma once

#include "trading/model/account_selection.h"

namespace morvane {

// Remote and broker accounts are numbered apart, so an id alone names no account.
enum class MappingFamily { Remote, Broker };

struct MappingScope {
    MappingFamily family = MappingFamily::Remote;
    std::int64_t account_id = 0; // 0 for an account that never maps.

    auto operator<=>(const MappingScope&) const = default;
};

// An id of 0 stands for the selected account; that of another account counts as a remote one.
MappingScope selected_mapping_scope(const SelectedTradeAccount& selection,
                                    std::int64_t account_id = 0);

// The first of `storage_key` and the selection that names an account of this id, else the key of
// the remote account. Empty for an id that is not positive.
TradeAccountKey trade_account_scoped_storage_key(std::int64_t account_id,
                                                 const QString& storage_key = {},
                                                 const SelectedTradeAccount& selection = {});

} // namespace morvane
