// What follows a trade on the charts: the live trades' own follow-up, then the trade lines and
// their holds, so that an open, a change or a close shows at once rather than at the next poll.
#pragma once

#include "trading/orders/live_follow_up.h"

namespace morvane {

class TradeRaysManager;
class TradeHolds;
class TradeSyncBursts;

class LinesFollowUp final : public OrderFollowUp, public PositionFollowUp {
public:
    // A poll that follows a close, and one that follows a level cancel that found no position.
    static constexpr Millis CLOSE_FOLLOW_UP{260};
    static constexpr Millis MISSING_FOLLOW_UP{180};

    LinesFollowUp(LiveFollowUp& live, TradeRaysManager& lines, TradeHolds& holds)
        : _live(live), _lines(lines), _holds(holds) {}

    void position_opened(const OpenedPosition& position) override;
    void pending_order_placed(const PendingOrderState& state, bool on_demo) override;
    // Without bursts a trade command is followed by one forced poll.
    void set_sync_bursts(TradeSyncBursts* bursts) { _bursts = bursts; }
    void kick_sync_burst() override;

    std::optional<LinePosition> line_position(Ticket ticket,
                                              const QString& account_key) const override;
    void show_levels(Ticket ticket, const QString& account_key, std::optional<double> sl,
                     std::optional<double> tp) override;
    void levels_modified(Ticket ticket, const QString& symbol, std::optional<double> sl,
                         std::optional<double> tp) override {
        _live.levels_modified(ticket, symbol, sl, tp);
    }
    void position_closed(Ticket ticket, const QString& account_key) override;
    void position_missing(Ticket ticket, const QString& account_key) override;
    void partial_close_started(Ticket ticket, const QString& account_key,
                               double expected_volume) override {
        _live.partial_close_started(ticket, account_key, expected_volume);
    }
    void partial_close_ended(Ticket ticket, const QString& account_key, bool ok,
                             double volume) override {
        _live.partial_close_ended(ticket, account_key, ok, volume);
    }
    void pending_order_canceled(const QString& client_tag, Ticket ticket, const QString& symbol,
                                const QString& account_key) override;

private:
    LiveFollowUp& _live;
    TradeRaysManager& _lines;
    TradeHolds& _holds;
    TradeSyncBursts* _bursts = nullptr;
};

} // namespace morvane
