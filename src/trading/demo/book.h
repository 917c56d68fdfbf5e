// The demo tables: accounts, positions, pending orders, deals and level changes.
#pragma once

#include "data/storage/sql.h"
#include "trading/demo/records.h"

#include <QStringList>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morvane::demo {

QString default_account_label(const QString& account_no);

// The accounts that hold an open position or a pending order of the symbol.
QStringList accounts_holding(Sql& sql, const QString& symbol);

// One account's rows, inside a read or a write of the database.
class Book {
public:
    Book(Sql& sql, QString account_no) : _sql(sql), _account_no(std::move(account_no)) {}

    // The starting balance is fixed when the account is first saved, while the name and the
    // leverage follow the accounts that were fetched from the site.
    AccountState account() const;
    void save_account();

    std::set<Ticket> open_position_tickets() const;
    std::set<Ticket> pending_order_tickets() const;
    std::optional<Position> open_position(Ticket ticket) const;
    std::optional<PendingOrderRow> pending_order(Ticket ticket) const;
    // A position's rows, for one position after another: each statement is prepared at its first
    // use and run again for the next position.
    class PositionRecords {
    public:
        explicit PositionRecords(const Book& book) : _book(book) {}
        std::optional<Position> open_position(Ticket ticket);
        std::vector<LevelEvent> level_events(Ticket position);
        std::vector<DealRow> deals_of(Ticket position);

    private:
        SqlStatement& _prepared(std::optional<SqlStatement>& statement, const std::string& sql);

        const Book& _book;
        std::optional<SqlStatement> _open, _events, _deals;
    };
    // An empty symbol takes all. Deals include the end of the range, closed positions do not.
    std::vector<DealRow> deals(EpochSeconds from, EpochSeconds to, const QString& symbol) const;
    std::vector<Position> closed_positions(EpochSeconds from, EpochSeconds to,
                                           const QString& symbol) const;

    // Both store the position with its opening deal, and give that deal.
    DealRow open(const Position& position, EpochMillis time);
    DealRow fill(const PendingOrderRow& order, EpochMillis time);

    struct Closing {
        double volume;
        double price;
        double profit;
        DealReason reason;
        EpochMillis time;
    };
    // Stores the closing deal, which it gives, and adds the profit to the balance.
    DealRow close(const Position& position, const Closing& closing);
    void change_levels(Ticket position, const LevelEvent& change, double point);

    Ticket place(const PendingOrderRow& order);
    void change_order(const PendingOrderRow& order);
    void remove_order(Ticket ticket);

private:
    DealRow _record_deal(DealRow deal);

    Sql& _sql;
    QString _account_no;
};

} // namespace morvane::demo
