// The lists that earlier versions kept for panels with Sync Tools off. No chart shows them and
// nothing makes new ones, but they may still hold automatic risk/reward boxes.
#pragma once

#include "base/core/result.h"
#include "chart/drawings/saving/symbol_drawings.h"

namespace morvane {

class StateRepository;

// Symbols are trimmed and in upper case.
class LocalDrawings {
public:
    explicit LocalDrawings(StateRepository& state) : _state(state) {}

    Result<drawings::ShapeList> load_local_drawings(int slot, const QString& symbol);
    // For this run only: the stored text stays as it is.
    void persist_local_drawings(int slot, const QString& symbol, const drawings::ShapeList& shapes);
    // Those that have been loaded or replaced.
    drawings::OwnedLists lists(const QString& symbol) const { return _lists.value(symbol); }

private:
    StateRepository& _state;
    QHash<QString, drawings::OwnedLists> _lists;
};

} // namespace morvane
