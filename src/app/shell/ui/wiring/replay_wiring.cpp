#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/accounts/trade_texts.h"

namespace morvane {

void wire_replay(Services& s) {
    ChartReplayCoordinator& replay = s.replay.coordinator();
    s.window.commands().bind(Command::Replay, [&s] { s.replay.start(); });
    // The failure dialog's times read as the trade times do, in the trader's zone.
    s.replay.set_time_text([&s](EpochSeconds time) {
        return format_trade_time_text(double(time), s.settings.get_time_zone());
    });
    // Asked before a chart is reloaded or gets another symbol or timeframe.
    s.panels.set_context_guard(
        [&replay](const QString& question) { return replay.can_change_chart_context(question); });
    // The charts are about to go: the replay ends without a question.
    QObject::connect(&s.panels, &OpenPanels::about_to_close, &s.replay, [&replay] {
        if (is_active(replay.state()) || replay.state() == ReplaySessionState::Failed)
            replay.stop();
    });
    QObject::connect(&s.panels, &OpenPanels::view_attached, &s.replay,
                     [&s, &replay](int slot, NativeChartView* view) {
                         QObject::connect(view, &NativeChartView::replay_event, &s.replay,
                                          [&replay, slot](const QString&, const QString&,
                                                          const QString& name, EpochSeconds time) {
                                              if (slot >= 0)
                                                  replay.handle_replay_event(slot, name, time);
                                          });
                     });
}

} // namespace morvane
