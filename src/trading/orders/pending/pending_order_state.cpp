/*
 * Holds the records in one vector and a hash from tag to position, so a lookup by tag needs no
 * search and the order of adding is kept.
 */
#include "trading/orders/pending/pending_order_state.h"

#include <algorithm>

namespace morvane {

const PendingOrderState* PendingOrderStates::find(const QString& client_tag) const {
    const auto found = _by_tag.constFind(client_tag);
    return found == _by_tag.constEnd() ? nullptr : &_states[*found];
}

void PendingOrderStates::put(PendingOrderState state) {
    ++_revision;
    const auto found = _by_tag.constFind(state.client_tag);
    if (found != _by_tag.constEnd()) {
        _states[*found] = std::move(state);
        return;
    }
    _by_tag.insert(state.client_tag, _states.size());
    _states.push_back(std::move(state));
}

// Erasing moves the later records down, so the positions are built anew: with the first of three
// gone, the last stands at 1, not 2. An unknown tag leaves the revision as it was.
bool PendingOrderStates::remove(const QString& client_tag) {
    if (!_by_tag.contains(client_tag))
        return false;
    ++_revision;
    std::erase_if(_states,
                  [&](const PendingOrderState& state) { return state.client_tag == client_tag; });
    _reindex();
    return true;
}

// Taken by value, so that a list copied from the store survives the clearing.
void PendingOrderStates::replace_all(std::vector<PendingOrderState> states) {
    clear();
    for (PendingOrderState& state : states)
        put(std::move(state));
}

void PendingOrderStates::set_modifying(const QString& client_tag, bool modifying) {
    if (modifying)
        _modifying.insert(client_tag);
    else
        _modifying.remove(client_tag);
}

void PendingOrderStates::_reindex() {
    _by_tag.clear();
    for (std::size_t i = 0; i < _states.size(); ++i)
        _by_tag.insert(_states[i].client_tag, i);
}

} // namespace morvane
