// The random sessions of money management and the pending-order book on real chart views, whose
// drawings are kept and shared as the program keeps them.
#include "app/shell/ui/kept_drawing_boxes.h"
#include "app/workspace/drawings/drawing_panels.h"
#include "app/workspace/drawings/drawings_persistence.h"
#include "app/workspace/drawings/local_drawings.h"
#include "chart/drawings/saving/drawing_rows.h"
#include "chart/trade_marks/auto_rr_policy.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/storage/drawing_repository.h"
#include "trading/orders/managed_trading.h"

namespace morvane::managed {
namespace {

// Three offscreen views of two symbols, with the drawings persistence and the kept lists that the
// program gives money management.
class ViewCharts final : public AutoRrCharts, public AutoRrDrawings, private DrawingPanels {
public:
    // Sets up the panels only. The views, the persistence and the kept lists do not exist until
    // reopen() has run, and methods that use them need that call first.
    ViewCharts(const Clock& clock, Scheduler& scheduler, TemporaryStore& store)
        : _clock(clock), _scheduler(scheduler), _store(store) {
        _panels = {{"EURUSD"}, {"EURUSD"}, {"XAUUSD"}};
    }
    ~ViewCharts() override {
        // Waits for the last writes while the views and lists are still there. An object that was
        // never reopened has nothing to flush.
        if (_persistence)
            _persistence->owned().flush_and_wait();
    }

    std::optional<QString> chart_symbol(int chart_id) const override {
        // Chart ids count from one and slots from zero: with three panels, id 3 is slot 2, while 0
        // and 4 have no symbol.
        if (chart_id < 1 || chart_id > std::ssize(_panels))
            return std::nullopt;
        return _panels[chart_id - 1].symbol;
    }
    std::vector<int> charts_of(const QString& symbol) const override {
        std::vector<int> ids;
        for (int slot = 0; slot < std::ssize(_panels); ++slot) {
            // Only the name asked for is trimmed and put in upper case, so the panels must hold
            // theirs in that form already. At the start " eurusd " gives charts 1 and 2.
            if (_panels[slot].symbol == symbol.trimmed().toUpper())
                ids.push_back(slot + 1);
        }
        return ids;
    }
    bool create_auto_rr(int chart_id, double entry, double sl, int candles,
                        const AutoRrIdentity& identity) override {
        NativeChartView* view = view_of(chart_id);
        // An id without a view reports failure instead of creating anything.
        return view && view->create_auto_rr(entry, sl, candles, meta_of(identity));
    }
    void remove_auto_rr(int chart_id, const AutoRrIdentity& identity) override {
        // A chart without a view is passed over silently, as there is nothing to remove.
        if (NativeChartView* view = view_of(chart_id)) {
            const AutoRrMeta meta = meta_of(identity);
            view->remove_auto_rr(&meta);
        }
    }
    std::vector<CachedShapes> cached_shapes(const QString& symbol,
                                            std::optional<int> preferred) override {
        return _kept->cached_shapes(symbol, preferred);
    }
    void remove_boxes(const BoxOwner& owner, std::optional<int> chart_id) override {
        _kept->remove_boxes(owner, chart_id);
    }

    std::map<int, QString> shown() const {
        std::map<int, QString> charts;
        for (int slot = 0; slot < std::ssize(_panels); ++slot)
            charts[slot + 1] = _panels[slot].symbol;
        return charts;
    }
    void show(int chart_id, const QString& symbol) {
        // The panel and its view both get the new symbol before the drawings are applied, because
        // the persistence learns about the panels through panel_states().
        _panels[chart_id - 1].symbol = symbol;
        _views[chart_id - 1]->set_context(symbol, "M1");
        _persistence->apply_drawings_to_panel(chart_id - 1);
    }
    void set_account(const QString& key) {
        // Remembered here as well, since reopen() builds a new persistence that has to be given
        // the same account.
        _account = key;
        if (_persistence)
            _persistence->set_active_account_key(key);
    }
    // As at a start of the program: what was written is read back into new views.
    void reopen() {
        // Whatever is still queued must reach the store before the old persistence goes, or the
        // new views would read back an older state.
        if (_persistence)
            EXPECT_TRUE(_persistence->owned().flush_and_wait());
        // The kept boxes are built on the persistence and the local lists, so they are dropped
        // first and made again last.
        _kept.reset();
        _persistence.reset();
        _views.clear();
        _local.emplace(_store->state());
        // DrawingPanels is a private base, so the conversion has to be made here, inside the
        // class; emplace() could not do it by itself.
        _persistence.emplace(_store.shared(), static_cast<DrawingPanels&>(*this), _scheduler);
        _persistence->set_active_account_key(_account);
        _kept.emplace(*_persistence, *_local);
        for (int slot = 0; slot < std::ssize(_panels); ++slot) {
            auto view = std::make_unique<NativeChartView>(_clock, _scheduler);
            view->set_context(_panels[slot].symbol, "M1");
            view->set_panel_id(slot);
            view->set_chart_id(slot + 1);
            // With the view as context the connection ends together with it. The slot is captured
            // by value, because the loop variable is gone when the signal arrives.
            QObject::connect(view.get(), &NativeChartView::drawings_changed, view.get(),
                             [this, slot](const QString& symbol, const QString& timeframe,
                                          const drawings::DrawingsPayload& payload) {
                                 _persistence->on_panel_drawings(slot, symbol, timeframe, payload);
                             });
            _views.push_back(std::move(view));
        }
        // This needs a loop of its own: set_drawings_state() refuses a slot whose view has not
        // been made, and by now all of them exist.
        for (int slot = 0; slot < std::ssize(_panels); ++slot)
            _persistence->apply_drawings_to_panel(slot);
    }

