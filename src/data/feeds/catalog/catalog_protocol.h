// The data server's symbol catalog and symbol metadata: where they are, and how they are read.
#pragma once

#include "base/core/result.h"
#include "base/net/http_message.h"
#include "data/market/symbol_records.h"

#include <vector>

namespace morvane {

QUrl symbol_catalog_url(const QString& api_base);
QUrl symbol_metadata_url(const QString& api_base);

// Both leave out rows that name no symbol, and fail for an answer that holds no list.
Result<std::vector<SymbolCatalogEntry>> read_symbol_catalog(const HttpResult& result);
Result<std::vector<ChartSymbolMetadata>> read_symbol_metadata(const HttpResult& result);

} // namespace morvane
