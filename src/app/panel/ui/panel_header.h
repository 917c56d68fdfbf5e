// The tool bar along the top of a chart: the selectors and the panel's commands. In a narrow panel
// the buttons shrink, and those that still do not fit move into a menu.
#pragma once

#include "base/theming/theme_mode.h"

#include <QWidget>
#include <array>

class QAction;
class QMenu;
class QToolButton;

namespace morvane {

class PairSelectors;

// In the order of their buttons.
enum class PanelCommand {
    ToggleTools,
    ResetView,
    ClearAll,
    ReloadData,
    SyncTools,
    Alerts,
    Properties
};

class PanelHeader : public QWidget {
    Q_OBJECT

public:
    explicit PanelHeader(QWidget* parent = nullptr);

    PairSelectors& selectors() { return *_selectors; }
    QAction& action(PanelCommand command) const;
    QPoint tools_button_position() const;

    void set_reload_in_progress(bool busy);
    void apply_theme(ThemeMode theme);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int COMMAND_COUNT = 7;

    QToolButton* _make_button();
    void _arrange();

    PairSelectors* _selectors;
    std::array<QToolButton*, COMMAND_COUNT> _buttons{};
    QToolButton* _overflow_button;
    QMenu* _overflow_menu;
};

} // namespace morvane
