// Charts of real views on the offscreen platform, a clock that moves when told, and a manager of
// their trade lines.
#pragma once

#include "chart/drawings/model/style_keys.h"
#include "chart/view/ui/native_chart_view.h"
#include "support/fake_time.h"
#include "trading/lines/ui/trade_lines_host.h"
#include "trading/lines/ui/trade_rays_manager.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace morvane::test {

inline const QString ACCOUNT = "trade-account:morvane:demo:7";

// One object plays three parts: the fixture below hands it to the manager both as its host and as
// its source of symbol figures, then again as the source of pending rows. Its data members are
// public so that a test can set what the manager will read and look at what it asked.
class FakeLinesHost final : public TradeLinesHost, public LineSymbolInfo, public PendingLineSource {
public:
    FakeLinesHost(const Clock& clock, Scheduler& scheduler)
        : _clock(clock), _scheduler(scheduler) {}

    // Opening an id that is already open destroys the old view, so references returned for it
    // earlier dangle. The new view is built before the old one goes, so the two never share an
    // address; replace_in_place covers that case.
    NativeChartView& open(int chart_id, const QString& symbol) {
        auto view = std::make_unique<NativeChartView>(_clock, _scheduler);
        view->set_context(symbol, "M1");
        view->set_chart_id(chart_id);
        charts[chart_id] = {symbol, std::move(view)};
        return *charts[chart_id].view;
    }
    // The chart's view gives way to a new one built where the old one was, as an allocator may
    // place it after a layout change.
    NativeChartView& replace_in_place(int chart_id) {
        NativeChartView* view = charts.at(chart_id).view.get();
        const QString symbol = charts.at(chart_id).symbol;
        // The unique_ptr is not told of the swap: the destructor runs by hand and the new view is
        // built in the same storage, so the pointer stays valid and later deletes the new object
        // as usual. The symbol was copied beforehand because the fresh view needs its context and
        // id set again.
        view->~NativeChartView();
        new (view) NativeChartView(_clock, _scheduler);
        view->set_context(symbol, "M1");
        view->set_chart_id(chart_id);
        return *view;
    }

    std::vector<int> open_chart_ids() const override {
        std::vector<int> ids;
        for (const auto& [id, chart] : charts)
            ids.push_back(id);
        return ids;
    }
    QString chart_symbol(int chart_id) const override {
        const auto it = charts.find(chart_id);
        return it == charts.end() ? QString() : it->second.symbol;
    }
    NativeChartView* chart_view(int chart_id) const override {
        const auto it = charts.find(chart_id);
        return it == charts.end() ? nullptr : it->second.view.get();
    }
    int last_interacted_chart_id() const override { return last_interacted; }
    QString current_account_key() const override { return account; }
    ThemeMode theme() const override { return mode; }
    SymbolSpecLookup demo_specs() const override { return {}; }
    // The name is matched exactly, so "eurusd" would miss the "EURUSD" entry. A miss still counts
    // as a read and gives default figures.
    LineSymbolMath chart_symbol_math(const QString& symbol) const override {
        ++catalog_reads;
        const auto it = catalog.find(symbol);
        return it == catalog.end() ? LineSymbolMath{} : it->second;
    }

    // Nothing is answered on the spot. The callback is stored beside its question, at the same
    // index in both lists, and the test calls it when the account is meant to reply.
    std::optional<LineSymbolMath> symbol_info(const QString& account_key, const QString& symbol,
                                              Answer answer) override {
        asked.push_back(account_key + "/" + symbol);
        answers.push_back(std::move(answer));
        return std::nullopt;
    }

    std::vector<PendingLineRow> pending_line_rows() const override { return pending; }
    // The hold goes by the tag alone; ticket, symbol and account play no part here.
    bool cancel_hold_active(const QString& tag, Ticket, const QString&,
                            const QString&) const override {
        return canceled.contains(tag);
    }

