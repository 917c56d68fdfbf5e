// Keeps a workstation saving: it draws, changes settings, trades and pages through history without
// a pause, and reports each save.
#pragma once

#include "busy_trader/stored_days.h"

namespace morvane {
struct Services;
}

namespace morvane::test {

class BusyTrader {
public:
    // The workspace must have two charts, the first of them on this symbol.
    static constexpr char SYMBOL[] = "XAUUSD";

    // Saves of the favourite kind fill most of the time, so that a kill is likely to hit one.
    BusyTrader(Services& services, StoredDays& days, QString favourite_kind)
        : _app(services), _days(days), _favourite_kind(std::move(favourite_kind)) {}

    // One turn. The first that finds the charts open reports what earlier runs have left.
    void work();

private:
    void _report_found();
    void _draw();
    void _change_setting();
    void _change_settings_file();
    void _trade();
    void _browse_history();

    Services& _app;
    StoredDays& _days;
    QString _favourite_kind;
    bool _is_ready = false;
    int _turns_on_chart = 0;
};

} // namespace morvane::test
