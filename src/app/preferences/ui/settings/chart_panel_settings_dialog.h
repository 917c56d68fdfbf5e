// Edits the look of all charts. It opens at the screen's left, so that the preview can be seen.
#pragma once

#include "data/settings/chart_panel_settings.h"

#include <QDialog>

class QCheckBox;

namespace morvane {

class ChartThemePage;

class ChartPanelSettingsDialog : public QDialog {
    Q_OBJECT

public:
    ChartPanelSettingsDialog(ThemeMode theme, const ChartPanelSettings& settings,
                             const ChartPanelSettings& defaults, QWidget* parent = nullptr);

    ChartPanelSettings get_settings() const;

Q_SIGNALS:
    // After every edit. Whoever shows it puts the old settings back when the dialog is rejected.
    void preview(const morvane::ChartPanelSettings& settings);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _build_shared_page();
    QLayout* _build_buttons(const ChartPanelSettings& defaults);
    void _show(const ChartPanelSettings& settings);
    void _send_preview();

    ChartThemePage* _day;
    ChartThemePage* _night;
    QCheckBox* _show_price_time_bar;
    QCheckBox* _tools_open;
    QCheckBox* _show_grid;
    int _default_zoom;
    bool _filling = false;
};

} // namespace morvane
