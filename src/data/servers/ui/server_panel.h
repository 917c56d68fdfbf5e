// The popup that lists the data servers with their pings, and lets the user choose or add one.
#pragma once

#include "base/theming/theme_mode.h"
#include "data/servers/server_record.h"

#include <QDialog>

class QTableWidget;
class QToolButton;

namespace morvane {

class AddServerForm;

class ServerPanel : public QDialog {
    Q_OBJECT

public:
    explicit ServerPanel(QWidget* parent = nullptr);

    void update_servers(const ServerList& servers);
    void set_active_base_url(const QString& base_url);
    std::optional<QString> selected_base_url() const;

    void apply_theme(ThemeMode mode);

Q_SIGNALS:
    void refresh_requested();
    void server_add_requested(const morvane::ServerRecord& server);
    // Only for the user's own pick, never for the marking of the active server.
    void server_row_selected(const QString& base_url);

private:
    QLayout* _build_header();
    void _build_table();
    void _fill_table();
    void _fill_row(int row, const ServerRecord& server);
    void _on_selection_changed();

    ServerList _servers;
    QString _active_base_url;
    ThemeMode _theme = ThemeMode::Dark;
    bool _filling = false;

    QToolButton* _btn_add = nullptr;
    QToolButton* _btn_refresh = nullptr;
    QToolButton* _btn_close = nullptr;
    QTableWidget* _table = nullptr;
    AddServerForm* _form = nullptr;
};

} // namespace morvane
