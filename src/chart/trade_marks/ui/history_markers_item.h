// The closed trades of a chart's symbol, drawn where they were made. They are laid out again only
// when the trades or the bars' positions change; panning moves them with the bars.
#pragma once

#include "chart/plot/ui/plot_item.h"
#include "chart/trade_marks/history_marker_policy.h"

namespace morvane {

class ChartCanvas;

class HistoryMarkersItem : public plot::PlotItem {
    Q_OBJECT

public:
    explicit HistoryMarkersItem(ChartCanvas& canvas);

    const QList<HistoryTradeOverlayPayload>& trades() const { return _trades; }
    void set_trades(QList<HistoryTradeOverlayPayload> trades);
    void clear() { set_trades({}); }
    // After the bars were renumbered; nothing without trades.
    void rebuild();
    const std::vector<MarkerPlan>& plans() const { return _plans; }

    void sync_geometry() override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    ChartCanvas& _canvas;
    QList<HistoryTradeOverlayPayload> _trades;
    std::vector<MarkerPlan> _plans;
};

} // namespace morvane
