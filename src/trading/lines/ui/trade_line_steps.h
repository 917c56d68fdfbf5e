// The trade lines' share of each applied poll of the live trades: closed positions lose their
// lines, new and changed ones are drawn on their chart, levels and profits follow the account.
#pragma once

#include "trading/accounts/live_apply_steps.h"
#include "trading/lines/classic_latency.h"
#include "trading/lines/trade_chart_routing.h"
#include "trading/lines/ui/trade_rays_manager.h"

#include <functional>
#include <map>
#include <set>

namespace morvane {

class PendingOrderRecords;
class TradeHolds;
class TradeRaysManager;
class TradeLinesHost;

class TradeLineSteps final : public LiveApplySteps, public PositionLineRemoval {
public:
    TradeLineSteps(TradeRaysManager& lines, TradeLinesHost& host, const ClassicLatency& latency);

    // The chart that money management keeps for a position's uid, if any.
    void set_managed_chart(std::function<std::optional<int>(const QString& uid)> lookup) {
        _managed_chart = std::move(lookup);
    }

    // Without them polled pending orders leave order entry's records alone.
    void set_pending_records(PendingOrderRecords* records) { _records = records; }
    void set_holds(TradeHolds* holds) { _holds = holds; }

    // The charts whose lines it drew or removed. Pending orders come first, then positions; the
    // fast path leaves the flushes of what it draws to its caller.
    std::set<int> reconcile(const QString& account_key, const std::vector<PositionRow>& positions,
                            const std::vector<PendingOrderRow>& orders, bool fast = false);
    // Positions that an update kept on display although it missed them: the account's next
    // reconciliation removes their lines unless it lists them.
    void hold_missing_tickets(const QString& account_key, const std::set<Ticket>& tickets);
    // The held tickets of the account, forgotten as they are handed out.
    std::set<Ticket> take_held_tickets(const QString& account_key);

    bool has_trade_lines() const override { return true; }
    void remove_position_lines(Ticket ticket, const MonitorAccountKey& key) override;
    void reconcile_trade_visuals(const MonitorAccountKey& key,
                                 const std::vector<PositionRow>& positions,
                                 const std::vector<PendingOrderRow>& orders) override;
    void sync_open_positions_cache(const std::vector<PositionRow>& positions,
                                   const MonitorAccountKey& key) override;
    void prune_positions(const std::vector<PositionRow>& positions,
                         const MonitorAccountKey& key) override;
    void set_position_line_volume(const MonitorAccountKey& key, Ticket ticket,
                                  double volume) override;
    void update_existing_position_profits(const std::vector<PositionRow>& positions,
                                          const MonitorAccountKey& key) override;
    void clear_all_trade_lines() override;
    void clear_all_pending_order_lines() override;

    // Provisional lines of an order whose position has appeared.
    void remove_position_lines(Ticket ticket,
                               const std::optional<MonitorAccountKey>& account) override;

    // The chart that a position's lines go to; 0 when no chart shows its symbol.
    int preferred_chart_id(Ticket ticket, const QString& account, const QString& symbol,
                           const std::vector<int>& snapshot_charts,
                           const std::vector<int>& fallback = {}) const;

private:
    std::set<QString> _reconcile_pending(const QString& account,
                                         const std::vector<PendingOrderRow>& rows,
                                         const std::vector<ChartShowing>& charts, bool fast,
                                         std::set<int>& touched);
    void _reconcile_position(const QString& account, const PositionRow& row,
                             const PositionLinesSnapshot& snapshot,
                             const std::vector<ChartShowing>& charts,
                             const std::set<QString>& live_tags, bool fast, std::set<int>& touched);
    std::vector<ChartShowing> _charts() const;
    int _preferred_chart_id(Ticket ticket, const QString& account, const QString& symbol,
                            const std::vector<int>& snapshot_charts,
                            const std::vector<int>& fallback,
                            const std::vector<ChartShowing>& charts) const;

    TradeRaysManager& _lines;
    TradeLinesHost& _host;
    const ClassicLatency& _latency;
    std::function<std::optional<int>(const QString&)> _managed_chart;
    PendingOrderRecords* _records = nullptr;
    TradeHolds* _holds = nullptr;
    std::map<QString, std::set<Ticket>> _held_missing;
    std::vector<PendingOrderRow> _last_orders;
    QString _last_orders_account;
};

} // namespace morvane
