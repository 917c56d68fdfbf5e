/*
 * Registers three GET routes whose replies are built anew for each request, so nothing is cached
 * here. Two of them list the market's symbols, once as catalog rows and once as metadata, and are
 * registered for token access; the session times are constants and public. The handlers hold the
 * market by reference, so it must outlive the server's routes.
 */
#include "standin/catalog_routes.h"

#include "standin/market/market.h"
#include "standin/market_paths.h"
#include "standin/server.h"

namespace morvane::standin {
namespace {

Json catalog(const Market& market) {
    // Starting from an explicit array makes an empty market answer with an empty list under
    // "symbols", not with null.
    Json rows = Json::array();
    for (const SymbolHistory& symbol : market.symbols()) {
        // The size is read before the row is added, so priorities run 1, 2, 3 in the market's
        // order.
        rows.push_back({{"name", symbol.name()},
                        {"display_name", symbol.name()},
                        {"canonical_symbol", symbol.name()},
                        {"provider_symbol", symbol.name()},
                        {"provider_code", "standin"},
                        {"broker_name", "Stand-in"},
                        {"broker_server_name", "Stand-in (synthetic prices)"},
                        {"account_type", "Demo"},
                        {"priority", rows.size() + 1}});
    }
    return {{"symbols", rows}};
}

Json metadata(const Market& market) {
    Json rows = Json::array();
    for (const SymbolHistory& symbol : market.symbols()) {
        const Instrument& instrument = symbol.instrument();
        rows.push_back({{"symbol", instrument.symbol},
                        {"digits", instrument.digits},
                        {"point", 1 / instrument.points_per_unit()},
                        {"point_value_usd", instrument.point_value_usd}});
    }
    return {{"symbols", rows}};
}

// london ends at 18:00, just when ny starts, while 09:30 to 11:30 belongs to none of the three.
Json session_times() {
    return {{"session_setting",
             {{"asia_start_time", "03:30"},
              {"asia_end_time", "09:30"},
              {"london_start_time", "11:30"},
              {"london_end_time", "18:00"},
              {"ny_start_time", "18:00"},
              {"ny_end_time", "23:00"}}}};
}

} // namespace

void add_catalog_routes(Server& server, const Market& market) {
    server.route("GET", CATALOG_PATH, Access::Token,
                 [&market](const Request&) { return json_response(catalog(market)); });
    server.route("GET", METADATA_PATH, Access::Token,
                 [&market](const Request&) { return json_response(metadata(market)); });
    server.route("GET", SESSION_TIMES_PATH, Access::Public,
                 [](const Request&) { return json_response(session_times()); });
}

} // namespace morvane::standin
