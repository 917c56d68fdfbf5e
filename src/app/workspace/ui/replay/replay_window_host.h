// The window's side of chart replay: it owns the session, shows its dialogs and status texts, and
// hands it the open panels.
#pragma once

#include "app/workspace/ui/replay/replay_dialogs.h"
#include "chart/replay/replay_bar_queue.h"
#include "chart/replay/replay_coordinator.h"
#include "data/loading/history/trading_weekends.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace morvane {

class CandleStore;
class ChartFeed;
class ChartLoading;
class CurrentTheme;
class OpenPanels;
class StatusMessages;

class ReplayWindowHost : public QObject, public ReplayHost {
    Q_OBJECT

public:
    ReplayWindowHost(QWidget& window, OpenPanels& panels, StatusMessages& status,
                     CurrentTheme& theme, const std::shared_ptr<CandleStore>& store,
                     ChartFeed& feed, ChartLoading& loading, Scheduler& scheduler,
                     Workers& workers);
    ~ReplayWindowHost() override;

    ChartReplayCoordinator& coordinator() { return *_coordinator; }
    // The top bar's Replay.
    void start();
    // How the failure dialog writes a time; the local date and time until set.
    void set_time_text(std::function<QString(EpochSeconds)> time_text) {
        _time_text = std::move(time_text);
    }

    // ReplayHost.
    std::vector<ReplayPanel*> replay_panels() override;
    QString full_symbol(const QString& symbol) override;
    void status_message(const QString& text, Millis duration) override;
    void show_checking(const QString& message) override;
    void set_checking_progress(std::optional<int> percent, const QString& message) override;
    void hide_checking() override;
    QString show_failure(const ReplayAvailabilityResult& result) override;
    bool confirm_change(const QString& question) override;
    void live_restored(int panel_idx) override;

private:
    QWidget& _window;
    OpenPanels& _panels;
    StatusMessages& _status;
    CurrentTheme& _theme;
    ChartLoading& _loading;
    Scheduler& _scheduler;
    TradingWeekends _weekends;
    // Outlives the coordinator, and on its way out waits for the last bars.
    ReplayBarQueue _bar_writes;
    std::unique_ptr<ChartReplayCoordinator> _coordinator;
    QPointer<ReplayCheckingDialog> _checking;
    std::function<QString(EpochSeconds)> _time_text;
    // Where the last message of the replay was put, and what it said.
    std::optional<int> _status_slot;
    QString _status_text;
};

} // namespace morvane
