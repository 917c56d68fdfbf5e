// The theme mode that the whole window shares. Whatever paints in its own colours follows
// `changed`.
#pragma once

#include "base/theming/theme_mode.h"

#include <QObject>

#include <functional>

namespace morvane {

class CurrentTheme : public QObject {
    Q_OBJECT

public:
    explicit CurrentTheme(ThemeMode mode = ThemeMode::Dark, QObject* parent = nullptr);

    ThemeMode mode() const { return _mode; }
    void set_mode(ThemeMode mode);

    // Runs each change inside the frame, which calls the change it is given once; so the window
    // can restyle once around all who follow `changed`.
    using ChangeFrame = std::function<void(const std::function<void()>& change)>;
    void set_change_frame(ChangeFrame frame) { _frame = std::move(frame); }

Q_SIGNALS:
    void changed(morvane::ThemeMode mode);

private:
    ThemeMode _mode;
    ChangeFrame _frame;
};

} // namespace morvane
