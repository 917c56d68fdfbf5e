// Paints one alert on a chart.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/alerts/alert_item_layout.h"

#include <QFont>
#include <QPainterPath>
#include <QString>

class QPainter;

namespace morvane {

struct AlertLook {
    QString price_text;
    QFont font;
    ThemeMode theme = ThemeMode::Dark;
    bool flashing = false;
    AlertPart hovered = AlertPart::None;
};

void paint_alert(QPainter& painter, const AlertItemLayout& layout, const AlertLook& look);

// All that takes the mouse.
QPainterPath alert_shape(const AlertItemLayout& layout);

} // namespace morvane
