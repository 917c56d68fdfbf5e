// The Pendings dock's content: the account's pending-order book, newest first, with an Edit and a
// Delete button per order, between a status line and a hint.
#pragma once

#include "base/theming/theme_mode.h"
#include "trading/orders/pending/pending_order_book.h"

#include <QFrame>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace morvane {

class PendingOrdersView : public QFrame {
    Q_OBJECT

public:
    static constexpr int COLUMN_COUNT = 9;
    static constexpr int ACTION_COLUMN = 8;

    struct Source {
        std::function<std::vector<PendingOrderBookRow>()> rows;
        // Whether the selected account is connected.
        std::function<bool()> connected;
        // The last poll's failure; empty when it succeeded.
        std::function<QString()> last_error;
        // When the last poll was applied; 0 before the first.
        std::function<EpochMillis()> last_update_ms;
        std::function<QString()> zone_id;
    };
    // Each gets a copy of the row as it was when the table was last filled.
    using RowAction = std::function<void(const PendingOrderBookRow& row)>;

    PendingOrdersView(Source source, ThemeMode theme, QWidget* parent = nullptr);

    void set_edit_request(RowAction action) { _edit = std::move(action); }
    void set_delete_request(RowAction action) { _delete = std::move(action); }

    void apply_pending_orders_theme(ThemeMode theme);
    // Refills the table from the book; rows that show as before are left as they are, and the
    // others written where they stand. The action cells of a few dozen rows are made at once,
    // those in sight first, and the others in the turns that follow.
    void refresh_pending_orders_window();

    QTableWidget& table() const { return *_table; }
    QString status_text() const;
    QString hint_text() const;
    // The style sheet of a button of the role, "edit" or "delete", in the theme.
    static QString pending_order_button_style(const QString& role, ThemeMode theme);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _write_rows();
    QWidget* _make_pending_action_cell();
    void _fit_columns();

    Source _source;
    QLabel* _status = nullptr;
    QTableWidget* _table = nullptr;
    QLabel* _hint = nullptr;
    RowAction _edit;
    RowAction _delete;
    // What the table shows now, cell by cell, to tell a refresh that changes nothing.
    std::vector<QStringList> _shown;
    // The orders those rows show.
    std::vector<PendingOrderBookRow> _rows;
    // What the last refresh read, from which alone those texts follow: the same read again
    // shows the same.
    struct Read {
        bool connected = false;
        QString zone;
        std::vector<PendingOrderBookRow> rows;
        bool operator==(const Read&) const = default;
    };
    std::optional<Read> _read;
    // Rows still without their action cell, and whether the turn that makes more is on its way.
    bool _cells_due = false;
    bool _fill_queued = false;
    bool _dock_sized = false;
};

// The texts of a row's cells, ID to Time.
QStringList pending_order_cells(const PendingOrderBookRow& row, const QString& zone_id);

} // namespace morvane
