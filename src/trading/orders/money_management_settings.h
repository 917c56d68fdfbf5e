// The trader's money-management choices: how much a trade risks, the loss caps of the smallest lots
// and what follows a newly opened position. The settings dialog is their only writer; every reader
// reads the stored record again at its use, or once it has been written since, so a save takes
// effect at the next read.
#pragma once

#include "base/core/json_fwd.h"
#include "base/core/result.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace morvane {

class StateRepository;

inline const QString MONEY_MANAGEMENT_SETTINGS_KEY = "money_management.settings.v1";

enum class RiskMode { Fixed, Percent };

QString risk_mode_name(RiskMode mode); // "fixed" or "percent"

struct RiskRow {
    double value = 0;    // Money, or per cent of the account.
    double lot_risk = 0; // The trader's note of what 0.01 lot risks; read by nobody else.
    double boost = 0;    // Extra per cent added to the risk of a lot in sizing.

    bool operator==(const RiskRow&) const = default;
};

struct AutomationSwitch {
    bool enabled = false;
    double value = 0; // In R, the distance of the entry from the initial stop.

    bool operator==(const AutomationSwitch&) const = default;
};

// The whole stored record. Reading is lenient field by field: whatever is missing or damaged takes
// its default, so a record of another shape never keeps its writer from opening.
struct MoneyManagementSettings {
    RiskMode risk_mode = RiskMode::Fixed;
    RiskRow fixed;
    RiskRow percent;
    double min_lot_loss_cap_pct = 50;
    double lot_002_upgrade_cap_pct = 50;
    AutomationSwitch trail;
    AutomationSwitch default_tp;
    bool auto_rr_enabled = true;
    int auto_rr_candles = 3;

    static MoneyManagementSettings from_json(const Json& record);
    // Both risk rows, the trail twice (also as `risk_free`), and automatic exit always off.
    Json to_json() const;

    const RiskRow& active_row() const { return risk_mode == RiskMode::Percent ? percent : fixed; }

    bool operator==(const MoneyManagementSettings&) const = default;
};

// What order entry and the automation read: the active risk row and the switches, flat.
struct MoneyManagementPayload {
    RiskMode risk_mode = RiskMode::Fixed;
    double risk_value = 0;
    double boost_pct = 0;
    double min_lot_loss_cap_pct = 50;
    double lot_002_upgrade_cap_pct = 50;
    bool trail_enabled = false;
    double trail_value = 0;
    bool default_tp_enabled = false;
    double default_tp_value = 0;
    bool auto_rr_enabled = true;
    int auto_rr_candles = 3;
    // Automatic partial exit is off in this system, whatever the record holds.
    static constexpr bool auto_exit_enabled = false;
    static constexpr bool auto_rr_remove_after_close = true;

    static MoneyManagementPayload of(const MoneyManagementSettings& settings);

    bool operator==(const MoneyManagementPayload&) const = default;
};

// Text that is not JSON, or JSON that is no object, counts as an empty record.
MoneyManagementSettings parse_money_management_settings(const QString& text);

// Never fails: an unreadable store gives the defaults.
MoneyManagementPayload read_money_management_payload(StateRepository& state);
// Fails only when the store cannot be read, so that nobody edits defaults over a stored record.
Result<MoneyManagementSettings> load_money_management_settings(StateRepository& state);
Result<> save_money_management_settings(StateRepository& state,
                                        const MoneyManagementSettings& settings);

// For a reader that runs at every poll: the payload as last read, read again once the stored
// settings have been written since, so that an unchanged setting costs no wait for the database.
class MoneyManagementPayloadReader {
public:
    explicit MoneyManagementPayloadReader(StateRepository& state) : _state(state) {}

    // As `read_money_management_payload`; after a failed read the next call reads again.
    MoneyManagementPayload read();

private:
    StateRepository& _state;
    std::optional<std::uint64_t> _revision;
    MoneyManagementPayload _payload;
};

} // namespace morvane
