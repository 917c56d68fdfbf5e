// The three account caches as the accounts menu and the Accounts dock list them.
#pragma once

#include "base/core/json.h"
#include "data/storage/demo_account_repository.h"

#include <vector>

namespace morvane {

class LinkedAccountRepository;

struct CachedAccounts {
    std::vector<CachedDemoAccount> demo;
    std::vector<Json> remote; // The first ten.
    std::vector<Json> broker;
};

// A cache that cannot be read is listed as empty.
CachedAccounts read_cached_accounts(DemoAccountRepository& demo_accounts,
                                    LinkedAccountRepository& linked_accounts);

} // namespace morvane
