/*
 * Stores a new mode before announcing it, so followers of `changed` already read it from `mode()`;
 * an unchanged mode announces nothing.
 */
#include "base/theming/current_theme.h"

namespace morvane {

CurrentTheme::CurrentTheme(ThemeMode mode, QObject* parent) : QObject(parent), _mode(mode) {}

void CurrentTheme::set_mode(ThemeMode mode) {
    if (mode == _mode)
        return;
    _mode = mode;
    const auto announce = [this, mode] { Q_EMIT changed(mode); };
    if (_frame)
        _frame(announce);
    else
        announce();
}

} // namespace morvane
