// The whole program, worked with mouse and keyboard. Input goes to the window and not to a widget,
// so a control that is hidden, disabled or covered does not react.
#pragma once

#include "app/shell/dock_policy.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/view/ui/native_chart_view.h"
#include "journeys/patience.h"
#include "support/workstation_fixture.h"

class QAbstractButton;
class QComboBox;

namespace morvane::test {

void click(QWidget& widget);
// The first in sight with this text or tool tip.
QAbstractButton& button_in(const QWidget& parent, const QString& label);
void type_over(QWidget& field, const QString& text);
void click_at(QWidget& widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void drag(QWidget& widget, QPoint from, QPoint to);
// Opens the list and walks to the entry.
void choose(QComboBox& combo, const QString& entry);
// Runs `work` while the dialog that `open` brings up blocks. The work is expected to close it.
void in_dialog(const QString& title, const std::function<void()>& open,
               const std::function<void()>& work);

class Journey : public WorkstationTest {
protected:
    // Like `eventually`, with the patience that a whole window needs. The program's clock moves a
    // step between looks, and each step is one turn of its tasks, as on the real event loop: what a
    // task posts runs at the next look, so that a chain of tasks is not timed as one turn.
    [[nodiscard]] bool in_time(const std::function<bool()>& condition, Millis step = 10ms);
    [[nodiscard]] bool all_go_live();

    void start();
    void exit_by_menu();
    void choose_from_menu(const QString& menu_title, const QString& entry);
    void pick(int slot, const QString& symbol, const QString& timeframe);
    // By its tab, as a trader would; gives what the dock shows.
    QWidget& open_dock(EdgeDock key);
    void activate_window();

    // Moves the clock to the next minute, and waits until this M1 chart shows it.
    [[nodiscard]] bool next_minute_reaches(int slot);

    NativeChartView& view(int slot) { return *panel(slot).view(); }
    ChartCanvas& canvas(int slot) { return view(slot).canvas(); }
    // Its coordinates are the canvas's scene coordinates.
    QWidget& surface(int slot) { return *canvas(slot).plot().viewport(); }
    Candles candles(int slot);
    // "EURUSD M5" for each chart.
    QStringList charts();
    QComboBox& plan_combo();
    QString server_label();

    // Whether the chart holds exactly the server's bars, from its first to its last one.
    testing::AssertionResult agrees_with_server(int slot, bool including_last = true);
    // Whether it does and draws them all, up to the server's newest bar.
    testing::AssertionResult holds_live_bars(int slot);
};

} // namespace morvane::test
