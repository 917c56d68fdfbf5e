// Edits the sessions' hours and the colours of sessions and separators. It has nothing to confirm:
// every change counts at once.
#pragma once

#include "base/theming/theme_mode.h"
#include "data/settings/sessions_settings.h"

#include <QDialog>
#include <vector>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;

namespace morvane {

class ColorButton;

class SessionsSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // `cached_hours` fill the fields whenever the hours are automatic and there are none.
    SessionsSettingsDialog(ThemeMode theme, const SessionsSettings& settings,
                           SessionHourTexts cached_hours, QWidget* parent = nullptr);

    void apply_theme(ThemeMode theme);
    // Takes the server's hours, unless the user types their own.
    void apply_external_times(const SessionHourTexts& hours);

Q_SIGNALS:
    void changed(const morvane::SessionsSettings& settings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct ColorRow {
        ColorButton* button;
        QDoubleSpinBox* opacity;
    };

    QLayout* _build_color_grid();
    QLayout* _build_hours_grid();
    void _show_settings();
    void _fill_missing_hours();
    void _on_auto_clicked(bool automatic);
    void _on_reset_clicked();

    SessionsSettings _settings;
    SessionHourTexts _cached_hours;
    std::vector<ColorRow> _color_rows;
    QMap<QString, QLineEdit*> _hour_fields;
    QCheckBox* _automatic;
    QCheckBox* _show_times;
    bool _filling = false;
};

} // namespace morvane
