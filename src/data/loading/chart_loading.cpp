/*
 * Builds the objects that loading needs in one struct, picks the coordinator or the direct loader,
 * and connects the feed's signals to the one it picked. Loads and reloads that callers ask for go
 * through the lifecycle controller, while lazy requests and repeated serving go to the loader at
 * once if the slot has a view. Closing has two steps that share the struct's state: `begin_close`
 * cuts off the feed and ends the cache reset and the lifecycle before the loader, and `close` then
 * closes the loader once.
 */
#include "data/loading/chart_loading.h"

#include "base/core/guarded_call.h"
#include "base/core/trace.h"
#include "data/feeds/chart_feed.h"
#include "data/loading/chart_diagnostics.h"
#include "data/loading/direct/direct_loader.h"
#include "data/loading/lifecycle/chart_lifecycle_controller.h"
#include "data/loading/lifecycle/storage_cache_reset.h"
#include "data/loading/loading_events.h"
#include "data/loading/panel_renderer.h"
#include "data/loading/panel_slots.h"
#include "data/loading/rules/bar_guard.h"
#include "data/loading/session/dp_load_coordinator.h"
#include "data/loading/symbol_precision.h"
#include "data/storage/candle_store.h"

#include <utility>

namespace morvane {
namespace {

std::unique_ptr<ChartLoader> make_loader(const LoaderTools& tools, LoadingHost& host,
                                         CandleStore& store, const LoadingSettings& limits) {
    // A coordinator that cannot be opened does not stop charts from loading: control falls through
    // to the direct loader, just as when `use_coordinator` is false.
    if (limits.use_coordinator) {
        auto coordinator = DpLoadCoordinator::open(tools, store, limits);
        if (succeeded_or_traced("open the load coordinator", coordinator))
            return std::move(*coordinator);
    }
    return std::make_unique<DirectLoader>(tools, host, store.candles());
}

} // namespace

// The order of the members matters. They are built from top to bottom, and the later ones hold
// references to the earlier: the renderer to the slots, precision and events, and the lifecycle
// and cache reset to the loader. They are destroyed from bottom to top, so the listener, and with
// it the feed's connections, is gone before the loader that the handlers call.
struct ChartLoading::Parts {
    Parts(LoadingHost& host, ChartFeed& feed, const ControlReports& control, CandleStore& store,
          const Settings& settings, const Clock& clock, Scheduler& scheduler,
          const LoadingSettings& limits)
        : diagnostics(clock),
          guard(control, clock),
          precision(store, host),
          slots(host, feed),
          renderer(slots, precision, events),
          loader(make_loader(
              {feed, slots, renderer, guard, events, diagnostics, settings, clock, scheduler}, host,
              store, limits)),
          lifecycle(host, slots, *loader, events, scheduler),
          cache_reset(store.candles(), *loader, lifecycle, slots) {
        // Connected ahead of the loader's own handler for the same signal. Qt runs slots in the
        // order of their connection, so the arrival is marked before the loader starts to draw the
        // snapshot.
        QObject::connect(&feed, &ChartFeed::bars_snapshot, &*listener, [this](const PairKey& pair) {
            diagnostics.mark_chart_snapshot_arrived(pair);
        });
        route(feed, &ChartFeed::history_batch, &ChartLoader::handle_history_batch);
        route(feed, &ChartFeed::bars_snapshot, &ChartLoader::handle_bars_snapshot);
        route(feed, &ChartFeed::snapshot_failed, &ChartLoader::handle_snapshot_failed);
        route(feed, &ChartFeed::history_before, &ChartLoader::handle_history_before);
        route(feed, &ChartFeed::history_reset_required,
              &ChartLoader::handle_history_reset_required);
        route(feed, &ChartFeed::live_tail_batch, &ChartLoader::handle_live_tail);
        route(feed, &ChartFeed::last_bar, &ChartLoader::handle_last_bar);
    }

    // Both pointers share `Args`, so a signal and a handler with different parameter types do not
    // compile together. The handler is a pointer to a virtual method, so the call reaches
    // whichever loader was made. The listener is the connection's context object, which is what
    // lets one reset of it end all the routes.
    template <class... Args>
    void route(ChartFeed& feed, void (ChartFeed::*signal)(Args...),
               void (ChartLoader::*handler)(Args...)) {
        QObject::connect(&feed, signal, &*listener, [this, handler](Args... args) {
            guarded_call("chart feed event", [&] { (*loader.*handler)(args...); });
        });
    }

    // The listener doubles as the closed flag. This turns true at the start of `begin_close`,
    // while the loader may still have bars to write.
    bool is_closed() const { return !listener; }

