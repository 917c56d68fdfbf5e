// One pane of the workspace: a chart view with its header and the controls that float over it. The
// panel owns what is selected and joins the parts; reach each part through its accessor.
#pragma once

#include "app/panel/trade_ui_state.h"
#include "base/core/json_fwd.h"
#include "base/theming/theme_mode.h"
#include "data/feeds/feed_stats.h"
#include "data/loading/loadable_panel.h"
#include "data/market/pair_key.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

namespace morvane {

class CandleCountdown;
class Clock;
class GatewayMonitor;
class LiveFeedStatus;
class LoadingOverlay;
class NativeChartView;
class PanelHeader;
class PanelSessions;
class Scheduler;
class SessionTimesSource;
class StatusToast;
class TradePanel;

class ChartPanel : public QWidget, public LoadablePanel {
    Q_OBJECT

public:
    // May put a question to the user. The panel keeps its pair and stays live until it answers.
    using ChangeGuard = std::function<bool()>;

    // Starts on the first symbol and M1, without a view. All panels share one source of session
    // times, which must outlive them.
    ChartPanel(const QStringList& symbols, ThemeMode theme, const Clock& clock,
               Scheduler& scheduler, SessionTimesSource& session_times, QWidget* parent = nullptr);
    ~ChartPanel() override;

    // The parts. The view is null until `ensure_chart_body`, and is never replaced.
    NativeChartView* view() const;
    PanelHeader& header();
    TradePanel& trade_panel();
    // Once a Parallel trade has opened: the view drops its draft line without reporting it, and
    // the Parallel button shows off.
    void clear_parallel_trade_draft();
    LoadingOverlay& loading_overlay();
    StatusToast& toast();
    GatewayMonitor& gateway_monitor();
    CandleCountdown& countdown();
    PanelSessions& sessions();
    const LiveFeedStatus& live_status() const;

    // Identity: the panel id is the slot, from 0; the chart id counts from 1.
    int panel_id() const { return _panel_id; }
    void set_panel_id(int panel_id);
    int chart_id() const { return _chart_id; }
    void set_chart_id(int chart_id);

    // The selection. A blank symbol or timeframe stands for the current one.
    QString symbol() const override { return _selection.symbol; }
    QString timeframe() const override { return _selection.timeframe; }
    void set_symbols(const QStringList& symbols);
    void set_symbol_tooltips(const QHash<QString, QString>& tooltips);
    // Asks nobody and emits nothing.
    void set_selection(const QString& symbol, const QString& timeframe);
    // As if the user had picked it: asks the guard, then emits `selection_changed`.
    void pick(const QString& symbol, const QString& timeframe = {});
    void set_change_guard(ChangeGuard guard) { _change_guard = std::move(guard); }

    // Absent until a bar of the selected symbol has been shown.
    std::optional<LastPrice> last_price() const { return _last_price; }

    bool sync_tools_enabled() const;
    // Does not emit `sync_tools_toggled`.
    void set_sync_tools_enabled(bool enabled);

    // The look. A theme also reaches the view; its colours in the settings do not until those are
    // applied again.
    void apply_theme(ThemeMode theme);
    // The theme's section, then "shared", then this panel's overrides; the later wins.
    void apply_chart_panel_settings(const Json& settings, ThemeMode theme);
    // They take effect when the settings are next applied.
    void set_panel_overrides(const Json& overrides);
    void set_reset_view_defaults(int visible_bars, int right_margin_bars);

    void set_global_live_line_state(LiveLineState state);
    void set_live_feed_error(const QString& message);

    // Where the view's replay controls start out.
    QPoint replay_default_position() const;

    QSize minimumSizeHint() const override;

    // For chart loading.
    LoadableView* loadable_view() override;
    bool ensure_chart_body() override;
    bool set_bars(const Bars& bars) override;
    void apply_live_tail_updates(const Bars& bars) override;
    void set_precision(int digits, double min_move) override;
    void reset_view_to_default() override;
    void set_loading(bool loading) override;
    void set_loading_message(const QString& message) override;
    void arm_loading_until_render(const QString& message, const QString& request_id) override;
    bool release_loading_until_render(const QString& request_id, RenderRelease how) override;
    void set_error_overlay(const QString& message) override;
    void set_reload_in_progress(bool busy, const QString& symbol,
                                const QString& timeframe) override;
    bool is_reload_in_progress() const override { return _reload_in_progress; }
    void reset_live_feed_status(const QString& symbol, const QString& timeframe,
                                AcceptLive accept_live, const QString& message) override;
    bool accepts_live_feed_packets() const override;
    void set_live_feed_status(const QString& symbol, const QString& timeframe,
                              const CandlePayload& bar) override;
    void seed_live_countdown(const QString& symbol, const QString& timeframe,
                             const CandlePayload& bar) override;

Q_SIGNALS:
    void selection_changed(const QString& symbol, const QString& timeframe);

    void load_data_requested();
    void sync_tools_toggled(bool enabled);
    void alerts_requested();
    void properties_requested();

    void trade_ui_changed(const morvane::TradeUiState& state);
    void trade_action_requested(const morvane::TradePanelAction& action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Parts;

    void _wire_header();
    void _wire_trade_panel();
    void _wire_status();
    void _wire_bottom_bar();
    void _wire_view(NativeChartView& view);
    void _wire_trade_tools(NativeChartView& view);
    void _brief_view(NativeChartView& view);
    void _arrange();
    void _place_view(NativeChartView& view);
    void _show_switches_to_view();
    void _show_live_status();

    PairKey _completed(const QString& symbol, const QString& timeframe) const;
    void _select(const PairKey& pair);
    void _on_timeframe_minutes_requested(int minutes);
    void _remember_last_price(const Bars& bars);

    std::unique_ptr<Parts> _parts;
    PairKey _selection{QString(), QString()};
    ChangeGuard _change_guard;
    std::optional<LastPrice> _last_price;
    int _panel_id = 0;
    int _chart_id = 1;
    bool _reload_in_progress = false;
};

} // namespace morvane
