// Joins the charts to the stored drawings: it saves what a chart reports, and keeps every panel
// showing its own drawings or, with Sync Tools on, those of all such panels of its symbol.
#pragma once

#include "app/workspace/drawings/owned_drawings.h"
#include "chart/drawings/saving/deleted_drawings.h"

#include <QObject>

namespace morvane {

class DrawingsPersistence : public QObject {
    Q_OBJECT

public:
    DrawingsPersistence(std::shared_ptr<CandleStore> store, DrawingPanels& panels,
                        Scheduler& scheduler);

    // For flushing, and for changing a list without a chart. Broadcast its symbol afterwards.
    OwnedDrawings& owned() { return _owned; }

    // A chart's drawings, all of them, after the user changed any.
    void on_panel_drawings(int slot, const QString& symbol, const QString& timeframe,
                           const drawings::DrawingsPayload& payload);
    // Position lines are never stored, only passed on.
    void on_panel_trade_positions(int slot, const QString& symbol,
                                  const drawings::DrawingsPayload& positions);

    // Call it when the panel gets its chart, another symbol or new bars, and when its Sync Tools
    // is switched. The panels that it shares or shared drawings with follow.
    void apply_drawings_to_panel(int slot);
    // Brings every panel of the symbol up to date.
    void broadcast_synced_drawings(const QString& symbol);
    // The slots are about to mean other panels.
    void forget_panels() { _charts.clear(); }

    // Automatic risk/reward boxes are shown only for this account.
    void set_active_account_key(const QString& account_key);

    // Bring back the symbol's last deleted drawing, of this run or an earlier one, and delete it
    // again.
    void undo_last_deletion(const QString& symbol);
    void redo_last_deletion(const QString& symbol);

Q_SIGNALS:
    // Every report, trade lines included, after it is stored and before other panels get it.
    void drawings_reported(int chart_id, const QString& symbol, const QString& timeframe,
                           const morvane::drawings::DrawingsPayload& payload);
    // All position lines of a chart, after one was dragged on it.
    void trade_positions_changed(int chart_id, const QString& symbol,
                                 const morvane::drawings::DrawingsPayload& positions);

private:
    // What a chart was last given or has reported since.
    struct ChartContent {
        QString symbol;
        drawings::ShapeIds ids;
    };

    void _store_report(int slot, const QString& symbol, drawings::ShapeList shapes);
    void _show(int slot, const QString& symbol, const drawings::DrawingsPayload& payload);
    std::optional<drawings::DrawingShape> _take_last_deleted(const QString& symbol);

    std::shared_ptr<CandleStore> _store;
    DrawingPanels& _panels;
    OwnedDrawings _owned;
    std::map<int, ChartContent> _charts;
    std::map<QString, drawings::DeletedDrawings> _deleted;
    QString _account_key;
    bool _is_showing = false;
};

} // namespace morvane
