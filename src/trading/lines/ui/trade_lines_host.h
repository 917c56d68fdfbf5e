// What the trade lines need of the window: its charts, the account they show, and the figures of
// the symbols on them. The composition root answers for it.
#pragma once

#include "trading/lines/trade_line_shapes.h"
#include "trading/model/trade_rows.h"

#include <functional>
#include <vector>

namespace morvane {

class NativeChartView;

class TradeLinesHost {
public:
    virtual ~TradeLinesHost() = default;

    // The chart ids of the open panels, in panel order.
    virtual std::vector<int> open_chart_ids() const = 0;
    // Upper case; empty without such a chart.
    virtual QString chart_symbol(int chart_id) const = 0;
    virtual NativeChartView* chart_view(int chart_id) const = 0;
    // The chart that the trader last worked on, 0 when none.
    virtual int last_interacted_chart_id() const = 0;
    // The selected account's key, trimmed; empty when none.
    virtual QString current_account_key() const = 0;
    virtual ThemeMode theme() const = 0;
    virtual SymbolSpecLookup demo_specs() const = 0;
    // The figures that the chart's symbol metadata holds.
    virtual LineSymbolMath chart_symbol_math(const QString& symbol) const = 0;
};

// What the lines read of order entry's pending orders.
class PendingLineSource {
public:
    virtual ~PendingLineSource() = default;

    // The book's rows, then the drafts; each with the order entry's record laid over it.
    virtual std::vector<PendingLineRow> pending_line_rows() const = 0;
    virtual bool cancel_hold_active(const QString& client_tag, Ticket ticket, const QString& symbol,
                                    const QString& account_key) const = 0;
};

// Order entry's records of pending orders, as a poll of the account's orders writes them.
class PendingOrderRecords {
public:
    struct Found {
        int chart_id = 0; // 0: none.
        Ticket order_ticket = 0;
        double price = 0;
        std::optional<OrderKind> order_kind;
    };

    virtual ~PendingOrderRecords() = default;

    virtual std::optional<Found> find(const QString& client_tag) const = 0;
    // The tag of the first record whose order is the ticket, of the account or of none; empty
    // when there is none.
    virtual QString tag_for_ticket(const QString& account_key, Ticket ticket) const = 0;
    // The tag that the order's comment carries; empty when none.
    virtual QString comment_tag(const QString& comment) const = 0;
    // Writes the record of the tag from the polled row, on the chart chosen for it (0: none).
    virtual void record_polled_order(const QString& client_tag, const PendingOrderRow& row,
                                     int chart_id, const QString& account_key) = 0;
    virtual void drop(const QString& client_tag) = 0;
};

// The account's trading figures of a symbol. A source that must ask the account does so away
// from the GUI thread and answers once, through `answer`, on it: nothing when the request failed.
class LineSymbolInfo {
public:
    virtual ~LineSymbolInfo() = default;

    using Answer = std::function<void(const std::optional<LineSymbolMath>&)>;
    // The figures when they are at hand (an empty record when there are none), else nothing and
    // `answer` follows.
    virtual std::optional<LineSymbolMath> symbol_info(const QString& account_key,
                                                      const QString& symbol, Answer answer) = 0;
};

// What a drag of a position's level needs of the account and of order entry.
class PositionDragPort {
public:
    virtual ~PositionDragPort() = default;

    // The row of the last poll, if the position is listed.
    virtual std::optional<PositionRow> live_position(Ticket ticket,
                                                     const QString& symbol) const = 0;
    virtual double chart_last_price(int chart_id) const = 0;
    // The money management's take-profit for a stop, when it is switched on.
    virtual std::optional<double> default_take_profit(double entry, double sl, Side side,
                                                      int digits, double point) const = 0;
    // Sets both levels, absent ones removed; `done` follows on the GUI thread.
    virtual void modify_position(Ticket ticket, const QString& symbol, std::optional<double> sl,
                                 std::optional<double> tp, std::function<void(bool ok)> done) = 0;
    virtual void show_error(const QString& message, Millis shown_for) = 0;
    // Polls the account a few times soon, to see the change.
    virtual void kick_sync_burst() = 0;
};

} // namespace morvane
