#include "app/workspace/active_symbols.h"

#include "app/workspace/symbol_list_json.h"
#include "base/core/json.h"
#include "base/core/trace.h"
#include "data/market/symbol.h"
#include "data/storage/state_repository.h"

namespace morvane {
namespace {

constexpr char STATE_KEY_CHART_SYMBOL_FAVORITES[] = "morvane.symbol_favorites.v1";

QStringList load_favorites(StateRepository& state) {
    const QString text = state.get_state(STATE_KEY_CHART_SYMBOL_FAVORITES).value_or("");
    return symbols_from_json(parse_json_text(text).value_or(Json()));
}

} // namespace

ActiveSymbols::ActiveSymbols(SymbolRepository& symbols, StateRepository& state)
    : _symbols(symbols),
      _state(state),
      _catalog(SymbolCatalog::load(symbols)),
      _favorites(load_favorites(state)) {}

QStringList ActiveSymbols::symbols() const {
    return _favorites.isEmpty() ? catalog_symbols() : _favorites;
}

QStringList ActiveSymbols::catalog_symbols() const {
    const QStringList& listed = _catalog.morvane_catalog_symbols();
    return listed.isEmpty() ? DEFAULT_SYMBOLS : listed;
}

void ActiveSymbols::add_favorites(const QStringList& symbols) {
    _set_favorites(normalized_symbol_list(_favorites + symbols));
}

void ActiveSymbols::remove_favorites(const QStringList& symbols) {
    QStringList kept = _favorites;
    for (const QString& symbol : symbols)
        kept.removeAll(normalized_symbol(symbol));
    _set_favorites(kept);
}

void ActiveSymbols::reload_catalog() {
    _catalog = SymbolCatalog::load(_symbols);
    Q_EMIT changed();
}

void ActiveSymbols::_set_favorites(const QStringList& favorites) {
    if (favorites == _favorites)
        return;
    _favorites = favorites;
    succeeded_or_traced(
        "save the favourite symbols",
        _state.set_state(STATE_KEY_CHART_SYMBOL_FAVORITES, json_text(symbols_to_json(favorites))));
    Q_EMIT changed();
}

} // namespace morvane
