// What chart loading needs of a chart panel and of the chart view inside it.
#pragma once

#include "base/core/time_units.h"
#include "data/market/candle_payload.h"

#include <QString>
#include <memory>
#include <optional>

namespace morvane {

// The bars that it hands back carry the UTC open time, the prices and the volume.
class LoadableView {
public:
    virtual ~LoadableView() = default;

    virtual void set_context(const QString& symbol, const QString& timeframe) = 0;
    virtual void clear_pending_view_state() = 0;

    // These four read the whole stored series, not the part that a replay shows.
    virtual int candle_count() const = 0;
    virtual EpochSeconds first_candle_time() const = 0; // 0 without candles
    virtual std::optional<CandlePayload> last_candle() const = 0;
    virtual Bars candles() const = 0;

    // Every request for older bars ends in one of these two. The view may ask again from inside.
    virtual void prepend_candles(const Bars& bars, const QString& request_id, bool has_more) = 0;
    virtual void lazy_load_error(const QString& request_id) = 0;
    virtual void suspend_lazy_history_temporarily(Millis duration) = 0;

    // While a replay owns the view it gets no older bars.
    virtual bool is_in_replay() const { return false; }
};

enum class AcceptLive : bool { No, Yes };

struct RenderRelease {
    bool hide = true;   // also take the overlay down
    bool force = false; // whichever request the panel is waiting for
};

class LoadablePanel {
public:
    LoadablePanel() = default;
    LoadablePanel(const LoadablePanel&) = delete;
    LoadablePanel& operator=(const LoadablePanel&) = delete;
    virtual ~LoadablePanel() = default;

    // What the panel's selectors show, in upper case. The symbol is normally a bare one.
    virtual QString symbol() const = 0;
    virtual QString timeframe() const = 0;

    // Null until the chart body exists.
    virtual LoadableView* loadable_view() = 0;
    virtual bool ensure_chart_body() = 0;

    // False when the view could not take the bars.
    virtual bool set_bars(const Bars& bars) = 0;
    // One batch: a live tail, or all the bars that were recovered after a gap.
    virtual void apply_live_tail_updates(const Bars& bars) = 0;
    virtual void set_precision(int digits, double min_move) = 0;
    virtual void reset_view_to_default() = 0;

    // The loading overlay. While it is armed until a render, `set_loading(false)` is refused.
    virtual void set_loading(bool loading) = 0;
    virtual void set_loading_message(const QString& message) = 0;
    virtual void arm_loading_until_render(const QString& message, const QString& request_id) = 0;
    virtual bool release_loading_until_render(const QString& request_id, RenderRelease how) = 0;
    virtual void set_error_overlay(const QString& message) = 0;

    // The guard that disables the Reload Data button.
    virtual void set_reload_in_progress(bool busy, const QString& symbol,
                                        const QString& timeframe) = 0;
    virtual bool is_reload_in_progress() const = 0;

    // The live badge and the countdown, which take live values only after AcceptLive::Yes.
    virtual void reset_live_feed_status(const QString& symbol, const QString& timeframe,
                                        AcceptLive accept_live, const QString& message) = 0;
    virtual bool accepts_live_feed_packets() const = 0;
    virtual void set_live_feed_status(const QString& symbol, const QString& timeframe,
                                      const CandlePayload& bar) = 0;
    virtual void seed_live_countdown(const QString& symbol, const QString& timeframe,
                                     const CandlePayload& bar) = 0;

private:
    friend class PanelRef;
    std::shared_ptr<LoadablePanel*> _self = std::make_shared<LoadablePanel*>(this);
};

// A pointer to a panel that becomes null when the panel is destroyed.
class PanelRef {
public:
    PanelRef() = default;
    explicit PanelRef(LoadablePanel& panel) : _panel(panel._self) {}

    LoadablePanel* get() const {
        const auto panel = _panel.lock();
        return panel ? *panel : nullptr;
    }

private:
    std::weak_ptr<LoadablePanel*> _panel;
};

} // namespace morvane
