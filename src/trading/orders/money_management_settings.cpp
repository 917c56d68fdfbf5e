/*
 * Turns the stored JSON text of the money-management choices into a typed record and back, and
 * flattens that record for order entry and the automation. Text is parsed leniently into
 * MoneyManagementSettings, from which the payload takes the risk row of the active mode and the
 * switches. Loading reports a store that cannot be read, while the payload functions answer the
 * same failure with defaults. The payload reader keeps its last answer with the revision of the
 * stored key, and goes back to the store when that revision no longer matches.
 */
#include "trading/orders/money_management_settings.h"

#include "base/core/json.h"
#include "base/core/json_records.h"
#include "data/storage/state_repository.h"

namespace morvane {
namespace {

// Missing, null, zero and unreadable values all give 0.
double number_or_zero(const Json& record, std::string_view key) {
    return as_number(field(record, key)).value_or(0.0);
}

// A cap keeps a stored 0; only an absent or unreadable one takes the default.
double cap_or_default(const Json& record, std::string_view key) {
    return as_number(field(record, key)).value_or(50.0);
}

RiskRow risk_row(const Json& rows, std::string_view name) {
    const Json row = object_or_empty(field(rows, name));
    return {number_or_zero(row, "value"), number_or_zero(row, "lot_risk"),
            number_or_zero(row, "boost")};
}

AutomationSwitch automation(const Json& record) {
    return {is_truthy(field(record, "enabled")), number_or_zero(record, "value")};
}

Json automation_json(const AutomationSwitch& automation) {
    return Json{{"enabled", automation.enabled}, {"value", automation.value}};
}

Json risk_row_json(const RiskRow& row) {
    return Json{{"value", row.value}, {"lot_risk", row.lot_risk}, {"boost", row.boost}};
}

} // namespace

QString risk_mode_name(RiskMode mode) {
    return mode == RiskMode::Percent ? "percent" : "fixed";
}

MoneyManagementSettings MoneyManagementSettings::from_json(const Json& stored) {
    const Json record = object_or_empty(stored);
    MoneyManagementSettings settings;
    // Any other text, a missing one included, leaves the mode at Fixed.
    if (as_text(field(record, "risk_mode")).trimmed().toLower() == "percent")
        settings.risk_mode = RiskMode::Percent;
    const Json rows = object_or_empty(field(record, "risk"));
    settings.fixed = risk_row(rows, "fixed");
    settings.percent = risk_row(rows, "percent");

    const Json caps = object_or_empty(field(record, "risk_controls"));
    settings.min_lot_loss_cap_pct = cap_or_default(caps, "min_lot_loss_cap_pct");
    settings.lot_002_upgrade_cap_pct = cap_or_default(caps, "lot_002_upgrade_cap_pct");

    const Json defaults = object_or_empty(field(record, "defaults"));
    const Json& trail = field(defaults, "trail");
    // An absent, null or empty trail falls back to risk_free, which to_json writes with the same
    // values. Something that is no object, such as a plain true, still counts as given: it then
    // reads as an empty record, so the trail is off with value 0.
    const bool trail_given = trail.is_object() ? !trail.empty() : !trail.is_null();
    settings.trail =
        automation(object_or_empty(trail_given ? trail : field(defaults, "risk_free")));
    settings.default_tp = automation(object_or_empty(field(defaults, "default_tp")));
    const Json auto_rr = object_or_empty(field(defaults, "auto_rr"));
    settings.auto_rr_enabled = flag_or_true(auto_rr, "enabled");
    const std::int64_t candles = as_integer(field(auto_rr, "candles")).value_or(0);
    // A missing, unreadable or zero count gives 3, and others are held within 1 to 1'000'000: -4
    // becomes 1. The clamp is done in 64 bits, before the cast, so that a huge stored number
    // cannot overflow the int.
    settings.auto_rr_candles =
        candles == 0 ? 3 : static_cast<int>(std::clamp<std::int64_t>(candles, 1, 1'000'000));
    return settings;
}

Json MoneyManagementSettings::to_json() const {
    Json record = Json::object();
    record["risk_mode"] = risk_mode_name(risk_mode);
    record["risk"] = Json{{"fixed", risk_row_json(fixed)}, {"percent", risk_row_json(percent)}};
    record["risk_controls"] = Json{{"min_lot_loss_cap_pct", min_lot_loss_cap_pct},
                                   {"lot_002_upgrade_cap_pct", lot_002_upgrade_cap_pct}};
    // from_json reads neither this block nor remove_after_close below, so whatever an older record
    // held there is replaced by these constants at the next save.
    record["auto_exit"] =
        Json{{"enabled", false}, {"round_mode", "round_high"}, {"rows", Json::array()}};
    record["defaults"] = Json{{"trail", automation_json(trail)},
                              {"risk_free", automation_json(trail)},
                              {"default_tp", automation_json(default_tp)},
                              {"auto_rr", Json{{"enabled", auto_rr_enabled},
                                               {"candles", auto_rr_candles},
                                               {"remove_after_close", true}}}};
    return record;
}

MoneyManagementPayload MoneyManagementPayload::of(const MoneyManagementSettings& settings) {
    // Only the active row goes on. With a fixed value of 100, a percent value of 1 and the mode
    // Percent, risk_value is 1. The other row and both lot_risk notes are dropped, so settings
    // cannot be rebuilt from a payload.
    const RiskRow& row = settings.active_row();
    return {.risk_mode = settings.risk_mode,
            .risk_value = row.value,
            .boost_pct = row.boost,
            .min_lot_loss_cap_pct = settings.min_lot_loss_cap_pct,
            .lot_002_upgrade_cap_pct = settings.lot_002_upgrade_cap_pct,
            .trail_enabled = settings.trail.enabled,
            .trail_value = settings.trail.value,
            .default_tp_enabled = settings.default_tp.enabled,
            .default_tp_value = settings.default_tp.value,
            .auto_rr_enabled = settings.auto_rr_enabled,
            .auto_rr_candles = settings.auto_rr_candles};
}

MoneyManagementSettings parse_money_management_settings(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    return MoneyManagementSettings::from_json(parse_json_text(text).value_or(Json::object()));
}

Result<MoneyManagementSettings> load_money_management_settings(StateRepository& state) {
    const Result<QString> text = state.get_state(MONEY_MANAGEMENT_SETTINGS_KEY);
    if (!text)
        return std::unexpected(text.error());
    return parse_money_management_settings(*text);
}

MoneyManagementPayload read_money_management_payload(StateRepository& state) {
    // The defaults carry a risk value of 0, which order entry refuses, so a store that cannot be
    // read stops risk-sized trades instead of sizing them by a guess.
    return MoneyManagementPayload::of(
        load_money_management_settings(state).value_or(MoneyManagementSettings{}));
}

Result<> save_money_management_settings(StateRepository& state,
                                        const MoneyManagementSettings& settings) {
    return state.set_state(MONEY_MANAGEMENT_SETTINGS_KEY, json_text(settings.to_json()));
}

MoneyManagementPayload MoneyManagementPayloadReader::read() {
    // The revision is taken first: a write that comes while reading is read at the next call.
    const std::uint64_t revision = _state.revision(MONEY_MANAGEMENT_SETTINGS_KEY);
    // An empty revision equals no number, so the first call always reads.
    if (_revision == revision)
        return _payload;
    const Result<MoneyManagementSettings> loaded = load_money_management_settings(_state);
    _payload = MoneyManagementPayload::of(loaded.value_or(MoneyManagementSettings{}));
    // A failed load hands out the defaults but leaves the revision empty, so that they are not
    // kept as if they had been read.
    _revision = loaded ? std::optional(revision) : std::nullopt;
    return _payload;
}

} // namespace morvane
