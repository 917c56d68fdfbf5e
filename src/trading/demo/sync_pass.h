// The one place where the demo book moves by itself.
#pragma once

#include "base/core/result.h"

#include <QString>

namespace morvane::demo {

struct Market;
struct RuntimeAccount;

// Symbol by symbol, fills the account's pending orders and then closes its positions at their
// levels; each first from the stored bars not yet examined and then from the live quote. All of it
// is one transaction. After a failure `runtime` may be ahead of the tables and must be dropped.
Result<> sync_account(const QString& account_no, RuntimeAccount& runtime, const Market& market,
                      const QString& only_symbol = {});

} // namespace morvane::demo
