/*
 * Gathers the demo, remote and broker accounts from two repositories into one value. Each list is
 * read separately, and one that fails comes back empty, so the others still reach the caller.
 */
#include "trading/accounts/cached_accounts.h"

#include "base/core/trace.h"
#include "data/storage/linked_account_repository.h"

namespace morvane {
namespace {

constexpr int DEMO_LIMIT = 500;
constexpr int LINKED_READ_LIMIT = 50;
constexpr std::size_t REMOTE_SHOWN = 10;

template <class T>
std::vector<T> read_or_empty(const char* what, Result<std::vector<T>> result) {
    if (!succeeded_or_traced(what, result))
        return {};
    return std::move(*result);
}

} // namespace

CachedAccounts read_cached_accounts(DemoAccountRepository& demo_accounts,
                                    LinkedAccountRepository& linked_accounts) {
    CachedAccounts accounts{
        .demo = read_or_empty("read the demo accounts",
                              demo_accounts.list_demo_accounts_cache(DEMO_LIMIT)),
        .remote = read_or_empty("read the remote accounts",
                                linked_accounts.list_remote_accounts_cache(LINKED_READ_LIMIT)),
        .broker = read_or_empty("read the broker accounts",
                                linked_accounts.list_broker_accounts_cache(LINKED_READ_LIMIT)),
    };
    // Up to 50 remote accounts are asked for and the first 10 are kept, in the repository's order;
    // a shorter list is left alone.
    if (accounts.remote.size() > REMOTE_SHOWN)
        accounts.remote.resize(REMOTE_SHOWN);
    return accounts;
}

} // namespace morvane
