#include "app/panel/trade_ui_store.h"

#include "base/core/json.h"
#include "data/storage/state_repository.h"

#include <algorithm>

namespace morvane {

QString trade_ui_key(int chart_id) {
    return "trade_ui:" + QString::number(std::clamp(chart_id, 1, 8));
}

TradeUiState load_trade_ui_state(StateRepository& state, int chart_id) {
    const Result<QString> text = state.get_state(trade_ui_key(chart_id));
    if (!text || text->trimmed().isEmpty())
        return {};
    const Result<Json> record = parse_json_text(*text);
    return record && record->is_object() ? TradeUiState::from_json(*record) : TradeUiState{};
}

void store_trade_ui_state(StateRepository& state, int chart_id, const TradeUiState& ui) {
    // One line, with a blank after each colon and comma, as the record has always been stored.
    state.queue_state(trade_ui_key(chart_id), spaced_json_text(ui.to_json()));
}

} // namespace morvane
