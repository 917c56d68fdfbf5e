#include "trading/orders/pending/pending_order_state.h"

#include <algorithm>

namespace morvane {

const PendingOrderState* PendingOrderStates::find(const QString& client_tag) const {
    const auto found = std::ranges::find(_states, client_tag, &PendingOrderState::client_tag);
    return found == _states.end() ? nullptr : &*found;
}

void PendingOrderStates::put(PendingOrderState state) {
    const auto found = std::ranges::find(_states, state.client_tag, &PendingOrderState::client_tag);
    if (found == _states.end())
        _states.push_back(std::move(state));
    else
        *found = std::move(state);
}

bool PendingOrderStates::remove(const QString& client_tag) {
    return std::erase_if(_states, [&](const PendingOrderState& state) {
               return state.client_tag == client_tag;
           }) > 0;
}

void PendingOrderStates::replace_all(std::vector<PendingOrderState> states) {
    _states.clear();
    for (PendingOrderState& state : states)
        put(std::move(state));
}

} // namespace morvane
