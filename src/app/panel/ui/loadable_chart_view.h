// Presents a chart view to chart loading, which knows nothing of charts.
#pragma once

#include "data/loading/loadable_panel.h"

namespace morvane {

// A forward declaration is enough here, as the class holds just a reference; the calls into the
// view are in the .cpp.
class NativeChartView;

class LoadableChartView final : public LoadableView {
public:
    explicit LoadableChartView(NativeChartView& view) : _view(view) {}

    void set_context(const QString& symbol, const QString& timeframe) override;
    void clear_pending_view_state() override;

    int candle_count() const override;
    EpochSeconds first_candle_time() const override;
    std::optional<CandlePayload> last_candle() const override;
    Bars candles() const override;

    void prepend_candles(const Bars& bars, const QString& request_id, bool has_more) override;
    void lazy_load_error(const QString& request_id) override;
    void suspend_lazy_history_temporarily(Millis duration) override;
    bool is_in_replay() const override;

private:
    // Not owned: the view must outlive this adapter. Being a reference, it cannot be pointed at
    // another view later.
    NativeChartView& _view;
};

} // namespace morvane
