#include "data/feeds/catalog/catalog_protocol.h"

#include "base/core/json.h"
#include "base/core/numbers.h"
#include "base/core/text.h"
#include "base/net/url.h"
#include "data/market/symbol.h"

namespace morvane {
namespace {

Result<Json> read_rows(const HttpResult& result) {
    if (!result)
        return fail(result.error().message, result.error().reason_code());
    if (!result->is_success())
        return fail(format_text("http {}", result->status));
    const Result<Json> document = parse_json(result->body);
    if (!document || document->is_array())
        return document;
    const Json& rows = field(*document, "symbols");
    if (!rows.is_array())
        return fail("the answer holds no list of symbols");
    return rows;
}

QString symbol_in(const Json& row, JsonKeys keys) {
    return display_symbol_from_full(first_text(row, keys));
}

SymbolCatalogEntry read_catalog_entry(const Json& row, std::int64_t position) {
    return {
        .name = symbol_in(row, {"name", "display_name", "canonical_symbol", "provider_symbol"}),
        .display_name = trimmed_upper(first_text(row, {"display_name"})),
        .canonical_symbol = symbol_in(row, {"canonical_symbol"}),
        .provider_symbol = symbol_in(row, {"provider_symbol"}),
        .provider_code = first_text(row, {"provider_code"}),
        .broker_name = first_text(row, {"broker_name"}),
        .broker_server_name = first_text(row, {"broker_server_name"}),
        .account_type = first_text(row, {"account_type"}),
        .priority = saturate_to_int(first_integer(row, {"priority"}).value_or(position)),
    };
}

ChartSymbolMetadata read_metadata_entry(const Json& row) {
    return {
        .symbol = symbol_in(row, {"symbol"}),
        .digits = saturate_to_int(first_integer(row, {"digits"}).value_or(0)),
        .point = first_number(row, {"point"}).value_or(0.0),
        .point_value_usd = first_number(row, {"point_value_usd"}).value_or(0.0),
    };
}

} // namespace

QUrl symbol_catalog_url(const QString& api_base) {
    return join_url(api_base, "/symbols/catalog/");
}

QUrl symbol_metadata_url(const QString& api_base) {
    return join_url(api_base, "/symbols/metadata/");
}

Result<std::vector<SymbolCatalogEntry>> read_symbol_catalog(const HttpResult& result) {
    const Result<Json> rows = read_rows(result);
    if (!rows)
        return fail(rows.error());
    std::vector<SymbolCatalogEntry> entries;
    for (const Json& row : *rows) {
        SymbolCatalogEntry entry = read_catalog_entry(row, std::ssize(entries) + 1);
        if (!entry.name.isEmpty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

Result<std::vector<ChartSymbolMetadata>> read_symbol_metadata(const HttpResult& result) {
    const Result<Json> rows = read_rows(result);
    if (!rows)
        return fail(rows.error());
    std::vector<ChartSymbolMetadata> entries;
    for (const Json& row : *rows) {
        ChartSymbolMetadata entry = read_metadata_entry(row);
        if (!entry.symbol.isEmpty())
            entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace morvane
