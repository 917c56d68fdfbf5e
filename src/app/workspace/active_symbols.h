// The symbols that the panels and the symbols dock offer: the user's favourites when there are any,
// else the whole catalog.
#pragma once

#include "data/feeds/catalog/symbol_catalog.h"

#include <QObject>
#include <QStringList>

namespace morvane {

class StateRepository;
class SymbolRepository;

class ActiveSymbols : public QObject {
    Q_OBJECT

public:
    ActiveSymbols(SymbolRepository& symbols, StateRepository& state);

    // Neither is ever empty: the default symbols stand in for an empty catalog.
    QStringList symbols() const;
    QStringList catalog_symbols() const;

    const SymbolCatalog& catalog() const { return _catalog; }
    // In the order in which they were added.
    const QStringList& favorites() const { return _favorites; }

    void add_favorites(const QStringList& symbols);
    void remove_favorites(const QStringList& symbols);
    // For after a catalog sync.
    void reload_catalog();

Q_SIGNALS:
    void changed();

private:
    void _set_favorites(const QStringList& favorites);

    SymbolRepository& _symbols;
    StateRepository& _state;
    SymbolCatalog _catalog;
    QStringList _favorites;
};

} // namespace morvane
