// A message that fades in at the bottom of a chart and goes away by itself.
#pragma once

#include "app/panel/placement_policy.h"
#include "base/core/scheduler.h"
#include "base/theming/theme_mode.h"

#include <QFont>
#include <QHash>
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;

namespace morvane {

enum class ToastKind { Success, Error };

class StatusToast : public QWidget {
    Q_OBJECT

public:
    static constexpr Millis DEFAULT_DURATION = 10s;

    StatusToast(Scheduler& scheduler, QWidget* parent);

    // Replaces the message that is shown; a blank one is ignored. It stays for a second at least.
    void show_status_toast(const QString& message, ToastKind kind,
                           Millis duration = DEFAULT_DURATION);
    void hide_status_toast();

    // Empty from the moment that the toast starts to fade out.
    QString message() const;
    ToastKind kind() const { return _kind; }

    void set_frame(const PanelFrame& frame);
    void apply_theme(ThemeMode theme);

protected:
    void changeEvent(QEvent* event) override;

private:
    void _restyle();
    void _place();
    QSize _measured_size(int max_width);
    void _fade(double from, double to, Millis duration);

    QToolButton* _close_button;
    QLabel* _label;
    QGraphicsOpacityEffect* _opacity;
    QVariantAnimation _fading;
    Timer _expiry;
    PanelFrame _frame;
    // The text's measures, kept while its text and font stay: measuring shapes all of the text,
    // and a resize of the panel places the toast again at each step. Heights by the width.
    QString _measured_text;
    QFont _measured_font;
    int _text_width = 0;
    QHash<int, int> _heights;
    ToastKind _kind = ToastKind::Error;
    ThemeMode _theme = ThemeMode::Dark;
};

} // namespace morvane
