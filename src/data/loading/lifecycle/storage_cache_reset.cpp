#include "data/loading/lifecycle/storage_cache_reset.h"

#include "base/core/numbers.h"
#include "base/core/text.h"
#include "data/loading/chart_loader.h"
#include "data/loading/lifecycle/chart_lifecycle_controller.h"
#include "data/loading/loading_host.h"
#include "data/loading/panel_slots.h"
#include "data/storage/candle_repository.h"
#include "data/storage/history_file_store.h"

#include <algorithm>
#include <array>

namespace morvane {
namespace {

const QString TITLE = "Reset Cache";

QString count_text(std::int64_t count) {
    return grouped_text(static_cast<double>(count), 0);
}

} // namespace

struct StorageCacheReset::Counts {
    HistoryCacheCounts days;
    CandleCacheCounts candles;

    QString question() const {
        return format_text(
            "This will delete {} history file cache item(s) ({}) and {} indexed day row(s).\n\n"
            "It will also clear {} legacy candle database record(s), if any.\n\n"
            "All charts will reload and request history from the DP again.\n\n"
            "Do you want to continue?",
            count_text(days.history_files), format_cache_bytes(days.history_bytes),
            count_text(days.history_days), count_text(candles.total()));
    }

    QString report() const {
        return format_text("Deleted {} history cache file(s), {} indexed day row(s), and {} legacy "
                           "candle record(s). Charts will reload now.",
                           count_text(days.history_files), count_text(days.history_days),
                           count_text(candles.total()));
    }
};

QString format_cache_bytes(std::int64_t bytes) {
    constexpr std::array UNITS{"B", "KB", "MB", "GB"};
    constexpr double STEP = 1024.0;
    auto size = static_cast<double>(std::max<std::int64_t>(bytes, 0));
    std::size_t unit = 0;
    for (; size >= STEP && unit + 1 < UNITS.size(); ++unit)
        size /= STEP;
    return format_text("{} {}", grouped_text(size, unit == 0 ? 0 : 1), UNITS[unit]);
}

StorageCacheReset::StorageCacheReset(CandleRepository& candles, ChartLoader& loader,
                                     ChartLifecycleController& lifecycle, PanelSlots& slots)
    : _candles(candles), _loader(loader), _lifecycle(lifecycle), _slots(slots) {}

void StorageCacheReset::run(UserPrompts& prompts) {
    if (!prompts.confirm(TITLE, _count_storage_cache_records().question()) ||
        !_lifecycle.confirm_reload())
        return;
    _loader.reset_runtime_state();
    const Result<Counts> deleted = _reset_storage_cache_records();
    // After a failure too, since the charts have lost their sessions either way.
    _reload_charts_after_storage_reset();
    if (deleted)
        prompts.inform(TITLE, deleted->report());
    else
        prompts.warn(TITLE, "Failed to reset cache:\n" + deleted.error().message);
}

StorageCacheReset::Counts StorageCacheReset::_count_storage_cache_records() {
    Counts counts;
    if (HistoryFileStore* day_files = _loader.history_store())
        counts.days = day_files->count_history_cache_records().value_or(HistoryCacheCounts{});
    counts.candles = _candles.count_candle_cache_records().value_or(CandleCacheCounts{});
    return counts;
}

Result<StorageCacheReset::Counts> StorageCacheReset::_reset_storage_cache_records() {
    HistoryFileStore* day_files = _loader.history_store();
    const Result<HistoryCacheCounts> days =
        day_files ? day_files->clear_history_cache() : HistoryCacheCounts{};
    if (!days)
        return fail(days.error());
    const Result<CandleCacheCounts> candles = _candles.clear_all_candle_cache();
    if (!candles)
        return fail(candles.error());
    return Counts{*days, *candles};
}

void StorageCacheReset::_reload_charts_after_storage_reset() {
    for (int slot = 0; slot < _slots.count(); ++slot) {
        LoadablePanel& panel = *_slots.panel(slot);
        panel.set_loading_message("Loading ...");
        panel.set_loading(true);
        if (panel.loadable_view())
            panel.set_bars({});
        show_live_status(panel, "Cache reset. Reloading history...");
        _lifecycle.reload_without_asking(slot, {.reason = LoadReason::ResetCache});
    }
}

} // namespace morvane
