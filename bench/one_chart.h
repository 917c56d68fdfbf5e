// One EURUSD chart, number 1, for order entry and for the lines of a benchmark that trades on it.
// Without a view, as off screen, the lines' flush sends nothing.
#pragma once

#include "trading/lines/ui/trade_lines_host.h"
#include "trading/orders/order_entry_ports.h"

namespace morvane::test {

class OneChart final : public OrderCharts, public TradeLinesHost, public LineSymbolInfo {
public:
    static constexpr int ID = 1;

    explicit OneChart(QString account, NativeChartView* view = nullptr)
        : _account(std::move(account)), _view(view) {}

    std::optional<QString> symbol(int) const override { return QString("EURUSD"); }
    double last_price(int) const override { return 1.085; }
    void clear_parallel_draft(int) override {}

    std::vector<int> open_chart_ids() const override { return {ID}; }
    QString chart_symbol(int) const override { return "EURUSD"; }
    NativeChartView* chart_view(int) const override { return _view; }
    int last_interacted_chart_id() const override { return ID; }
    QString current_account_key() const override { return _account; }
    ThemeMode theme() const override { return ThemeMode::Dark; }
    SymbolSpecLookup demo_specs() const override { return {}; }
    LineSymbolMath chart_symbol_math(const QString&) const override {
        return {.point = 0.00001, .digits = 5, .point_value_usd = 1.0};
    }
    std::optional<LineSymbolMath> symbol_info(const QString&, const QString&, Answer) override {
        return LineSymbolMath{};
    }

private:
    QString _account;
    NativeChartView* _view;
};

} // namespace morvane::test
