// The switches in a chart's bottom right corner: sessions, day and week separators, price scale.
#pragma once

#include "app/panel/session_switch.h"
#include "base/theming/theme_mode.h"

#include <QWidget>
#include <map>

class QAbstractButton;

namespace morvane {

class BottomBar : public QWidget {
    Q_OBJECT

public:
    explicit BottomBar(QWidget* parent = nullptr);

    // Neither of these emits a signal. The month separators have no switch here.
    void show_switch(SessionSwitch which, bool on);
    void show_price_scale(bool on);
    bool price_scale_on() const;

    void apply_theme(ThemeMode theme);

Q_SIGNALS:
    void switch_clicked(morvane::SessionSwitch which, bool on);
    void price_scale_clicked(bool on);

private:
    void _add_switch(SessionSwitch which, const QString& letter, const QString& tooltip);

    std::map<SessionSwitch, QAbstractButton*> _switches;
    QAbstractButton* _price_scale_toggle;
};

} // namespace morvane
