/*
 * Offers three exclusive choices in a menu and emits the chosen one as a request. The button does
 * not change the magnet itself: its owner answers through `show_state`, which sets the check mark,
 * the texts and the tooltip.
 */
#include "chart/drawings/ui/toolbox/magnet_button.h"

#include "base/core/numbers.h"
#include "base/core/text.h"

#include <QActionGroup>
#include <QMenu>

namespace morvane::drawings {

MagnetButton::MagnetButton(QWidget* parent)
    : QToolButton(parent), _choices(new QActionGroup(this)) {
    setCheckable(true);
    setPopupMode(InstantPopup);
    setMenu(new QMenu(this));
    // The menu must be set by now, as `_add_choice` adds to it, and `show_state` needs all three
    // actions.
    _off = _add_choice(std::nullopt);
    _off->setText("Off");
    menu()->addSeparator();
    _soft = _add_choice(MagnetMode::Soft);
    _hard = _add_choice(MagnetMode::Hard);
    show_state(false, MagnetMode::Soft, {});
}

void MagnetButton::show_state(bool enabled, MagnetMode mode, const RenderTuning& tuning) {
    const bool is_hard = mode == MagnetMode::Hard;
    setChecked(enabled);
    setToolTip(format_text("Magnet {} ({}) | Click: Off / Soft / Hard", enabled ? "On" : "Off",
                           is_hard ? "Hard" : "Soft"));
    _soft->setText(format_text("Soft ({} px)", round_to_int(tuning.magnet_soft_px)));
    _hard->setText(format_text("Hard ({} px)", round_to_int(tuning.magnet_hard_px)));
    // The group unchecks the other two. `setChecked` does not emit `triggered`, so showing a state
    // sends no request.
    QAction* strength = is_hard ? _hard : _soft;
    (enabled ? strength : _off)->setChecked(true);
}

QAction* MagnetButton::_add_choice(std::optional<MagnetMode> mode) {
    QAction* action = menu()->addAction(QString());
    action->setCheckable(true);
    _choices->addAction(action);
    connect(action, &QAction::triggered, this, [this, mode] { Q_EMIT magnet_requested(mode); });
    return action;
}

} // namespace morvane::drawings