    LoadingEvents events;
    ChartDiagnostics diagnostics;
    BarGuard guard;
    SymbolPrecision precision;
    PanelSlots slots;
    PanelRenderer renderer;
    std::unique_ptr<ChartLoader> loader;
    ChartLifecycleController lifecycle;
    StorageCacheReset cache_reset;
    std::optional<QObject> listener{std::in_place}; // the feed's connections end with it
    // Kept apart from `is_closed`, because `begin_close` may run long before `close`, and the
    // loader must still be closed then.
    bool is_loader_closed = false;
};

// The limits are normalized before `Parts` sees them, so nothing built there works with the raw
// settings.
ChartLoading::ChartLoading(LoadingHost& host, ChartFeed& feed, const ControlReports& control,
                           CandleStore& store, const Settings& settings, const Clock& clock,
                           Scheduler& scheduler, const LoadingSettings& limits)
    : _parts(std::make_unique<Parts>(host, feed, control, store, settings, clock, scheduler,
                                     limits.normalized())) {}

// Defined here because `unique_ptr` needs the complete `Parts` to delete it, and the header only
// declares that type.
ChartLoading::~ChartLoading() = default;

void ChartLoading::arm_startup_chart_init() {
    _parts->lifecycle.arm_startup_chart_init();
}

bool ChartLoading::is_ready_for_charts() const {
    return _parts->lifecycle.is_ready_for_charts();
}

// Sets only the reason; everything else in the request keeps its default.
void ChartLoading::load_panel_data(int slot, LoadReason reason) {
    reload_chart_data(slot, {.reason = reason});
}

void ChartLoading::reload_chart_data(int slot, const LoadRequest& request) {
    _parts->lifecycle.reload_chart_data(slot, request);
}

void ChartLoading::reload_all_charts(const LoadRequest& request) {
    _parts->lifecycle.reload_all_charts(request);
}

void ChartLoading::reload_charts_without_asking(
    const LoadRequest& request, const std::function<bool(LoadablePanel& panel)>& is_wanted) {
    _parts->lifecycle.reload_charts_without_asking(request, is_wanted);
}

void ChartLoading::on_load_data(int slot) {
    _parts->lifecycle.on_load_data(slot);
}

// Goes straight to the loader, past the lifecycle, which is why the host is not asked here. The
// view is checked before the panel pointer is dereferenced, so a slot without a view is left
// alone, as is every slot after `begin_close`.
void ChartLoading::serve_panel_again(int slot) {
    if (_parts->is_closed() || !_parts->slots.view(slot))
        return;
    guarded_call("serve panel again",
                 [&] { _parts->loader->serve_panel_again(slot, *_parts->slots.panel(slot)); });
}

// After `begin_close`, or for a slot without a view, the ask is dropped without an answer.
void ChartLoading::on_lazy_load_requested(int slot, const OlderBarsAsk& ask) {
    if (_parts->is_closed() || !_parts->slots.view(slot))
        return;
    guarded_call("older history request", [&] {
        _parts->loader->handle_lazy_request(slot, *_parts->slots.panel(slot), ask);
    });
}

void ChartLoading::remember_panel_symbol_pair(int slot) {
    _parts->lifecycle.symbol_change_guard().remember_panel_symbol_pair(slot);
}

std::optional<PairKey> ChartLoading::remembered_panel_symbol_pair(int slot) const {
    return _parts->lifecycle.symbol_change_guard().remembered_pair(slot);
}

void ChartLoading::schedule_symbol_change_reload_guard(int slot) {
    _parts->lifecycle.schedule_symbol_change_reload_guard(slot);
}

// The mark is kept with the slots and not with the panel. The direct loader reads it there when it
// shows a snapshot.
void ChartLoading::force_reset_view_once(int slot) {
    _parts->slots.skip_saved_view_once(slot);
}

void ChartLoading::forget_panels() {
    _parts->lifecycle.forget_panels();
}

void ChartLoading::on_reset_storage_cache(UserPrompts& prompts) {
    _parts->cache_reset.run(prompts);
}

// Can be called with or without an earlier `begin_close`, and more than once. The flag is set
// before the loader's `close` runs, so that call is made a single time.
void ChartLoading::close() {
    begin_close();
    if (!std::exchange(_parts->is_loader_closed, true))
        _parts->loader->close();
}

void ChartLoading::begin_close() {
    if (_parts->is_closed())
        return;
    // The listener goes first, so that no feed event reaches a loader that is closing, and
    // `is_closed` is already true for whatever the next steps call back. The loader comes last
    // because the cache reset and the lifecycle hold references to it.
    _parts->listener.reset();
    _parts->cache_reset.close();
    _parts->lifecycle.close();
    _parts->loader->begin_close();
}

bool ChartLoading::is_reading() const {
    return _parts->loader->is_reading();
}

// Still works after `begin_close`, since the loader lives as long as `_parts`; a caller can poll
// this between the two halves of the shutdown.
bool ChartLoading::is_written() {
    return _parts->loader->is_written();
}

LoadingEvents& ChartLoading::events() {
    return _parts->events;
}

ChartDiagnostics& ChartLoading::diagnostics() {
    return _parts->diagnostics;
}

const BarGuard& ChartLoading::bar_guard() const {
    return _parts->guard;
}

const SymbolPrecision& ChartLoading::symbol_precision() const {
    return _parts->precision;
}

// Null with the direct loader, which keeps the base class's answer; the same holds for `weekends`.
std::shared_ptr<HistoryFileStore> ChartLoading::history_store() {
    return _parts->loader->history_store();
}

TradingWeekends* ChartLoading::weekends() {
    return _parts->loader->weekends();
}

} // namespace morvane
