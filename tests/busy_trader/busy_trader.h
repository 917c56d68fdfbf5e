// Keeps a workstation saving: it draws, sets price alerts, changes settings and the theme,
// trades on the demo account through order entry and pages through history without a pause,
// and reports each save.
#pragma once

#include "busy_trader/stored_days.h"
#include "trading/model/trade_codes.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSet>

namespace morvane {
struct Services;
}

namespace morvane::test {

class BusyTrader {
public:
    // The workspace must have two charts, the first of them on this symbol.
    static constexpr char SYMBOL[] = "XAUUSD";

    // Saves of the favourite kind fill most of the time, so that a kill is likely to hit one.
    BusyTrader(Services& services, StoredDays& days, QString favourite_kind);

    // One turn. The first that finds the charts open reports what earlier runs have left.
    void work();

private:
    void _report_found();
    // What the program tells the trader of an order, a close or a cancel.
    void _hear(const QString& message);
    void _draw();
    void _change_setting();
    void _change_settings_file();
    void _change_theme();
    // Adds a price alert far above the price, or moves the one that has the name already.
    void _set_alert();
    void _report_alerts(const QString& verb);
    // Each acts at most once in its own gap; one that sends an order says "sent order" first.
    void _open_position();
    void _place_pending_order();
    void _close_oldest();
    void _move_stop();
    void _browse_history();
    // Reports, under the verb, what the stores of the trades now hold and the last report did not.
    void _report_trades(const QString& verb);
    bool _may_send(const QString& kind);

    Services& _app;
    StoredDays& _days;
    QString _favourite_kind;
    bool _is_ready = false;
    int _turns_on_chart = 0;
    // What was last reported of each trading key.
    QMap<QString, QString> _trades;
    // The order keys whose stops have been told.
    QHash<QString, bool> _stops_told;
    QSet<Ticket> _open;
    QHash<Ticket, bool> _cancelling;
    QHash<QString, QElapsedTimer> _since_sent; // By kind of action.
    QElapsedTimer _since_report;
    QElapsedTimer _since_ready;
    // The settings file is saved on the writer's thread; one save at a time is under way, so that a
    // start finds the last reported saved or the one under way.
    bool _is_saving_file = false;
    // So are the theme, in the same file, and the alerts, each on its own thread.
    bool _is_saving_theme = false;
    bool _is_saving_setting = false;
    bool _is_saving_alert = false;
    QObject _saves; // hears the saves while this lasts
};

} // namespace morvane::test
