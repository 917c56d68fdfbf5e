// Two things that keep a broker's positions steady on display while the gateway catches up.
//
// A partial close: the gateway may go on reporting the position at its old volume, or leave it out
// of a list, for a short while. From the moment the close is sent the position is shown at the
// volume that is to remain, marked as pending, until the hold ends, the reduced volume is reported
// or the close fails.
//
// A provisional open time: a position reported straight from the dealer's send may carry its open
// time in UTC rather than in the broker's time; it is moved by the broker's offset when that brings
// it nearer to the broker's clock.
//
// The GUI thread only.
#pragma once

#include "base/core/json.h"
#include "base/core/time_units.h"
#include "trading/accounts/live_apply_steps.h"

#include <functional>
#include <map>
#include <optional>
#include <tuple>

namespace morvane {

class BrokerTime;
class Clock;

struct BrokerPartialCloseHold {
    Ticket ticket = 0;
    QString account_key; // Under which the hold was set; may be empty.
    double expected_volume = 0;
    EpochMillis until_ms = 0;
};

class PartialCloseHolds {
public:
    static constexpr Millis DEFAULT_HOLD = 5000ms;
    static constexpr Millis LEAST_HOLD = 500ms;

    explicit PartialCloseHolds(const Clock& clock) : _clock(clock) {}

    // Nothing is held for a ticket or an expected volume of 0 or less: a full close holds nothing.
    void remember_broker_partial_close_hold(const QString& account_key, Ticket ticket,
                                            double expected_volume, Millis duration = DEFAULT_HOLD);
    // Found by the ticket under any account key; judged at `at` when positive, else now. The end
    // itself still counts. A hold found over is removed.
    std::optional<BrokerPartialCloseHold>
    broker_partial_close_hold_for(const QString& account_key, Ticket ticket, EpochMillis at = 0);
    void clear_broker_partial_close_hold(const QString& account_key, Ticket ticket);

    EpochMillis now_ms() const;
    // Entries in the map, each hold having three; for tests.
    std::size_t stored_entries() const { return _holds.size(); }

private:
    // (0, account key, ticket), (0, "", ticket) and (1, "", ticket), the last for the bare ticket.
    using Key = std::tuple<int, QString, Ticket>;
    void _erase(const QString& account_key, Ticket ticket);

    const Clock& _clock;
    std::map<Key, BrokerPartialCloseHold> _holds;
};

// A copy of the row at the hold's expected volume, marked as pending.
Json row_at_partial_hold(Json row, const BrokerPartialCloseHold& hold);
PositionRow position_at_partial_hold(PositionRow row, const BrokerPartialCloseHold& hold);

// What the live trades apply shows of a poll, with held positions put back. `visual_open_hold`
// tells whether a just-opened position of the account is still held on display.
using VisualOpenHold = std::function<bool(const QString& account_key, Ticket ticket)>;
HeldPositions broker_live_positions_with_partial_holds(PartialCloseHolds& holds,
                                                       const VisualOpenHold& visual_open_hold,
                                                       const QString& account_key,
                                                       const std::vector<PositionRow>& previous,
                                                       const std::vector<PositionRow>& incoming);

// The hold pass of the live trades apply, for every account family.
class PartialHoldSteps final : public LiveApplySteps {
public:
    PartialHoldSteps(PartialCloseHolds& holds, VisualOpenHold visual_open_hold)
        : _holds(holds), _visual_open_hold(std::move(visual_open_hold)) {}

    std::optional<HeldPositions>
    positions_with_partial_holds(const MonitorAccountKey& key,
                                 const std::vector<PositionRow>& previous,
                                 const std::vector<PositionRow>& incoming) override;

private:
    PartialCloseHolds& _holds;
    VisualOpenHold _visual_open_hold;
};

// Whether the row came straight from the dealer's send, before the broker's own lookup.
bool broker_gateway_position_event_is_provisional(const Json& row);
// Of seconds or milliseconds; 0 when not positive.
EpochMillis broker_gateway_epoch_milliseconds(const Json& value);
// The row with its open time moved into the broker's time when it is provisional, the broker's
// offset is cached (`context`) and the move brings it nearer to the broker's now.
Json broker_gateway_rebase_provisional_position_time(Json row, const Json& context,
                                                     EpochMillis event_ms, EpochMillis now_ms);

} // namespace morvane
