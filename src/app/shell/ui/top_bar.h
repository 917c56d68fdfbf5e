// The controls in the menu bar's right corner: replay, the shortcuts, the plans and the theme.
#pragma once

#include "app/shell/ui/window_commands.h"
#include "base/theming/theme_mode.h"

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QLabel;
class QMenuBar;

namespace morvane {

class BetterComboBox;
class CurrentTheme;

class TopBar : public QWidget {
    Q_OBJECT

public:
    // The menu bar becomes the parent and takes this widget as its corner. The commands, the theme
    // and the bar are used by reference after construction, so they must stay alive.
    TopBar(WindowCommands& commands, CurrentTheme& theme, QMenuBar& bar);

    // This class puts no entries in the combo box; that is left to the caller.
    QComboBox& plan_combo() const;
    void set_reply_plan_name(const QString& name);

protected:
    bool event(QEvent* event) override;

private:
    QLayout* _build_combo_group();
    // Takes a new button, makes it a child of this widget and returns the same one for further
    // setup.
    QAbstractButton* _add_button(QAbstractButton* button, Command command, const QString& icon_key,
                                 int icon_size);
    QAbstractButton* _make_text_button(Command command, const QString& text,
                                       const QString& object_name, const QString& icon_key);
    QAbstractButton* _make_shortcut_button(Command command, const QString& icon_key, int icon_size);
    void _apply_theme(ThemeMode mode);

    WindowCommands& _commands;
    QMenuBar& _bar;
    QLabel* _reply_plan_label;
    BetterComboBox* _plan_combo;
    // The widget owns the buttons as their parent, so these pointers are not for deleting.
    std::vector<std::pair<QAbstractButton*, QString>> _icon_keys;
};

} // namespace morvane
