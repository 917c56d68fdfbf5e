// The pending-order book: the account's pending orders as the system knows them, its own records
// merged with the orders that the last poll listed, newest first. The Pendings window shows it and
// the trade lines draw from it.
#pragma once

#include "trading/lines/trade_line_shapes.h"
#include "trading/model/trade_rows.h"
#include "trading/orders/pending/pending_order_state.h"

#include <functional>
#include <optional>
#include <vector>

namespace morvane {

struct PendingOrderBookRow {
    // From a record of ours, with the listed order matched to it if any; else a listed order alone.
    bool from_record = false;
    // The record's tag; for an order alone the tag in its comment, else "mt5-order-<ticket>", else
    // empty.
    QString client_tag;
    Ticket ticket = 0; // 0 when unknown.
    QString symbol;    // Upper case.
    OrderKind kind = OrderKind::BuyLimit;
    std::optional<Side> side;
    double volume = 0;
    double price = 0;
    std::optional<double> sl;
    std::optional<double> tp;
    QString state; // "placed" unless the record says otherwise.
    QString account_key;
    // The listed order's placement, 0 when no order is listed or it gives none.
    EpochMillis time_ms = 0;
    // What the rows are sorted by, newest first.
    EpochMillis sort_ms = 0;
    // Of the listed order, when there is one: its volume at the broker and its comment.
    bool listed = false;
    double listed_volume = 0;
    QString listed_comment;

    bool operator==(const PendingOrderBookRow&) const = default;
};

// A time in seconds (up to 9999999999) or milliseconds, in milliseconds; 0 for none.
EpochMillis pending_book_time_ms(std::int64_t value);

// "BUY LIMIT".
QString pending_order_kind_label(OrderKind kind);

struct PendingOrderBookInputs {
    const std::vector<PendingOrderRow>& live_orders;
    const PendingOrderStates& records;
    QString account_key; // The current account; empty when none.
    // Whether a just-cancelled order is still kept out of sight.
    std::function<bool(const QString& client_tag, Ticket ticket, const QString& symbol,
                       const QString& account_key)>
        cancel_hold_active;
    // The broker's name of the symbol of one of the account's orders; empty when unknown.
    std::function<QString(Ticket ticket)> symbol_hint;
};

std::vector<PendingOrderBookRow> pending_order_book_rows(const PendingOrderBookInputs& inputs);

// The drafts among the records, which the book leaves out, as rows of their own.
std::vector<PendingOrderBookRow> pending_order_draft_rows(const PendingOrderStates& records);

// The book's orders as the chart lines draw them: a record's on its chart, an order of no record on
// every chart of its symbol.
std::vector<PendingLineRow>
pending_line_rows_from_book(const std::vector<PendingOrderBookRow>& rows,
                            const PendingOrderStates& records);

// The line rows of the book's orders and of the drafts, made once for all charts that redraw
// while the book stays as it was: its records, its listed orders, the cancel holds and the
// account. Rows that a hold hid, or that asked for a symbol hint, are made anew each time, since
// those answers change unannounced.
class PendingLineBook {
public:
    struct Revisions {
        std::uint64_t records = 0;
        std::uint64_t orders = 0;
        std::uint64_t holds = 0;
        QString account_key;

        bool operator==(const Revisions&) const = default;
    };

    const std::vector<PendingLineRow>& rows(const PendingOrderBookInputs& inputs,
                                            const Revisions& revisions);

private:
    std::optional<Revisions> _made_for;
    std::vector<PendingLineRow> _rows;
};

} // namespace morvane
