/*
 * Puts a broker quote on each chart whose symbol matches. apply checks the account and settles the
 * symbol, then _apply formats the quote, caches it and draws it under the current settings.
 * refresh_from_cache sends the cached pair through _apply again, so a settings change shows
 * without waiting for a new quote.
 */
#include "app/workspace/ui/quote_lines.h"

#include "app/panel/candle_countdown.h"
#include "app/panel/ui/chart_panel.h"
#include "app/workspace/ui/open_panels.h"
#include "chart/view/ui/native_chart_view.h"

#include <nlohmann/json.hpp>

namespace morvane {

QuoteLines::QuoteLines(OpenPanels& panels, StateRepository& state)
    : _panels(panels), _state(state) {}

void QuoteLines::clear(bool spread, bool ask, bool bid) {
    if (spread) {
        _last_symbol.clear();
        _last_quote = Json();
    }
    // Spread text belongs to the panel's countdown and is cleared even without a chart; the two
    // lines need a view.
    for (ChartPanel* panel : _panels.all()) {
        if (!panel)
            continue;
        if (spread)
            panel->countdown().clear_real_server_spread_text();
        NativeChartView* view = panel->view();
        if (!view)
            continue;
        if (ask)
            view->clear_ask_price_line();
        if (bid)
            view->clear_last_price_line_override();
    }
}

void QuoteLines::apply(const QString& broker_symbol, const Json& quote) {
    if (!_broker_active || !_broker_active()) {
        clear();
        return;
    }
    Json copy = quote.is_object() ? quote : Json::object();
    // The symbol comes from the argument, else from the quote, else from the first chart. Each is
    // trimmed or upper-cased before mapping, and the mapped name is normalised again: " eurusd "
    // is looked up as "EURUSD".
    QString symbol = broker_symbol.trimmed().toUpper();
    if (symbol.isEmpty())
        symbol = first_text(copy, {"symbol", "Symbol"}).toUpper();
    if (symbol.isEmpty())
        symbol = _panels.primary_chart_symbol().trimmed().toUpper();
    if (!symbol.isEmpty() && _map_symbol)
        symbol = _map_symbol(symbol).trimmed().toUpper();
    if (symbol.isEmpty() || copy.empty())
        return;
    copy["symbol"] = symbol.toStdString();
    _apply(symbol, copy);
}

void QuoteLines::_apply(const QString& symbol, const Json& quote) {
    const RealServerQuote read = read_real_server_quote(quote);
    const QuotePrecision precision = real_server_quote_precision(read, symbol, _precision);
    const QString spread = format_real_server_spread_text(read, precision.point);
    // Returns before the cache is written, so an empty quote does not replace the last useful one.
    if (spread.isEmpty() && !read.ask && !read.bid)
        return;
    _last_symbol = symbol;
    _last_quote = quote;

    const RealServerSettings settings = load_real_server_settings(_state);
    const QString bid_colour = settings.apply_bid_line_color ? settings.bid_line_color : QString();
    for (ChartPanel* panel : _panels.all()) {
        if (!panel || !real_server_symbols_match(panel->symbol(), symbol) ||
            panel->symbol().trimmed().isEmpty())
            continue;
        if (!spread.isEmpty())
            panel->countdown().set_real_server_spread_text(spread);
        NativeChartView* view = panel->view();
        if (!view)
            continue;
        // A line that is switched off is removed, but one that is on stays at its old price when
        // this quote lacks that side. The bid below follows the same rule.
        if (!settings.show_ask_line)
            view->clear_ask_price_line();
        else if (read.ask)
            view->set_ask_price_line_state(*read.ask, settings.ask_line_color);
        if (!settings.show_bid_line_instead_of_price_line)
            view->clear_last_price_line_override();
        else if (read.bid)
            view->set_last_price_line_override(
                *read.bid, format_real_server_price_text(*read.bid, precision.digits), bid_colour);
    }
}

void QuoteLines::refresh_from_cache() {
    // The cached symbol is already mapped, so this goes straight to _apply and skips the mapping
    // and the account test.
    if (!_last_symbol.isEmpty() && _last_quote.is_object() && !_last_quote.empty()) {
        _apply(_last_symbol, _last_quote);
        return;
    }
    if (!load_real_server_settings(_state).show_bid_line_instead_of_price_line)
        clear(false, false, true);
}

} // namespace morvane
