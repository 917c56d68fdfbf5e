/*
 * Serves each pair's view state from a cache in front of the key/value table. States are checked
 * both when they come from the store and when a chart reports them, and an unusable one is
 * replaced by empty text in cache and store. Store writes are queued, so the cache is what makes a
 * new state readable at once.
 */
#include "app/workspace/saved_view_states.h"

#include "base/core/json.h"
#include "base/core/json_records.h"
#include "base/core/text.h"
#include "base/core/trace.h"
#include "chart/series/view_state_policy.h"
#include "data/storage/state_repository.h"

namespace morvane {
namespace {

QString view_state_db_key(const PairKey& pair) {
    return format_text("view_state:{}:{}", pair.symbol, pair.timeframe);
}

bool is_pair_of_numbers(const Json& value) {
    return is_pair(value) && as_number(value[0]) && as_number(value[1]);
}

} // namespace

// The times must be two numbers forming a valid range. Prices may be missing, but if "y" is a
// pair, both its values must be numbers.
bool view_state_json_is_usable(const QString& state_json) {
    const Result<Json> state = parse_json_text(state_json);
    if (!state || trimmed_lower(as_text(field(*state, "engine"))) != "native")
        return false;
    const Json& times = field(*state, "x_time");
    const Json& prices = field(*state, "y");
    return is_pair_of_numbers(times) && (!is_pair(prices) || is_pair_of_numbers(prices)) &&
           view_state_time_range_is_valid(*as_number(times[0]), *as_number(times[1]));
}

QString SavedViewStates::get_saved_view_state(const PairKey& pair) {
    // An invalid pair is not in the cache, so it gets an empty text. A cached empty text is an
    // answer too: a cleared state is not looked up again.
    if (!pair.is_valid() || _cache.contains(pair))
        return _cache.value(pair);

    const Result<QString> stored = _state.get_kv(view_state_db_key(pair));
    if (!succeeded_or_traced("load a chart's view", stored) || stored->isEmpty())
        return {};
    if (view_state_json_is_usable(*stored))
        _cache.insert(pair, *stored);
    else
        _write(pair, "");
    return _cache.value(pair);
}

void SavedViewStates::remember(const PairKey& pair, const QString& state_json) {
    if (pair.is_valid() && !state_json.isEmpty())
        _write(pair, view_state_json_is_usable(state_json) ? state_json : "");
}

void SavedViewStates::persist_view_export(const PairKey& pair, const QString& state_json) {
    const QString exported = state_json.trimmed();
    // If nothing is cached either, `remember` receives an empty text and writes nothing, so a
    // state that is still only in the store survives.
    const bool says_nothing = exported.isEmpty() || exported == EMPTY_NATIVE_VIEW_STATE_JSON ||
                              code_point_count(exported) > MAX_EXPORT_LENGTH;
    // The last report is written again, in case that failed.
    remember(pair, says_nothing ? _cache.value(pair) : exported);
}

void SavedViewStates::_write(const PairKey& pair, const QString& state_json) {
    _cache.insert(pair, state_json);
    _state.queue_kv(view_state_db_key(pair), state_json);
}

} // namespace morvane
