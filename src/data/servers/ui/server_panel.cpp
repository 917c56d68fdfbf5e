#include "data/servers/ui/server_panel.h"

#include "base/core/numbers.h"
#include "base/core/scoped_flag.h"
#include "base/theming/icons.h"
#include "base/theming/theme_tokens.h"
#include "base/theming/ui/apply_theme.h"
#include "data/servers/ui/add_server_form.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace morvane {
namespace {

enum Column { NAME_COLUMN, PING_COLUMN, LINK_COLUMN };

constexpr QSize PANEL_SIZE(580, 300);
constexpr int NAME_COLUMN_WIDTH = 220;
constexpr int PING_COLUMN_WIDTH = 90;

QString ping_text(const ServerRecord& server) {
    if (server.hist.empty())
        return "...";
    if (!server.rtt_ms())
        return "no answer";
    return *server.rtt_ms() < 1.0 ? "<1 ms" : fixed_text(*server.rtt_ms(), 0) + " ms";
}

QColor ping_color(const ServerRecord& server, const ThemeTokens& tokens) {
    if (server.hist.empty())
        return tokens.text_muted;
    return server.rtt_ms() ? tokens.positive : tokens.negative;
}

QToolButton* make_button(const QString& name, const QString& tip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

ServerPanel::ServerPanel(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setWindowTitle("Servers");
    setWindowModality(Qt::WindowModal);
    resize(PANEL_SIZE);

    // With no window frame, the card's border is what sets the panel off from the charts.
    auto* card = new QFrame;
    card->setProperty("role", "card");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins({});
    outer->addWidget(card);

    _form = new AddServerForm;
    _form->hide();
    connect(_form, &AddServerForm::submitted, this, [this](const ServerRecord& server) {
        _btn_add->setChecked(false);
        Q_EMIT server_add_requested(server);
    });
    _build_table();

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 10, 14, 14);
    layout->addLayout(_build_header());
    layout->addWidget(_table);
    layout->addWidget(_form);
    _table->setFocus();
    apply_theme(applied_theme_mode());
}

void ServerPanel::update_servers(const ServerList& servers) {
    _servers = servers;
    _fill_table();
}

void ServerPanel::set_active_base_url(const QString& base_url) {
    _active_base_url = base_url;
    _fill_table();
}

std::optional<QString> ServerPanel::selected_base_url() const {
    const QModelIndexList rows = _table->selectionModel()->selectedRows(LINK_COLUMN);
    return rows.isEmpty() ? std::nullopt : std::optional(rows.first().data().toString());
}

void ServerPanel::apply_theme(ThemeMode mode) {
    _theme = mode;
    _btn_add->setIcon(themed_icon("server_add", mode));
    _btn_refresh->setIcon(themed_icon("server_refresh", mode));
    _btn_close->setIcon(themed_icon("close", mode));
    _fill_table();
}

QLayout* ServerPanel::_build_header() {
    auto* title = new QLabel("Servers");
    title->setProperty("role", "dialogTitle");

    _btn_add = make_button("btn_add", "Add a server");
    _btn_add->setCheckable(true);
    connect(_btn_add, &QToolButton::toggled, this, [this](bool adding) {
        _form->setVisible(adding);
        if (adding)
            _form->setFocus();
    });
    _btn_refresh = make_button("btn_refresh", "Refresh the list");
    connect(_btn_refresh, &QToolButton::clicked, this, &ServerPanel::refresh_requested);
    _btn_close = make_button("btn_close", "Close");
    connect(_btn_close, &QToolButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(title, 1);
    for (QToolButton* button : {_btn_add, _btn_refresh, _btn_close})
        row->addWidget(button);
    return row;
}

void ServerPanel::_build_table() {
    _table = new QTableWidget(0, LINK_COLUMN + 1);
    _table->setHorizontalHeaderLabels({"Name", "Ping", "Link"});
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setTabKeyNavigation(false);
    _table->setShowGrid(false);
    _table->setWordWrap(false);
    _table->setColumnWidth(NAME_COLUMN, NAME_COLUMN_WIDTH);
    _table->setColumnWidth(PING_COLUMN, PING_COLUMN_WIDTH);
    _table->verticalHeader()->hide();
    _table->horizontalHeader()->setStretchLastSection(true);
    _table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _table->horizontalHeader()->setHighlightSections(false);
    connect(_table, &QTableWidget::itemSelectionChanged, this, &ServerPanel::_on_selection_changed);
}

void ServerPanel::_fill_table() {
    const ScopedFlag filling(_filling);
    _table->clearSelection();
    _table->setRowCount(static_cast<int>(_servers.size()));
    for (int row = 0; const ServerRecord& server : _servers)
        _fill_row(row++, server);
}

void ServerPanel::_fill_row(int row, const ServerRecord& server) {
    auto* name = new QTableWidgetItem(server.name);
    auto* ping = new QTableWidgetItem(ping_text(server));
    ping->setForeground(ping_color(server, tokens_for(_theme)));
    _table->setItem(row, NAME_COLUMN, name);
    _table->setItem(row, PING_COLUMN, ping);
    _table->setItem(row, LINK_COLUMN, new QTableWidgetItem(server.base_url));
    if (server.base_url != _active_base_url)
        return;

    QFont bold = _table->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    // Not `selectRow`, which would scroll back to this row with every round of pings.
    _table->selectionModel()->select(_table->indexFromItem(name),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ServerPanel::_on_selection_changed() {
    if (const auto base_url = selected_base_url(); base_url && !_filling)
        Q_EMIT server_row_selected(*base_url);
}

} // namespace morvane
