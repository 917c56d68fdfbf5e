#include "app/workspace/ui/replay/replay_window_host.h"

#include "app/panel/ui/chart_panel.h"
#include "app/panel/ui/status_toast.h"
#include "app/workspace/ui/open_panels.h"
#include "app/workspace/ui/replay/replay_dialogs.h"
#include "base/core/status_messages.h"
#include "base/theming/current_theme.h"
#include "chart/replay/ui/chart_replay_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "data/loading/chart_loading.h"
#include "data/market/symbol.h"
#include "data/storage/candle_store.h"

#include <algorithm>

namespace morvane {
namespace {

// A panel as the replay sees it. It lives as a child of the panel, and so dies with it.
class ReplayPanelAdapter : public QObject, public ReplayPanel {
public:
    static constexpr const char* NAME = "replayPanelAdapter";

    explicit ReplayPanelAdapter(ChartPanel& panel) : QObject(&panel), _panel(panel) {
        setObjectName(NAME);
    }

    QObject* life() override { return this; }
    QString symbol() const override { return _panel.symbol(); }
    QString timeframe() const override { return _panel.timeframe(); }
    ReplayChart* replay_chart() override {
        NativeChartView* view = _panel.view();
        return view ? &view->replay_layer() : nullptr;
    }
    void apply_replay_default_position() override {
        if (NativeChartView* view = _panel.view())
            view->replay_layer().set_replay_controls_default_position(
                _panel.replay_default_position());
    }

private:
    ChartPanel& _panel;
};

ReplayPanelAdapter& adapter_of(ChartPanel& panel) {
    // Found by name: the class has no meta-object of its own for a typed search.
    QObject* child =
        panel.findChild<QObject*>(ReplayPanelAdapter::NAME, Qt::FindDirectChildrenOnly);
    if (auto* adapter = dynamic_cast<ReplayPanelAdapter*>(child))
        return *adapter;
    return *new ReplayPanelAdapter(panel);
}

} // namespace

ReplayWindowHost::ReplayWindowHost(QWidget& window, OpenPanels& panels, StatusMessages& status,
                                   CurrentTheme& theme, const std::shared_ptr<CandleStore>& store,
                                   ChartFeed& feed, ChartLoading& loading, Scheduler& scheduler,
                                   Workers& workers)
    : _window(window),
      _panels(panels),
      _status(status),
      _theme(theme),
      _loading(loading),
      _scheduler(scheduler),
      _weekends(store->state(), loading.history_store().get()),
      _bar_writes(store->db_path()) {
    // The charts' own record of weekends, so that the replay knows what they have seen.
    TradingWeekends* weekends = loading.weekends() ? loading.weekends() : &_weekends;
    // The candles are owned with the rest of the store.
    const ReplayStores stores{std::shared_ptr<CandleRepository>(store, &store->candles()),
                              &loading.bar_guard(), loading.history_store(), weekends,
                              &_bar_writes};
    _coordinator =
        std::make_unique<ChartReplayCoordinator>(*this, stores, &feed, scheduler, workers);
    connect(&_theme, &CurrentTheme::changed, this, [this](ThemeMode mode) {
        if (_checking)
            _checking->apply_theme(mode);
    });
}

ReplayWindowHost::~ReplayWindowHost() {
    _coordinator.reset();
    delete _checking;
}

void ReplayWindowHost::start() {
    if (_coordinator->start_requested())
        return;
    bool any_view = false;
    for (ChartPanel* panel : _panels.all())
        any_view = any_view || (panel && panel->view());
    status_message(_panels.count() == 0 || any_view
                       ? QString("Open a chart first to use replay.")
                       : QString("Chart replay could not find a valid chart."),
                   REPLAY_STATUS_DURATION);
}

std::vector<ReplayPanel*> ReplayWindowHost::replay_panels() {
    std::vector<ReplayPanel*> panels;
    for (ChartPanel* panel : _panels.all())
        panels.push_back(panel ? &adapter_of(*panel) : nullptr);
    return panels;
}

QString ReplayWindowHost::full_symbol(const QString& symbol) {
    return morvane::full_symbol(symbol);
}

// A message of the replay takes the place of its last one while that is still on a chart. The
// checking dialog and the click that picks the start move the focus, and the next message would
// otherwise appear on another chart beside the last, both telling the user what to do.
void ReplayWindowHost::status_message(const QString& text, Millis duration) {
    ChartPanel* last = _status_slot ? _panels.at(*_status_slot) : nullptr;
    if (!last || _status_text.isEmpty() || last->toast().message() != _status_text) {
        const auto& panels = _panels.all();
        const auto found = std::ranges::find(panels, _panels.panel_for_toast({}));
        _status_slot = found == panels.end()
                           ? std::nullopt
                           : std::optional<int>(static_cast<int>(found - panels.begin()));
    }
    _status_text = text.trimmed();
    _status.show_chart_panel_toast(text, std::nullopt, duration, _status_slot);
}

// Shown without running any events: a click on a chart may have brought it here, and a queued
// switch of workspace would delete that chart beneath its own handler.
void ReplayWindowHost::show_checking(const QString& message) {
    if (!_checking) {
        _checking = new ReplayCheckingDialog(&_window, message, _theme.mode());
    } else {
        _checking->apply_theme(_theme.mode());
        _checking->set_message(message);
        _checking->set_progress(std::nullopt);
    }
    _checking->show();
    _checking->raise();
}

void ReplayWindowHost::set_checking_progress(std::optional<int> percent, const QString& message) {
    if (!_checking)
        show_checking(REPLAY_CHECKING_TITLE);
    _checking->set_progress(percent,
                            message.isEmpty() ? QString("Fetching replay data...") : message);
}

void ReplayWindowHost::hide_checking() {
    if (!_checking)
        return;
    _checking->hide();
    _checking->deleteLater();
    _checking = nullptr;
}

// On the heap and held by a guard: the window may close while the dialog's own loop runs, and
// take the dialog with it.
QString ReplayWindowHost::show_failure(const ReplayAvailabilityResult& result) {
    const QString message = replay_failure_message(result, [this](EpochSeconds time) {
        const QString text = time > 0 && _time_text ? _time_text(time) : QString();
        return text.isEmpty() ? replay_time_text(time) : text;
    });
    QPointer<ReplayFailureDialog> dialog =
        new ReplayFailureDialog(&_window, "Replay cannot start from this point", message,
                                result.earliest_common_start > 0, _theme.mode());
    dialog->exec();
    if (!dialog)
        return "close";
    const QString choice = dialog->choice();
    delete dialog;
    return choice;
}

bool ReplayWindowHost::confirm_change(const QString& question) {
    QPointer<ReplayParticipantChangeDialog> box =
        new ReplayParticipantChangeDialog(&_window, question, _theme.mode());
    const int answer = box->exec();
    delete box;
    return answer == QMessageBox::Yes;
}

// Bars that reached the pair while the chart replayed were kept from it: the chart is shown its
// pair's bars again, as a panel that opens on the pair is. Later, so that a change under way lands
// first, and only while the same panel is open.
void ReplayWindowHost::live_restored(int panel_idx) {
    QPointer<ChartPanel> panel = _panels.at(panel_idx);
    if (!panel)
        return;
    _scheduler.post(this, [this, panel, panel_idx] {
        if (panel && _panels.at(panel_idx) == panel && panel->view())
            _loading.serve_panel_again(panel_idx);
    });
}

} // namespace morvane