    // The boxes of the ticket on the views and in every kept list of either symbol, each once.
    std::vector<drawings::DrawingShape> boxes_of(Ticket ticket) {
        std::vector<drawings::DrawingShape> found;
        QSet<QString> ids;
        const auto take = [&](const drawings::ShapeList& shapes) {
            for (const drawings::DrawingShape& shape : shapes) {
                // One box can lie on several views and in kept lists under the same id, so it is
                // taken once. Two boxes of one ticket with different ids are both returned, which
                // lets a caller notice a duplicate.
                if (box_matches_position(shape, {.ticket = ticket}) && !ids.contains(shape.id)) {
                    ids.insert(shape.id);
                    found.push_back(shape);
                }
            }
        };
        for (const auto& view : _views)
            take(view->export_drawings_state().shapes);
        for (const QString symbol : {"EURUSD", "XAUUSD"}) {
            for (const CachedShapes& list : _kept->cached_shapes(symbol, std::nullopt))
                take(list.shapes);
        }
        return found;
    }

    // Whether the store holds the ticket's box once when it should, and none when not.
    bool stored_once(Ticket ticket, bool expected) {
        // A failed write or read gives false even when no box is expected, so an error cannot pass
        // for an empty store.
        if (!_persistence->owned().flush_and_wait())
            return false;
        int count = 0;
        for (const QString symbol : {"EURUSD", "XAUUSD"}) {
            const auto rows = _store->drawings().get_active_drawings_for_symbol(symbol);
            if (!rows)
                return false;
            for (const DrawingRow& row : *rows) {
                const auto shape = drawings::shape_from_db_parts(row);
                // A row that cannot be turned into a shape adds nothing; each match adds one.
                count += shape && box_matches_position(*shape, {.ticket = ticket});
            }
        }
        // Two rows for one ticket fail just as none would when a box is expected.
        return count == (expected ? 1 : 0);
    }

private:
    static AutoRrMeta meta_of(const AutoRrIdentity& identity) {
        return {identity.uid,    identity.ticket, identity.account_key,
                identity.symbol, identity.side,   identity.open_time};
    }
    NativeChartView* view_of(int chart_id) const {
        // Bounded by the views, not the panels, so each id gives null before the first reopen().
        return chart_id >= 1 && chart_id <= std::ssize(_views) ? _views[chart_id - 1].get()
                                                               : nullptr;
    }

    drawings::PanelStates panel_states() const override { return _panels; }
    bool set_drawings_state(int slot, const drawings::DrawingsPayload& payload) override {
        // Tells the persistence that there is no view for this slot, so nothing was applied.
        if (slot < 0 || slot >= std::ssize(_views))
            return false;
        _views[slot]->set_drawings_state(payload);
        return true;
    }

    // Held by reference: the clock, the scheduler and the store belong to the caller and must
    // outlive this object.
    const Clock& _clock;
    Scheduler& _scheduler;
    TemporaryStore& _store;
    drawings::PanelStates _panels;
    QString _account;
    std::vector<std::unique_ptr<NativeChartView>> _views;
    // Optional, so that reopen() can destroy and rebuild them. Members are destroyed from the last
    // to the first, so the kept boxes go before the persistence and the lists that they were built
    // on.
    std::optional<LocalDrawings> _local;
    std::optional<DrawingsPersistence> _persistence;
    std::optional<KeptDrawingBoxes> _kept;
};

using ManagedTradingOnViews = ManagedTrading<ViewCharts>;

TEST_F(ManagedTradingOnViews, HoldsWhatATraderReliesOnThroughRandomSessions) {
    for (const unsigned seed : seeds({5u})) {
        run(seed, 60, {.symbol = 0.03, .account = 0.02});
        // The first seed that fails ends the loop, so its messages are not followed by those of
        // later seeds.
        if (HasFailure())
            break;
    }
    // Lower bounds on what the sessions did; without them a run that hardly placed a box or an
    // order would pass too.
    EXPECT_GT(stats_boxes, 50u);
    EXPECT_GT(stats_trailed, 5u);
    EXPECT_GT(stats_orders, 25u);
    EXPECT_LT(longest_gui_call, 1000) << "ms: the GUI thread never waits for long";
}

} // namespace
} // namespace morvane::managed