    struct Chart {
        QString symbol;
        std::unique_ptr<NativeChartView> view;
    };
    std::map<int, Chart> charts;
    int last_interacted = 0;
    QString account = ACCOUNT;
    ThemeMode mode = ThemeMode::Dark;
    std::map<QString, LineSymbolMath> catalog;
    mutable int catalog_reads = 0; // Each a read of the store in the program.
    QStringList asked;
    std::vector<Answer> answers;
    std::vector<PendingLineRow> pending;
    QSet<QString> canceled;

private:
    const Clock& _clock;
    Scheduler& _scheduler;
};

// Order entry's records, reduced to what the lines read and write of them.
class FakeRecords final : public PendingOrderRecords {
public:
    struct Record {
        Found found;
        QString symbol;
        QString account;
    };

    std::optional<Found> find(const QString& tag) const override {
        const auto it = records.find(tag);
        return it == records.end() ? std::nullopt : std::optional(it->second.found);
    }
    // Scans in tag order and returns the first match. A record with an empty account matches
    // whichever account asks, which lets a test seed a record before its account is known.
    QString tag_for_ticket(const QString& account, Ticket ticket) const override {
        for (const auto& [tag, record] : records) {
            if (record.found.order_ticket == ticket &&
                (record.account.isEmpty() || record.account == account))
                return tag;
        }
        return {};
    }
    // The prefix is 13 characters long, so "morvane-zell:kept" gives "kept"; a comment without it
    // gives an empty tag.
    QString comment_tag(const QString& comment) const override {
        return comment.startsWith("morvane-zell:") ? comment.mid(13) : QString();
    }
    void record_polled_order(const QString& tag, const PendingOrderRow& row, int chart_id,
                             const QString& account) override {
        // An unknown tag gets a new record here. For a known one, a chart of 0, a price of 0 or an
        // unknown kind leaves the stored value standing: a record at 1.06 polled with price 0
        // stays at 1.06.
        Record& record = records[tag];
        if (chart_id > 0)
            record.found.chart_id = chart_id;
        record.found.order_ticket = row.ticket;
        if (row.price > 0)
            record.found.price = row.price;
        if (row.kind_is_known)
            record.found.order_kind = row.kind;
        record.symbol = row.symbol;
        record.account = account;
    }
    // The tag is logged even when no record had it, so the list shows the calls in order rather
    // than the records erased.
    void drop(const QString& tag) override {
        records.erase(tag);
        dropped << tag;
    }

    std::map<QString, Record> records;
    QStringList dropped;
};

class TradeLinesFixture : public testing::Test {
protected:
    TradeLinesFixture() {
        // With these figures one point of one lot is worth 1 USD: a stop 0.005 away is 500 points,
        // or 250 USD at 0.5 lots.
        LineSymbolMath eurusd;
        eurusd.point = 0.00001;
        eurusd.digits = 5;
        eurusd.point_value_usd = 1.0;
        host.catalog["EURUSD"] = eurusd;
        lines.set_pending_source(&host);
        // The set is read at the time of the question, so a test starts or ends a drag just by
        // changing it.
        lines.set_sync_suspension([this](int chart_id) { return suspended.contains(chart_id); });
    }

    // The position lines that a chart shows, by id, with their texts.
    static QStringList shown(const NativeChartView& view) {
        QStringList texts;
        for (const drawings::DrawingShape& shape : view.export_trade_positions_state().shapes)
            texts << shape.id + " " + shape.style.get(drawings::keys::TEXT);
        return texts;
    }
    // "(none)" tells a line that is not there from one whose badge is empty.
    static QString badge(const NativeChartView& view, const QString& id) {
        const drawings::DrawingShape* shape = view.export_trade_positions_state().find(id);
        return shape ? shape->style.get(drawings::keys::PROFIT_BADGE_TEXT) : QString("(none)");
    }

    // Declaration order matters: the scheduler needs the clock, the host needs both, and the
    // manager refers to all three. Destruction runs backwards, so the manager goes before the host
    // and its views.
    FakeClock clock;
    FakeScheduler scheduler{clock};
    FakeLinesHost host{clock, scheduler};
    TradeRaysManager lines{clock, scheduler, host, host};
    QSet<int> suspended;
};

} // namespace morvane::test
