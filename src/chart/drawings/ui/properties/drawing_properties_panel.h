// The toolbar that floats beside the selected drawing. It changes no drawing: each edit leaves as a
// request, and its owner fills it again afterwards.
#pragma once

#include "base/core/scheduler.h"
#include "base/theming/theme_mode.h"
#include "chart/drawings/pointer/focus_panel_policy.h"
#include "chart/drawings/style/style_policy.h"
#include "chart/drawings/ui/properties/floating_bar.h"

class QComboBox;
class QDoubleSpinBox;
class QToolButton;

namespace morvane {
class ColorSwatchButton;
}

namespace morvane::drawings {

class TemplateComboBox;

class DrawingPropertiesPanel : public FloatingBar {
    Q_OBJECT

public:
    explicit DrawingPropertiesPanel(Scheduler& scheduler, QWidget* parent = nullptr);

    // The icons too.
    void set_theme(ThemeMode theme);
    // Shows the controls that the kind has, with the drawing's values. Emits nothing.
    void set_state(const PanelSignature& state);

Q_SIGNALS:
    void template_selected(morvane::drawings::TemplateId id);
    void template_save_requested();
    void template_reset_requested();
    void template_delete_requested(morvane::drawings::TemplateId id);
    void color_requested(const QString& color);
    void secondary_color_requested(const QString& color);
    void width_requested(int width);
    void dash_requested(const QString& line_style_id);
    void opacity_requested(double opacity);
    void extend_requested(morvane::drawings::ExtendSide side);
    // Once for a burst of clicks.
    void border_visibility_requested(bool visible);
    void lock_requested();
    void delete_requested();
    void properties_requested();

private:
    void _fill_choices();
    void _connect_templates();
    void _connect_style_controls();
    void _on_border_clicked(bool checked);
    void _show_controls(const QuickCapabilities& capabilities);
    void _show_style(const ShapeStyle& style, const QuickCapabilities& capabilities);
    void _fit_controls();

    TemplateComboBox* _templates;
    ColorSwatchButton* _color;
    ColorSwatchButton* _secondary_color;
    QComboBox* _width;
    QComboBox* _line_style;
    QDoubleSpinBox* _opacity;
    QComboBox* _extend;
    QToolButton* _border;
    QToolButton* _properties;
    QToolButton* _lock;
    QToolButton* _delete;

    Timer _border_timer;
    bool _updating = false;
};

} // namespace morvane::drawings
