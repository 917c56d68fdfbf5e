#include "app/shell/ui/pending_order_lines.h"

#include "base/core/clock.h"
#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/lines/chart_trade_sync_holds.h"
#include "trading/lines/ui/trade_rays_manager.h"
#include "trading/orders/pending/pending_order_policy.h"
#include "trading/orders/pending/polled_pending_record.h"

namespace morvane {

namespace keys = drawings::keys;

std::optional<PendingOrderRecords::Found>
PolledPendingRecords::find(const QString& client_tag) const {
    const PendingOrderState* state = _states.find(client_tag);
    if (!state)
        return std::nullopt;
    return Found{.chart_id = state->chart_id,
                 .order_ticket = state->order_ticket,
                 .price = state->price,
                 .order_kind = state->order_kind};
}

QString PolledPendingRecords::tag_for_ticket(const QString& account_key, Ticket ticket) const {
    if (ticket <= 0)
        return {};
    const QString account = account_key.trimmed();
    for (const PendingOrderState& state : _states.all()) {
        const QString owner = state.account_key.trimmed();
        if (state.order_ticket == ticket && (owner.isEmpty() || owner == account))
            return state.client_tag;
    }
    return {};
}

QString PolledPendingRecords::comment_tag(const QString& comment) const {
    return pending_client_tag_from_comment(comment);
}

void PolledPendingRecords::record_polled_order(const QString& client_tag,
                                               const PendingOrderRow& row, int chart_id,
                                               const QString& account_key) {
    const PendingOrderState* previous = _states.find(client_tag);
    OrderKind kind = row.kind;
    if ((!row.kind_is_known || is_market_order(kind)) && previous)
        kind = previous->order_kind;
    _states.put(record_polled_pending_order(previous, row,
                                            {.client_tag = client_tag,
                                             .kind = kind,
                                             .chart_id = chart_id,
                                             .account_key = account_key,
                                             .now = _clock.monotonic()}));
}

void PolledPendingRecords::drop(const QString& client_tag) {
    _states.remove(client_tag);
}

std::optional<PendingOrderLineViews::MovingLine>
PanelPendingOrderLines::moving_line(int chart_id) const {
    NativeChartView* view = chart_id > 0 ? _p.host.chart_view(chart_id) : nullptr;
    if (!view)
        return std::nullopt;
    const drawings::DrawingsDocument& document = view->drawings_layer().document;
    const QString& moving = document.focus().moving_id;
    const drawings::DrawingShape* shape =
        moving.isEmpty() ? nullptr : document.payload().find(moving);
    if (!shape || drawings::shape_tag(*shape) != drawings::ShapeTag::PendingOrderLine)
        return std::nullopt;
    return MovingLine{shape->style.get(keys::CLIENT_TAG).trimmed(),
                      shape->style.get(keys::ROLE).trimmed().toLower()};
}

bool PanelPendingOrderLines::sync_suspended(int chart_id) const {
    return _p.lines.has_position_drag(chart_id) || _p.holds.is_suspended(chart_id);
}

void PanelPendingOrderLines::draw(const PendingOrderState& state, Millis delay) {
    _p.lines.create_pending_order_line(state.chart_id, state.symbol, state.client_tag, state.price,
                                       state.account_key, std::max(delay, Millis(0)));
}

void PanelPendingOrderLines::refresh_book() {
    if (_p.refresh_book)
        _p.refresh_book();
}

void PanelPendingOrderLines::kick_sync_burst() {
    if (_p.kick_sync_burst)
        _p.kick_sync_burst();
}

} // namespace morvane
