#include "app/workspace/drawings/local_drawings.h"

#include "base/core/text.h"
#include "chart/drawings/model/payload_json.h"
#include "data/storage/state_repository.h"

namespace morvane {

using namespace drawings;

Result<ShapeList> LocalDrawings::load_local_drawings(int slot, const QString& symbol) {
    if (_lists[symbol].contains(slot))
        return _lists[symbol][slot];

    const Result<QString> text = _state.get_kv(format_text("drawings_local:{}:{}", slot, symbol));
    if (!text)
        return fail(text.error());
    const Result<DrawingsPayload> stored = parse_drawings_payload(*text, {.panel_slot = slot});
    if (!stored)
        return fail(stored.error());
    if (!stored->shapes.isEmpty())
        _lists[symbol][slot] = stored->shapes;
    return stored->shapes;
}

void LocalDrawings::persist_local_drawings(int slot, const QString& symbol,
                                           const ShapeList& shapes) {
    _lists[symbol][slot] = strip_managed_trade_overlays_from_payload({.shapes = shapes}).shapes;
}

} // namespace morvane
