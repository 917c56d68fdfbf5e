// Edits the general settings. It stores nothing: read its values once it is accepted.
#pragma once

#include "base/core/time_units.h"
#include "base/theming/theme_mode.h"
#include "data/settings/general_settings.h"

#include <QDialog>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QSpinBox;

namespace morvane {

class TimeZoneComboBox;

class GeneralSettingsDialog : public QDialog {
    Q_OBJECT

public:
    GeneralSettingsDialog(ThemeMode theme, const GeneralSettings& values, EpochSeconds now,
                          QWidget* parent = nullptr);

    GeneralSettings values() const;
    // To be written only when the user changed the count or pressed "Reset".
    CandleCount candle_count() const;

Q_SIGNALS:
    void sound_test_requested(int sound_id);

private:
    void _add_display_rows();
    void _add_navigation_rows();
    void _add_magnet_rows();
    void _add_section(const QString& title, int gap);
    QWidget* _add_row(const QString& label, const setting::Whole& setting,
                      int GeneralSettings::* value);
    QWidget* _add_row(const QString& label, const setting::Decimal& setting,
                      double GeneralSettings::* value, int decimals, double step);
    QLayout* _build_buttons();
    void _show(const GeneralSettings& values);

    // What the controls were last filled from; it also holds the values that have no row.
    GeneralSettings _shown;
    bool _was_reset = false;

    QFormLayout* _form;
    TimeZoneComboBox* _time_zone;
    QComboBox* _alert_sound;
    QComboBox* _magnet_mode;
    std::vector<std::pair<QSpinBox*, int GeneralSettings::*>> _whole_boxes;
    std::vector<std::pair<QDoubleSpinBox*, double GeneralSettings::*>> _decimal_boxes;
};

} // namespace morvane
