// The controls that float over a panel's chart, and their placement.
#pragma once

#include "app/panel/ui/bottom_bar.h"
#include "app/panel/ui/gateway_monitor.h"
#include "app/panel/ui/loading_overlay.h"
#include "app/panel/ui/panel_header.h"
#include "app/panel/ui/status_badge.h"
#include "app/panel/ui/status_toast.h"
#include "app/panel/ui/trade_panel.h"

namespace morvane {

class PanelControls {
public:
    PanelControls(QWidget& panel, ThemeMode theme, Scheduler& scheduler);

    PanelFrame frame() const;
    // Those that stay over the chart, as against the ones that come and go.
    QList<QWidget*> lasting_controls();
    void set_price_scale_width(int width);
    void place_all();
    void place_badges();
    void apply_theme(ThemeMode theme);

    // While a hold lasts, placing waits, and is done once when the last hold ends: a new series
    // can change the price scale's width several times, and each move of a control has the chart
    // place its layers again.
    class Hold {
    public:
        explicit Hold(PanelControls& controls);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PanelControls& _controls;
    };

    // From the lowest to the topmost.
    GatewayMonitor gateway_monitor;
    StatusBadge live_badge;
    StatusBadge countdown_badge;
    TradePanel trade_panel;
    PanelHeader header;
    BottomBar bottom_bar;
    LoadingOverlay loading;
    StatusToast toast;

private:
    QWidget& _panel;
    int _price_scale_width = 62; // until a view has measured its own
    int _holds = 0;
    bool _placing_owed = false;
};

} // namespace morvane
