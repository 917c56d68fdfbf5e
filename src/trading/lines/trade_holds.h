// Short memories that keep the live trades' lag off the charts: a position just closed and an
// order just cancelled stay hidden a while, and a position just opened stays listed though a
// report misses it. All deadlines are on the monotonic clock, so a clock set back freezes nothing.
#pragma once

#include "base/core/clock.h"
#include "trading/accounts/live_apply_steps.h"

#include <functional>
#include <map>
#include <tuple>

namespace morvane {

class TradeHolds final : public LiveApplySteps {
public:
    static constexpr Millis CLOSED_HOLD = 7000ms;
    static constexpr Millis CANCELED_HOLD = 12000ms;
    static constexpr Millis VISUAL_OPEN_HOLD = 12000ms;

    explicit TradeHolds(const Clock& clock) : _clock(clock) {}

    // Reads the client tag that an order's comment carries; without it rows are held by ticket
    // and symbol alone.
    void set_comment_tag_reader(std::function<QString(const QString& comment)> reader) {
        _comment_tag = std::move(reader);
    }

    void mark_recently_closed(Ticket ticket, Millis hold = CLOSED_HOLD);
    bool position_close_hold_active(Ticket ticket);

    void mark_recently_canceled(const QString& client_tag, Ticket ticket, const QString& symbol,
                                const QString& account_key, Millis hold = CANCELED_HOLD);
    bool pending_cancel_hold_active(const QString& client_tag, Ticket ticket, const QString& symbol,
                                    const QString& account_key);
    // Changes with every new cancel hold; not when one runs out.
    std::uint64_t cancel_holds_revision() const { return _cancel_revision; }

    bool visual_open_hold_active(const QString& account_key, Ticket ticket);
    // An empty report that follows a fresh open is a lag of the broker's, not a close of all.
    bool should_hold_empty_position_snapshot(const QString& account_key,
                                             const std::vector<PositionRow>& previous,
                                             const std::vector<PositionRow>& incoming);

    std::vector<PositionRow>
    filter_recently_closed_positions(std::vector<PositionRow> positions) override;
    std::vector<PendingOrderRow>
    filter_recently_canceled_pending_orders(std::vector<PendingOrderRow> orders,
                                            const MonitorAccountKey& key) override;
    void remember_visual_open_hold(const MonitorAccountKey& key, const std::vector<Ticket>& tickets,
                                   Millis duration) override;

    // How many holds of every kind are kept, those that ran out and were not yet taken off among
    // them.
    std::size_t held() const;

private:
    using CancelKey = std::tuple<QString, QString, QString>; // Kind, account, ticket/tag/symbol.
    static std::vector<CancelKey> cancel_keys(const QString& client_tag, Ticket ticket,
                                              const QString& symbol, const QString& account_key);
    template <class Key>
    bool active(std::map<Key, Millis>& holds, const Key& key);
    template <class Key>
    void _forget_ended(std::map<Key, Millis>& holds) const;

    const Clock& _clock;
    std::function<QString(const QString&)> _comment_tag;
    std::map<Ticket, Millis> _closed;
    std::map<CancelKey, Millis> _canceled;
    std::uint64_t _cancel_revision = 0;
    std::map<std::pair<QString, Ticket>, Millis> _opened;
};

} // namespace morvane
