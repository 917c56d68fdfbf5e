// The list that drops down from the template picker.
#pragma once

#include "base/theming/theme_mode.h"
#include "chart/drawings/templates/drawing_template.h"

#include <QFrame>
#include <QIcon>
#include <QList>

class QListWidget;

namespace morvane::drawings {

// Two rows are commands. Their ids are ones that no template can have.
inline constexpr TemplateId TEMPLATE_ACTION_SAVE_ID = -101;
inline constexpr TemplateId TEMPLATE_ACTION_RESET_ID = -102;

struct TemplateRow {
    QString label;
    TemplateId id = DEFAULT_TEMPLATE_ID;

    bool operator==(const TemplateRow&) const = default;
};

class TemplateRowDelegate;

class TemplatePopup : public QFrame {
    Q_OBJECT

public:
    explicit TemplatePopup(QWidget* parent);

    void set_theme(ThemeMode theme);
    // Without an icon no row can be deleted.
    void set_delete_icon(const QIcon& icon);
    void populate(const QList<TemplateRow>& rows);

    // For both of these, an id that has no row stands for the default template.
    void set_current_template_id(TemplateId id);
    QString row_label_for_template_id(TemplateId id) const;
    TemplateId current_row_id() const;

    void popup_for(const QWidget& anchor);

Q_SIGNALS:
    // The popup is hidden by the time of either.
    void activated(morvane::drawings::TemplateId id);
    void delete_requested(morvane::drawings::TemplateId id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Press {
        int row = -1;
        bool on_delete_icon = false;
    };

    int _row_of(TemplateId id) const;
    bool _is_on_delete_icon(int row, QPoint pos) const;
    bool _on_mouse(const QMouseEvent& event);
    bool _on_release(QPoint pos);
    bool _on_key(const QKeyEvent& event);

    QListWidget* _list;
    TemplateRowDelegate* _delegate;
    QList<TemplateRow> _rows;
    Press _press;
    QRect _anchor_rect; // On the screen.
};

} // namespace morvane::drawings
