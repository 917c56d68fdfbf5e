// The veil over a chart that is loading or has failed, with its message and a Reload Data button,
// and the small label that repeats the message in the corner.
#pragma once

#include "app/panel/placement_policy.h"
#include "base/theming/theme_mode.h"
#include "data/loading/loadable_panel.h"

#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;

namespace morvane {

class LoadingOverlay : public QWidget {
    Q_OBJECT

public:
    explicit LoadingOverlay(QWidget* parent);

    bool is_loading() const { return _loading; }
    bool is_armed() const { return _awaited_request.has_value(); }
    bool shows_error() const { return _shows_error && !isHidden(); }
    QString message() const;

    void set_message(const QString& message);
    // A request to hide is refused while the overlay is armed.
    void set_loading(bool loading);
    // Stays until loading is next shown or hidden.
    void show_error(const QString& message);

    // Keeps the overlay up until the view has painted, so that an empty chart is never uncovered.
    void arm_until_render(const QString& message, const QString& request_id);
    // Without force, only the request that is awaited may release it.
    bool release(const QString& request_id, RenderRelease how);
    // A chart that is loading has been given its bars: the next paint ends the loading.
    void on_bars_arrived();
    void on_render_complete();
    void on_lazy_render_complete(const QString& request_id);

    void set_frame(const PanelFrame& frame);
    void apply_theme(ThemeMode theme);

Q_SIGNALS:
    void reload_requested();

private:
    void _arrange();

    QLabel* _message_label;
    QPushButton* _reload_button;
    QLabel* _corner_label;
    QString _corner_text = "⏳ Loading...";

    bool _loading = false;
    bool _shows_error = false;
    // Present while armed, and empty when any request will do.
    std::optional<QString> _awaited_request;
    PanelFrame _frame;
    ThemeMode _theme = ThemeMode::Dark;
};

} // namespace morvane
