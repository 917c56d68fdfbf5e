// The column of tool buttons that floats over a chart. It sets the canvas's tool and follows it.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/canvas/tool_mode.h"

#include <QFrame>
#include <map>
#include <optional>

class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace morvane {
class ChartCanvas;
}

namespace morvane::drawings {

class MagnetButton;
struct ToolSpec;

class ToolsPanel : public QFrame {
    Q_OBJECT

public:
    // It keeps itself inside `view`, its parent.
    ToolsPanel(ChartCanvas& canvas, QWidget& view);

    // In the view's coordinates. A height of 0 sets no limit; under a limit the buttons scroll.
    void set_anchor(const QRect& anchor);
    MagnetButton& magnet_button() { return *_magnet; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _add_tool(const ToolSpec& tool);
    void _add_button(QToolButton* button, const QString& icon_name);
    void _add_divider();
    void _apply_theme();
    void _show_tool(ToolMode tool);
    bool _is_scrolled_to_end() const;
    void _show_more();
    void _point_more_button();
    QList<int> _look() const;
    void _position_tools_panel();
    int _whole_buttons_height(int room) const;

    ChartCanvas& _canvas;
    QScrollArea* _scroll_area;
    QPushButton* _more; // Shown only while some of the tools are out of sight.
    QVBoxLayout* _column;
    MagnetButton* _magnet;
    std::map<ToolMode, QToolButton*> _tool_buttons;
    QList<QToolButton*> _buttons;
    std::optional<QRect> _anchor;
    // The mode of its sheet and icons.
    std::optional<ThemeMode> _theme;
};

} // namespace morvane::drawings
