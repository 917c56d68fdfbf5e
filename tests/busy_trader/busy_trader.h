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

    BusyTrader(Services& services, StoredDays& days) : _app(services), _days(days) {}

    // One turn. The first that finds the charts open reports what earlier runs have left.
    void work();

private:
    void _report_found();
    void _draw();
    void _change_settings();
    void _trade();
    void _browse_history();

    Services& _app;
    StoredDays& _days;
    bool _is_ready = false;
    int _turns_on_chart = 0;
};

} // namespace morvane::test
