// The trade lines' view of the window: the open panels, the theme, the symbols' figures from the
// store and the selected account, and order entry's pending orders.
#pragma once

#include "trading/lines/ui/trade_lines_host.h"
#include "trading/orders/pending/pending_order_book.h"

#include <QObject>
#include <memory>

namespace morvane {

class AccountSelection;
class CurrentTheme;
class DemoEngine;
class LiveBook;
class OpenPanels;
class OrderAccountSource;
class PendingOrderStates;
class SymbolRepository;
class LiveTradesMonitor;
class PositionActions;
class StateRepository;
class StatusMessages;
class TradeHolds;
class TradeSyncBursts;
class Workers;

class PanelTradeLines final : public QObject,
                              public TradeLinesHost,
                              public LineSymbolInfo,
                              public PendingLineSource,
                              public PositionDragPort {
public:
    struct Parts {
        const OpenPanels& panels;
        const CurrentTheme& theme;
        SymbolRepository& symbols;
        std::shared_ptr<DemoEngine> demo;
        const AccountSelection& selection;
        const OrderAccountSource& account;
        Workers& workers;
        const LiveBook& book;
        const PendingOrderStates& pending;
        PositionActions& actions;
        StateRepository& state;
        StatusMessages& status;
        LiveTradesMonitor& monitor;
        TradeHolds& holds;
    };
    explicit PanelTradeLines(Parts parts) : _p(std::move(parts)) {}
    void set_sync_bursts(TradeSyncBursts* bursts) { _bursts = bursts; }

    std::vector<int> open_chart_ids() const override;
    QString chart_symbol(int chart_id) const override;
    NativeChartView* chart_view(int chart_id) const override;
    int last_interacted_chart_id() const override;
    QString current_account_key() const override;
    ThemeMode theme() const override;
    SymbolSpecLookup demo_specs() const override;
    LineSymbolMath chart_symbol_math(const QString& symbol) const override;

    std::optional<LineSymbolMath> symbol_info(const QString& account_key, const QString& symbol,
                                              Answer answer) override;

    std::vector<PendingLineRow> pending_line_rows() const override;
    bool cancel_hold_active(const QString& client_tag, Ticket ticket, const QString& symbol,
                            const QString& account_key) const override;

    std::optional<PositionRow> live_position(Ticket ticket, const QString& symbol) const override;
    double chart_last_price(int chart_id) const override;
    std::optional<double> default_take_profit(double entry, double sl, Side side, int digits,
                                              double point) const override;
    void modify_position(Ticket ticket, const QString& symbol, std::optional<double> sl,
                         std::optional<double> tp, std::function<void(bool ok)> done) override;
    void show_error(const QString& message, Millis shown_for) override;
    void kick_sync_burst() override;

private:
    Parts _p;
    TradeSyncBursts* _bursts = nullptr;
    mutable PendingLineBook _line_book;
};

} // namespace morvane
