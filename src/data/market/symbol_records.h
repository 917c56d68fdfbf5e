// What the data server says about a symbol: its catalog row and its price metadata.
#pragma once

#include <QString>

namespace morvane {

struct SymbolCatalogEntry {
    QString name; // bare and upper case, like the next three
    QString display_name;
    QString canonical_symbol;
    QString provider_symbol;
    QString provider_code;
    QString broker_name;
    QString broker_server_name;
    QString account_type;
    int priority = 0; // lower comes first

    friend bool operator==(const SymbolCatalogEntry&, const SymbolCatalogEntry&) = default;
};

struct ChartSymbolMetadata {
    QString symbol; // bare and upper case
    int digits = 0;
    double point = 0.0;
    double point_value_usd = 0.0; // of one point for one lot; 0 when the server sent none

    friend bool operator==(const ChartSymbolMetadata&, const ChartSymbolMetadata&) = default;
};

} // namespace morvane
