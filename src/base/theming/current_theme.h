// The theme mode that the whole window shares. Whatever paints in its own colours follows
// `changed`.
#pragma once

#include "base/theming/theme_mode.h"

#include <QObject>

namespace morvane {

class CurrentTheme : public QObject {
    Q_OBJECT

public:
    explicit CurrentTheme(ThemeMode mode = ThemeMode::Dark, QObject* parent = nullptr);

    ThemeMode mode() const { return _mode; }
    void set_mode(ThemeMode mode);

Q_SIGNALS:
    void changed(morvane::ThemeMode mode);

private:
    ThemeMode _mode;
};

} // namespace morvane
