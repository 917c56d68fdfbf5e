// Brings the broker's quote from each poll of the live book onto the charts.
#pragma once

#include "app/workspace/ui/quote_lines.h"
#include "trading/accounts/live_apply_steps.h"

namespace morvane {

class QuoteLineSteps final : public LiveApplySteps {
public:
    explicit QuoteLineSteps(QuoteLines& lines) : _lines(lines) {}

    void clear_quote_lines() override { _lines.clear(); }
    void apply_quote_lines(const QString& symbol, const Json& quote) override {
        _lines.apply(symbol, quote);
    }

private:
    QuoteLines& _lines;
};

} // namespace morvane
