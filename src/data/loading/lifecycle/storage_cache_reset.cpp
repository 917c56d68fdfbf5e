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
#include <mutex>

namespace morvane {
namespace {

const QString TITLE = "Reset Cache";

QString count_text(std::int64_t count) {
    return grouped_text(static_cast<double>(count), 0);
}

} // namespace

// What the reset shares with the store's thread, which may answer after the reset is gone.
struct StorageCacheReset::Answers {
    std::mutex mutex;
    StorageCacheReset* owner = nullptr;

    // The call runs on the reset's thread, unless the reset has been closed before it arrives. The
    // receiver, and every call still posted to it, goes with the reset, which keeps these answers.
    template <class Call>
    void post(Call call) {
        const std::lock_guard lock(mutex);
        if (owner)
            QMetaObject::invokeMethod(
                &owner->_receiver,
                [this, call = std::move(call)] {
                    if (StorageCacheReset* reset = current_owner())
                        call(*reset);
                },
                Qt::QueuedConnection);
    }

    StorageCacheReset* current_owner() {
        const std::lock_guard lock(mutex);
        return owner;
    }
};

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
    : _candles(candles),
      _loader(loader),
      _lifecycle(lifecycle),
      _slots(slots),
      _answers(std::make_shared<Answers>()) {
    _answers->owner = this;
}

StorageCacheReset::~StorageCacheReset() {
    close();
}

void StorageCacheReset::close() {
    const std::lock_guard lock(_answers->mutex);
    _answers->owner = nullptr;
}

void StorageCacheReset::run(UserPrompts& prompts) {
    if (_is_counting)
        return;
    const std::shared_ptr<HistoryFileStore> day_files = _loader.history_store();
    if (!day_files) {
        _ask(prompts, HistoryCacheCounts{});
        return;
    }
    // The count walks the whole folder, after the days still queued.
    _is_counting = true;
    day_files->queue_count_history_cache_records(
        [answers = _answers, prompts = &prompts](Result<HistoryCacheCounts> days) {
            answers->post([prompts, days = std::move(days)](StorageCacheReset& reset) {
                reset._ask(*prompts, days);
            });
        });
}

void StorageCacheReset::_ask(UserPrompts& prompts, const Result<HistoryCacheCounts>& days) {
    _is_counting = false;
    const Counts counts = _count_storage_cache_records(days.value_or(HistoryCacheCounts{}));
    if (!prompts.confirm(TITLE, counts.question()) || !_lifecycle.confirm_reload())
        return;
    // Nothing that was loaded before is written after this, so the deletion, which comes after
    // the days already queued, leaves no file of theirs; and until it is done the day files
    // answer as empty, so a chart loading meanwhile never reads one that is being deleted.
    // The candle tables are emptied where the days were, after the cache writer's last write and
    // before any chart reloads, since a reload writes candles that a later clearing would delete.
    // The store outlives the loader, and so the thread that answers.
    _loader.clear_history_file_cache([answers = _answers, prompts = &prompts,
                                      candles = &_candles](Result<HistoryCacheCounts> days) {
        Result<Counts> deleted = _reset_storage_cache_records(*candles, days);
        answers->post([prompts, deleted = std::move(deleted)](StorageCacheReset& reset) {
            reset._finish(*prompts, deleted);
        });
    });
}

void StorageCacheReset::_finish(UserPrompts& prompts, const Result<Counts>& deleted) {
    // After a failure too, since the charts have lost their sessions either way.
    _reload_charts_after_storage_reset();
    if (deleted)
        prompts.inform(TITLE, deleted->report());
    else
        prompts.warn(TITLE, "Failed to reset cache:\n" + deleted.error().message);
}

StorageCacheReset::Counts
StorageCacheReset::_count_storage_cache_records(const HistoryCacheCounts& days) {
    return {days, _candles.count_candle_cache_records().value_or(CandleCacheCounts{})};
}

Result<StorageCacheReset::Counts>
StorageCacheReset::_reset_storage_cache_records(CandleRepository& repository,
                                                const Result<HistoryCacheCounts>& days) {
    if (!days)
        return fail(days.error());
    const Result<CandleCacheCounts> candles = repository.clear_all_candle_cache();
    if (!candles)
        return fail(candles.error());
    return Counts{*days, *candles};
}

void StorageCacheReset::_reload_charts_after_storage_reset() {
    for (int slot = 0; slot < _slots.count(); ++slot) {
        LoadablePanel& panel = *_slots.panel(slot);
        // A replay begun since the question keeps its chart, which loads again when it ends.
        if (const LoadableView* view = panel.loadable_view(); view && view->is_in_replay())
            continue;
        panel.set_loading_message("Loading ...");
        panel.set_loading(true);
        if (panel.loadable_view())
            panel.set_bars({});
        show_live_status(panel, "Cache reset. Reloading history...");
    }
    _lifecycle.reload_charts_without_asking({.reason = LoadReason::ResetCache}, nullptr);
}

} // namespace morvane
