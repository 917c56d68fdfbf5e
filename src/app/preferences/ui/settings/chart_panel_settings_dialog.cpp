/*
 * Edits a day page, a night page and a page of shared options, with the controls holding the
 * values. Each edit leads to `_send_preview`, which collects all pages through `get_settings` and
 * emits them as one whole. `_show` works the other way and sets `_filling`, so that half-filled
 * pages are never sent. Save and Cancel only end the dialog; nothing is stored here.
 */
#include "app/preferences/ui/settings/chart_panel_settings_dialog.h"

#include "app/preferences/ui/form_parts.h"
#include "app/preferences/ui/settings/chart_theme_page.h"
#include "app/preferences/ui/settings/settings_style.h"
#include "base/core/scoped_flag.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>

namespace morvane {
namespace {

constexpr int MARGIN = 10;
constexpr int SPACING = ChartThemePage::SPACING;
constexpr QPoint SCREEN_INSET(40, 20);

} // namespace

ChartPanelSettingsDialog::ChartPanelSettingsDialog(ThemeMode theme,
                                                   const ChartPanelSettings& settings,
                                                   const ChartPanelSettings& defaults,
                                                   QWidget* parent)
    : QDialog(parent),
      _day(new ChartThemePage),
      _night(new ChartThemePage),
      _show_price_time_bar(new QCheckBox("Show Price/Time bars")),
      _tools_open(new QCheckBox("Tools panel open on load")),
      _show_grid(new QCheckBox("Show grid")),
      _default_zoom(settings.shared.default_zoom) {
    setWindowTitle("Chart Panel Settings");
    setModal(true);
    setStyleSheet(settings_dialog_style(theme));

    auto* tabs = new QTabWidget;
    tabs->setElideMode(Qt::ElideRight);
    tabs->addTab(_day, "Day");
    tabs->addTab(_night, "Night");
    tabs->addTab(_build_shared_page(), "Shared");
    // Opens on the page for the theme in use, where an edit concerns the look now on screen.
    tabs->setCurrentWidget(theme == ThemeMode::Light ? _day : _night);

    QVBoxLayout* column = make_column(*this, MARGIN, SPACING);
    column->addWidget(make_heading("Chart Panel"));
    column->addWidget(tabs, 1);
    column->addLayout(_build_buttons(defaults));

    // The check boxes are connected by now, so filling them would send previews on opening if
    // `_show` did not hold them back.
    _show(settings);
    for (const ChartThemePage* page : {_day, _night})
        connect(page, &ChartThemePage::changed, this, &ChartPanelSettingsDialog::_send_preview);
}

// The zoom has no control: it is passed on as it came in, and Reset leaves it alone too.
ChartPanelSettings ChartPanelSettingsDialog::get_settings() const {
    return {.light = _day->settings(),
            .dark = _night->settings(),
            .shared = {.default_zoom = _default_zoom,
                       .show_price_time_bar = _show_price_time_bar->isChecked(),
                       .tools_open = _tools_open->isChecked(),
                       .show_grid = _show_grid->isChecked()}};
}

void ChartPanelSettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // The dialog then stays where the user put it.
    if (event->spontaneous())
        return;
    // The size must be settled before the height is used. In an area 1000 high, a dialog of 700
    // starts 150 down; one of 980 would start at 10 and is held at 20.
    adjustSize();
    const QRect area = screen()->availableGeometry();
    const int top = std::max((area.height() - height()) / 2, SCREEN_INSET.y());
    move(area.topLeft() + QPoint(SCREEN_INSET.x(), top));
}

QWidget* ChartPanelSettingsDialog::_build_shared_page() {
    auto* page = new QWidget;
    QVBoxLayout* column = make_column(*page, SPACING, SPACING);
    for (QCheckBox* box : {_show_price_time_bar, _tools_open, _show_grid}) {
        column->addWidget(box);
        connect(box, &QCheckBox::toggled, this, &ChartPanelSettingsDialog::_send_preview);
    }
    column->addStretch();
    return page;
}

QLayout* ChartPanelSettingsDialog::_build_buttons(const ChartPanelSettings& defaults) {
    QPushButton* reset = make_button("Reset");
    QPushButton* cancel = make_button("Cancel");
    QPushButton* save = make_main_button("Save");
    // `defaults` is captured by copy, as the reference may not outlive the constructor. The fill
    // is silent, so one preview follows it.
    connect(reset, &QPushButton::clicked, this, [this, defaults] {
        _show(defaults);
        _send_preview();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    return make_row({nullptr, reset, cancel, save});
}

void ChartPanelSettingsDialog::_show(const ChartPanelSettings& settings) {
    // Stays set until the function returns, and so covers every signal that the setters below
    // raise directly.
    const ScopedFlag filling(_filling);
    _day->show_settings(settings.light);
    _night->show_settings(settings.dark);
    _show_price_time_bar->setChecked(settings.shared.show_price_time_bar);
    _tools_open->setChecked(settings.shared.tools_open);
    _show_grid->setChecked(settings.shared.show_grid);
}

void ChartPanelSettingsDialog::_send_preview() {
    if (!_filling)
        Q_EMIT preview(get_settings());
}

} // namespace morvane
