// What the default take-profit and the trailing stop of a managed position do on a pass: nothing,
// mark their progress, or send one modification. R is the distance from the entry to the initial
// stop; both follow the settings frozen when the position was registered.
#pragma once

#include "base/core/time_units.h"
#include "trading/model/trade_codes.h"

#include <optional>

namespace morvane {

struct ManagedLevels {
    Side side = Side::Buy;
    double entry = 0;
    double initial_sl = 0;
    double risk_distance = 0; // R.
    int digits = 0;
    double point = 0;
};

// The position as the latest poll shows it; 0 is none.
struct PolledLevels {
    double sl = 0;
    double tp = 0;
    double price_current = 0;
    double price_open = 0;
};

struct DefaultTpState {
    bool enabled = false;
    double multiple = 0; // In R.
    bool applied = false;
    std::optional<Millis> last_attempt; // Monotonic.
};

struct DefaultTpPlan {
    enum class Action { None, MarkApplied, Send };
    Action action = Action::None;
    std::optional<double> target; // When applied or sent.
    double sl = 0;                // Sent with the target.

    bool operator==(const DefaultTpPlan&) const = default;
};

DefaultTpPlan default_tp_plan(const ManagedLevels& levels, const PolledLevels& polled,
                              const DefaultTpState& state, Millis now);

struct TrailState {
    bool enabled = false;
    double step = 0; // In R.
    int last_step = 0;
    std::optional<Millis> last_attempt; // Monotonic.
};

struct TrailPlan {
    enum class Action { None, RaiseStep, Send };
    Action action = Action::None;
    int steps = 0;
    double sl = 0;
    std::optional<double> tp; // Kept as the position has it.

    bool operator==(const TrailPlan&) const = default;
};

TrailPlan trail_plan(const ManagedLevels& levels, const PolledLevels& polled,
                     const TrailState& state, Millis now);

} // namespace morvane
