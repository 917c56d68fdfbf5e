/*
 * Builds a row of checkable buttons and joins them to state kept elsewhere. A click leaves as a
 * signal, while a state from outside goes in through `setChecked`, which does not raise `clicked`,
 * so the two directions cannot feed each other.
 */
#include "app/panel/ui/bottom_bar.h"

#include "app/panel/ui/panel_style.h"
#include "app/panel/ui/price_scale_toggle.h"
#include "base/theming/style_sheet.h"
#include "base/theming/ui/apply_theme.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace morvane {
namespace {

constexpr QSize SWITCH_SIZE{28, 28};

} // namespace

BottomBar::BottomBar(QWidget* parent)
    : QWidget(parent), _price_scale_toggle(new PriceScaleToggle(this)) {
    setObjectName("chartBottomBar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins({});
    row->setSpacing(4);

    _add_switch(SessionSwitch::Sessions, "S", "Sessions");
    _add_switch(SessionSwitch::DaySeparators, "D", "Day");
    _add_switch(SessionSwitch::WeekSeparators, "W", "Week");
    row->addWidget(_price_scale_toggle);
    connect(_price_scale_toggle, &QAbstractButton::clicked, this, &BottomBar::price_scale_clicked);
}

void BottomBar::show_switch(SessionSwitch which, bool on) {
    // A switch without a button is skipped; `operator[]` would add a null pointer for it.
    if (const auto found = _switches.find(which); found != _switches.end())
        found->second->setChecked(on);
}

void BottomBar::show_price_scale(bool on) {
    _price_scale_toggle->setChecked(on);
}

bool BottomBar::price_scale_on() const {
    return _price_scale_toggle->isChecked();
}

void BottomBar::apply_theme(ThemeMode theme) {
    // Made on the first call and shared by every bar, as it covers both modes.
    static const QString sheet =
        sheet_for_both_modes(bottom_bar_style(ThemeMode::Dark), bottom_bar_style(ThemeMode::Light));
    set_sheet_for_both_modes(*this, sheet, theme);
}

void BottomBar::_add_switch(SessionSwitch which, const QString& letter, const QString& tooltip) {
    auto* button = new QToolButton(this);
    button->setText(letter);
    button->setToolTip(tooltip);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // A click on a switch leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(SWITCH_SIZE);
    // Needs the layout that the constructor makes before it adds the first switch.
    layout()->addWidget(button);
    connect(button, &QToolButton::clicked, this,
            [this, which](bool on) { Q_EMIT switch_clicked(which, on); });
    _switches[which] = button;
}

} // namespace morvane
