// The controls for how charts look in one theme.
#pragma once

#include "data/settings/chart_panel_settings.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace morvane {

class ColorButton;

class ChartThemePage : public QWidget {
    Q_OBJECT

public:
    static constexpr int SPACING = 8;

    ChartThemePage();

    ChartThemeSettings settings() const;
    void show_settings(const ChartThemeSettings& settings);

Q_SIGNALS:
    // Also for each control that `show_settings` changes.
    void changed();

private:
    ColorButton* _make_color_button();

    QComboBox* _chart_type;
    ColorButton* _up = _make_color_button();
    ColorButton* _down = _make_color_button();
    ColorButton* _axis_text = _make_color_button();
    ColorButton* _background = _make_color_button();
    ColorButton* _grid = _make_color_button();
    QDoubleSpinBox* _grid_opacity;
    QSpinBox* _grid_width;
    ColorButton* _last_price_text = _make_color_button();
};

} // namespace morvane
