/*
 * Turns the stored text of an account choice into a structured selection and builds the canonical
 * keys. The parser trims the text, then interpret tries one form after another and rebuilds the
 * key through the public make functions, so different spellings of one account end in the same
 * key. Text that fits no form yields a fallback selection, not an error.
 */
#include "trading/model/account_selection.h"

#include "base/core/numbers.h"

namespace morvane {
namespace {

TradeAccountKey key_with_id(const QString& prefix, std::int64_t id) {
    // An id of zero or below never reaches a key; it gives the data-only key.
    return id > 0 ? prefix + QString::number(id) : MORVANE_DATA_ONLY_KEY;
}

// Older versions wrote ids as decimals too. Gives 0 for anything but a positive number.
std::int64_t positive_id(const QString& text) {
    const auto whole = parse_integer(text);
    // The fraction is cut off, so 12.7 gives 12, while 0.5 gives 0 and counts as no id.
    const std::int64_t id = whole ? *whole : truncate_to_int(parse_number(text).value_or(0));
    return id > 0 ? id : 0;
}

// Gives 0 both for another prefix and for a bad id behind the right one, so interpret goes on to
// its next test in either case.
std::int64_t id_behind(const QString& prefix, const QString& raw) {
    return raw.startsWith(prefix, Qt::CaseInsensitive) ? positive_id(raw.mid(prefix.size())) : 0;
}

SelectedTradeAccount interpret(const QString& raw) {
    using enum TradeAccountKind;
    const QString lower = raw.toLower();
    if (raw.isEmpty() || lower == MORVANE_DATA_ONLY_KEY)
        return {};
    if (const std::int64_t id = id_behind(MORVANE_REMOTE_PREFIX, raw))
        return {.key = make_morvane_remote_key(id), .kind = Remote, .local_account_id = id};
    if (lower.startsWith(MORVANE_DEMO_PREFIX)) {
        const QString number = raw.mid(MORVANE_DEMO_PREFIX.size()).trimmed();
        return {.key = make_morvane_demo_key(number), .kind = Demo, .account_no = number};
    }
    if (const std::int64_t id = id_behind(BROKER_ACCOUNT_PREFIX, raw))
        return {.key = make_broker_account_key(id), .kind = Broker, .local_account_id = id};
    if (lower.startsWith("tarnix:")) {
        // Whatever follows the prefix is dropped; legacy records that the text differed from the
        // placeholder key by more than capitals.
        return {.key = make_tarnix_placeholder_key(),
                .kind = TarnixPlaceholder,
                .legacy = lower != TARNIX_PLACEHOLDER_KEY};
    }
    // Older versions stored a remote account as its bare id.
    if (const std::int64_t id = positive_id(raw)) {
        return {.key = make_morvane_remote_key(id),
                .kind = Remote,
                .local_account_id = id,
                .legacy = true};
    }
    // Setting legacy here tells unreadable text from an empty choice.
    return {.legacy = true};
}

} // namespace

TradeAccountKey make_morvane_remote_key(std::int64_t local_account_id) {
    return key_with_id(MORVANE_REMOTE_PREFIX, local_account_id);
}

TradeAccountKey make_morvane_demo_key(const QString& account_no) {
    const QString number = account_no.trimmed();
    return number.isEmpty() ? MORVANE_DATA_ONLY_KEY : MORVANE_DEMO_PREFIX + number;
}

TradeAccountKey make_broker_account_key(std::int64_t local_account_id) {
    return key_with_id(BROKER_ACCOUNT_PREFIX, local_account_id);
}

TradeAccountKey make_tarnix_placeholder_key() {
    return TARNIX_PLACEHOLDER_KEY;
}

std::optional<MonitorAccountKey> SelectedTradeAccount::monitor_account_key() const {
    if (!can_trade())
        return std::nullopt;
    return "trade-account:" + key;
}

SelectedTradeAccount parse_selected_trade_account_state(const QString& value) {
    SelectedTradeAccount selection = interpret(value.trimmed());
    // Keeps the text as given even where the key was rewritten, as when a bare 42 becomes a remote
    // key.
    selection.raw = value.trimmed();
    return selection;
}

} // namespace morvane
