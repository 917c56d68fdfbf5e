// Edits the background and candle colours of one chart.
#pragma once

#include "data/settings/chart_panel_overrides.h"

#include <QDialog>

namespace morvane {

class ColorButton;

class ChartPropertiesDialog : public QDialog {
    Q_OBJECT

public:
    ChartPropertiesDialog(ThemeMode theme, const PanelColors& initial, const PanelColors& defaults,
                          QWidget* parent = nullptr);

    PanelColors values() const;

private:
    void _show(const PanelColors& colors);

    ColorButton* _background;
    ColorButton* _up;
    ColorButton* _down;
};

} // namespace morvane
