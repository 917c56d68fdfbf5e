#include "busy_trader/busy_trader.h"

#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/services.h"
#include "busy_trader/report.h"
#include "chart/canvas/ui/chart_canvas.h"
#include "chart/drawings/ui/drawings_layer.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/demo/demo_engine.h"

#include <QRandomGenerator>

namespace morvane::test {
namespace {

using namespace drawings;

const TradeSessionId SESSION = "demo:1001";
const QStringList DAY_FILE_TIMEFRAMES{"M15", "M30", "H1", "H2", "H4"};
constexpr int DRAWING_NAMES = 20;
constexpr int TURNS_PER_CHART = 20;
constexpr int FAVOURITE_SAVES_PER_TURN = 30;
constexpr double LOT = 0.01;

int random_from(int lowest, int highest) {
    return QRandomGenerator::global()->bounded(lowest, highest + 1);
}

QString random_of(const QStringList& choices) {
    return choices.at(QRandomGenerator::global()->bounded(choices.size()));
}

QString position_key(Ticket ticket) {
    return "position/" + QString::number(ticket);
}

template <class Save>
void reported_save(const QString& key, const QString& value, Save save) {
    report({"saving", key, value});
    report({save() ? "saved" : "failed", key, value});
}

} // namespace

void BusyTrader::work() {
    const NativeChartView* first = _app.panels.at(0)->view();
    if (!first || first->all_candles().empty() || !_app.panels.at(1)->view())
        return;
    if (!std::exchange(_is_ready, true))
        _report_found();
    const auto repeat = [this](const char* kind, void (BusyTrader::*save)()) {
        for (int left = _favourite_kind == kind ? FAVOURITE_SAVES_PER_TURN : 1; left > 0; --left)
            (this->*save)();
    };
    repeat("drawing", &BusyTrader::_draw);
    repeat("setting", &BusyTrader::_change_setting);
    repeat("file", &BusyTrader::_change_settings_file);
    repeat("position", &BusyTrader::_trade);
    _browse_history();
}

void BusyTrader::_report_found() {
    for (const DrawingShape& shape : _app.panels.at(0)->view()->export_drawings_state().shapes)
        report({"found", "drawing/" + shape.id,
                QString::number(std::get<AtPrice>(shape.geometry).price)});
    report({"found", "setting", QString::number(_app.settings.get(setting::UPDATE_FLUSH_MS))});
    report({"found", "file", _app.settings_file.get_last_notified_update_version()});

    const auto closed = _app.demo_engine->history_summary(SESSION).value();
    for (const ClosedTradeRow& trade : closed)
        report({"found", position_key(trade.position), "closed"});
    const auto open = _app.demo_engine->positions(SESSION).value();
    for (const PositionRow& position : open)
        report({"found", position_key(position.ticket), "open"});
    report({"ready"});
}

// Adds a line, or moves the one that has the name already.
void BusyTrader::_draw() {
    NativeChartView& view = *_app.panels.at(0)->view();
    const int price = random_from(1000, 9000);
    const DrawingShape line{.id = QString::number(random_from(1, DRAWING_NAMES)),
                            .kind = ShapeKind::HLine,
                            .owner_slot = 0,
                            .geometry = AtPrice{static_cast<double>(price)}};
    reported_save("drawing/" + line.id, QString::number(price), [&] {
        if (view.export_drawings_state().find(line.id))
            view.drawings_layer().document.update_shape(line, EditOp::Update);
        else
            view.drawings_layer().document.append_shape(line);
        return _app.chart_sync.persistence().owned().flush_and_wait(1h);
    });
}

void BusyTrader::_change_setting() {
    const auto& flush = setting::UPDATE_FLUSH_MS;
    const int value = random_from(flush.minimum, flush.maximum);
    reported_save("setting", QString::number(value),
                  [&] { return _app.settings.set(flush, value); });
}

void BusyTrader::_change_settings_file() {
    const QString text = QString::number(random_from(1, 1000));
    reported_save("file", text,
                  [&] { return _app.settings_file.set_last_notified_update_version(text); });
}

void BusyTrader::_trade() {
    DemoEngine& engine = *_app.demo_engine;
    // Refused until the chart has brought a live price.
    const auto opened = engine.order_create(SESSION, {SYMBOL, OrderKind::Buy, LOT});
    if (!opened)
        return;
    report({"saved", position_key(opened->position), "open"});

    if (const auto open = engine.positions(SESSION).value(); open.size() > 1) {
        const Ticket oldest = open.front().ticket;
        reported_save(position_key(oldest), "closed",
                      [&] { return engine.position_close(SESSION, {oldest}); });
    }
}

void BusyTrader::_browse_history() {
    _days.report_new_ones();
    ChartPanel& panel = *_app.panels.at(1);
    if (!panel.accepts_live_feed_packets())
        return;
    if (_turns_on_chart++ % TURNS_PER_CHART == 0) {
        panel.pick(random_of(DEFAULT_SYMBOLS), random_of(DAY_FILE_TIMEFRAMES));
        return;
    }
    ChartCanvas& canvas = panel.view()->canvas();
    const auto [bars, prices] = canvas.view_range();
    canvas.set_view_range({bars.shifted(-bars.low), prices});
}

} // namespace morvane::test
