// The button that shows whether the magnet is on, with the menu that switches it.
#pragma once

#include "chart/canvas/render_tuning.h"

#include <QToolButton>
#include <optional>

class QActionGroup;

namespace morvane::drawings {

class MagnetButton : public QToolButton {
    Q_OBJECT

public:
    explicit MagnetButton(QWidget* parent = nullptr);

    // The tuning gives the two radii.
    void show_state(bool enabled, MagnetMode mode, const RenderTuning& tuning);

Q_SIGNALS:
    // No mode asks to switch it off.
    void magnet_requested(std::optional<morvane::MagnetMode> mode);

protected:
    // Only `show_state` checks the button.
    void nextCheckState() override {}

private:
    QAction* _add_choice(std::optional<MagnetMode> mode);

    QActionGroup* _choices;
    QAction* _off = nullptr;
    QAction* _soft = nullptr;
    QAction* _hard = nullptr;
};

} // namespace morvane::drawings
