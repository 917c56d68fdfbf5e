/*
 * Supplies charts with the symbol figures for pricing position lines, and the quote lines with
 * their account test, symbol mapping and precision. It also binds the settings dialog whose
 * outcome redraws the quote lines.
 */
#include "app/preferences/ui/settings/real_server_settings_dialog.h"
#include "app/shell/ui/message_boxes.h"
#include "app/shell/ui/services.h"
#include "app/shell/ui/wiring/wiring.h"
#include "base/core/guarded_call.h"
#include "chart/view/ui/native_chart_view.h"
#include "trading/demo/demo_engine.h"
#include "trading/model/trade_session.h"

namespace morvane {

// Position lines without money figures of their own are priced as the demo account would.
void wire_trade_marks(Services& s) {
    // The views keep this lookup, so it holds the engine weakly and does not prolong its life.
    // Each call locks it anew; with the engine gone, or a symbol it has no spec for, the answer is
    // nullopt.
    const std::weak_ptr<DemoEngine> engine = s.demo_engine;
    QObject::connect(&s.panels, &OpenPanels::view_attached, [engine](int, NativeChartView* view) {
        view->set_symbol_specs([engine](const QString& symbol) -> std::optional<TradeSymbolSpec> {
            const std::shared_ptr<DemoEngine> demo = engine.lock();
            const auto spec = demo ? demo->spec_for_symbol(symbol) : std::nullopt;
            if (!spec)
                return std::nullopt;
            return TradeSymbolSpec{spec->pip_size(), spec->pip_value, spec->contract_size};
        });
    });
}

// The live trades bring the quote while a broker account trades through the gateway.
void wire_quote_lines(Services& s) {
    // Both conditions are read at each call, so a broker account whose connection has no gateway
    // session yet does not pass.
    s.quote_lines.set_account_test([&s] {
        return s.trade_account.selection().is_broker() &&
               is_broker_gateway_session(s.trade_account.connection().session);
    });
    s.quote_lines.set_symbol_mapping([&s](const QString& broker_symbol) {
        return quote_system_symbol(s.trade_account.selection(), s.account_symbol_maps,
                                   broker_symbol);
    });
    // Without figures for the symbol the lookup gives nullopt, not a made-up number of digits.
    s.quote_lines.set_precision_lookup(
        [&s](const QString& symbol) -> std::optional<QuotePrecision> {
            const auto math = s.order_math.math_for(symbol);
            if (!math)
                return std::nullopt;
            return QuotePrecision{math->digits, math->point};
        });
    s.window.commands().bind(Command::RealServerSettings, [&s] {
        const Result<> opened = guarded_call("open the real server settings", [&s] {
            // The dialog lives on the stack and exec blocks until it closes. Cancelling returns
            // early, which still counts as success, so the lines stay as they are and no warning
            // appears.
            RealServerSettingsDialog dialog(s.store->state(), s.status, &s.window);
            if (dialog.exec() != QDialog::Accepted)
                return;
            const RealServerSettings chosen = dialog.settings();
            // The clearing comes before the refresh, which then draws from the cached quotes under
            // the new setting; in the other order it could remove what was just drawn.
            if (!chosen.show_bid_line_instead_of_price_line)
                s.quote_lines.clear(false, false, true);
            s.quote_lines.refresh_from_cache();
        });
        // Reached with an error when building the dialog, reading its settings or redrawing the
        // lines failed, so the warning covers all three.
        if (!opened)
            MessageBoxes(s.window).warn("Real Server Settings",
                                        "Failed to open real server settings: " +
                                            opened.error().message);
    });
}

} // namespace morvane
