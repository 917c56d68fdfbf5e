// The faint lines in a chart's bottom left corner that tell how the broker gateway is doing.
#pragma once

#include "app/panel/gateway_monitor_status.h"
#include "base/theming/theme_mode.h"

#include <QWidget>

namespace morvane {

class GatewayMonitor : public QWidget {
    Q_OBJECT

public:
    explicit GatewayMonitor(QWidget* parent);

    void set_broker_gateway_monitor_status(const GatewayMonitorStatus& status);
    void clear_broker_gateway_monitor_status();
    const std::vector<MonitorLine>& lines() const { return _lines; }

    // The font shrinks to fit a low room, and a line that is too long is cut short.
    void set_room(const QRect& room);
    void apply_theme(ThemeMode theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _place();

    std::vector<MonitorLine> _lines;
    QRect _room;
    ThemeMode _theme = ThemeMode::Dark;
};

} // namespace morvane
