/*
 * Feeds the Pendings dock from the live book and the local records, and sends its edits and
 * deletions on to the trading objects. The view is built when the dock asks for it, and it pulls
 * its rows through callbacks instead of being handed them. Changes from polls, edits and drags
 * meet in one refresh that works only while the view is visible; showing the dock catches up on
 * the rest. Separately, a rendered chart schedules a flush of its trade rays.
 */
#include "app/panel/ui/chart_panel.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/theming/ui/center_on_main.h"
#include "base/theming/ui/form_widgets.h"
#include "data/loading/loading_events.h"
#include "trading/orders/ui/pending_edit_dialog.h"
#include "trading/orders/ui/pending_orders_view.h"

#include <QMessageBox>
#include <QPointer>

namespace morvane {
namespace {

// Built anew on each call from the current orders, records and account; the two callbacks let the
// row builder ask about cancel holds and missing symbols.
std::vector<PendingOrderBookRow> pending_book(Services& s) {
    return pending_order_book_rows(
        {.live_orders = s.live_book.pending_orders(),
         .records = s.pending_orders,
         .account_key = s.trade_account.monitor_account_key(),
         .cancel_hold_active =
             [&s](const QString& tag, Ticket ticket, const QString& symbol,
                  const QString& account) {
                 return s.trade_holds.pending_cancel_hold_active(tag, ticket, symbol, account);
             },
         .symbol_hint =
             [&s](Ticket ticket) {
                 return s.order_account.trading().queries().account().pending_order_symbol_hint(
                     ticket);
             }});
}

void request_pending_order_edit_from_panel(Services& s, const PendingOrderBookRow& row) {
    // Without a real ticket and a symbol there is no order to address, so the request is dropped
    // silently.
    if (row.ticket <= 0 || row.symbol.trimmed().isEmpty())
        return;
    // The row is captured by value, because the reference may be gone by the time the dialog hands
    // back its values.
    auto* dialog = new PendingEditDialog(
        row,
        [&s, row](const PendingEditValues& values) { s.pending_edits.request_edit(row, values); },
        &s.window);
    center_on_main(*dialog, s.window);
    show_modal(dialog);
}

void request_pending_order_cancel_from_panel(Services& s, const PendingOrderBookRow& row) {
    // Tidied before the test, so a symbol of blanks counts as empty. The question and the request
    // both use the upper-case form.
    const QString symbol = row.symbol.trimmed().toUpper();
    if (row.ticket <= 0 || symbol.isEmpty())
        return;
    auto* box =
        new QMessageBox(QMessageBox::Question, "Delete Pending Order",
                        QString("Delete pending order #%1 on %2?").arg(row.ticket).arg(symbol),
                        QMessageBox::Yes | QMessageBox::No, &s.window);
    // The symbol is put into the text, and plain text keeps it from being read as markup.
    box->setTextFormat(Qt::PlainText);
    // Pressing Enter at once must not delete an order.
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Any answer but Yes, closing the box included, leaves the order alone. The tag, ticket and
    // symbol are copied, as the row may have been replaced meanwhile.
    QObject::connect(box, &QMessageBox::finished, &s.position_actions,
                     [&s, tag = row.client_tag, ticket = row.ticket, symbol](int answer) {
                         if (answer == QMessageBox::Yes)
                             s.position_actions.request_pending_order_cancel(tag, ticket, symbol,
                                                                             "panel");
                     });
    // open() returns at once, so the answer can only come through finished.
    box->open();
}

QWidget* build_pending_orders_dock(Services& s, QPointer<PendingOrdersView>& shown) {
    auto* view =
        new PendingOrdersView({.rows = [&s] { return pending_book(s); },
                               .connected = [&s] { return s.trade_account.is_proxy_connected(); },
                               .last_error = [&s] { return s.live_book.last_error(); },
                               .last_update_ms = [&s] { return s.live_book.last_update_ms(); },
                               .zone_id = [&s] { return s.settings.get_time_zone(); }},
                              s.theme.mode());
    view->set_edit_request(
        [&s](const PendingOrderBookRow& row) { request_pending_order_edit_from_panel(s, row); });
    view->set_delete_request(
        [&s](const PendingOrderBookRow& row) { request_pending_order_cancel_from_panel(s, row); });
    QObject::connect(&s.theme, &CurrentTheme::changed, view,
                     &PendingOrdersView::apply_pending_orders_theme);
    // Gives the refresh and dock_shown handlers access to the view. The QPointer turns null by
    // itself when the view is deleted.
    shown = view;
    return view;
}

} // namespace

// The account's pending orders in the Pendings dock, kept in step with each poll; chart lines for
// them come back when a chart has drawn its bars.
void wire_pending_orders(Services& s) {
    s.pending_sync.set_lines(&s.pending_lines);
    s.pending_edits.set_account_source(&s.order_account);
    s.pending_edits.set_lines(&s.pending_lines);
    s.pending_edits.set_follow_up(&s.lines_follow_up);
    // Settings and symbol figures are fetched when a size is needed, so later changes to them
    // count.
    s.pending_drags.set_sizing(
        {.settings = [&s] { return read_money_management_payload(s.store->state()); },
         .local_math = [&s](const QString& symbol) { return s.order_math.math_for(symbol); }});
    s.order_follow_up.set_demo_pending_refresh([&s] {
        return s.pending_sync.refresh_demo_pending_projection_snapshot_now(s.order_account);
    });

    // Shared by the dock builder and the handlers, which outlive this function. It stays null
    // until the dock is first built, so each user tests it.
    auto view = std::make_shared<QPointer<PendingOrdersView>>();
    const auto refresh = [view] {
        if (*view && (*view)->isVisible())
            (*view)->refresh_pending_orders_window();
    };
    s.window.docks().register_dock(EdgeDock::Pendings,
                                   [&s, view] { return build_pending_orders_dock(s, *view); });
    QObject::connect(&s.window.docks(), &EdgeDocks::dock_shown, &s.live_trades,
                     [&s, view](EdgeDock key) {
                         if (key != EdgeDock::Pendings)
                             return;
                         // No visibility test here: this catches up on changes that the refresh
                         // skipped while the dock was hidden. The poll after it brings newer
                         // orders.
                         if (*view)
                             (*view)->refresh_pending_orders_window();
                         s.live_trades.schedule_live_trades_poll(true);
                     });
    // The signals below and the callback of the sync share one refresh, so a new source of changes
    // needs only the same hook.
    QObject::connect(&s.live_book, &LiveBook::changed, &s.pending_edits, refresh);
    QObject::connect(&s.live_book, &LiveBook::pending_orders_changed, &s.pending_edits, refresh);
    QObject::connect(&s.pending_edits, &PendingOrderEdits::book_changed, &s.pending_edits, refresh);
    QObject::connect(&s.pending_drags, &PendingOrderDrags::book_changed, &s.pending_edits, refresh);
    s.pending_sync.set_book_changed(refresh);

    QObject::connect(&s.loading.events(), &LoadingEvents::chart_rendered, &s.trade_rays,
                     [&s](int slot) {
                         // The slot may have no panel by now, and only a positive chart id can be
                         // flushed. The 0ms asks for no extra wait.
                         const ChartPanel* panel = s.panels.at(slot);
                         if (panel && panel->chart_id() > 0)
                             s.trade_rays.schedule_chart_ready_flush(
                                 panel->chart_id(), s.trade_account.monitor_account_key(), 0ms);
                     });
}

} // namespace morvane
