// The picker of a tool's templates, through which they are also saved, reset and deleted.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/drawings/templates/drawing_template.h"

#include <QFrame>
#include <QList>

class QLabel;

namespace morvane {
class Scheduler;
}

namespace morvane::drawings {

class TemplatePopup;

class TemplateComboBox : public QFrame {
    Q_OBJECT

public:
    explicit TemplateComboBox(Scheduler& scheduler, QWidget* parent = nullptr);

    void set_theme(ThemeMode theme);
    void set_delete_icon(const QIcon& icon);
    // While the list is open, its highlighted row and the shown name stay as they are.
    void populate(const QList<DrawingTemplate>& templates,
                  TemplateId selected_template_id = DEFAULT_TEMPLATE_ID);
    void set_current_template_id(TemplateId id);

    // The whole name, of which the label may show only the start.
    QString current_text() const { return _current_text; }
    QSize sizeHint() const override;

Q_SIGNALS:
    // All come on the next turn of the event loop, so a receiver may populate the picker at once.
    void template_selected(morvane::drawings::TemplateId id);
    void save_requested();
    void reset_requested();
    // After the user confirmed it.
    void delete_requested(morvane::drawings::TemplateId id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _show_current_text();
    void _on_activated(TemplateId id);
    void _confirm_delete(TemplateId id);

    Scheduler& _scheduler;
    QLabel* _label;
    TemplatePopup* _popup;
    TemplateId _selected_id = DEFAULT_TEMPLATE_ID;
    QString _current_text;
};

} // namespace morvane::drawings
