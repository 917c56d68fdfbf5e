/*
 * Keeps scripted faults in the order they were added and hands out the first one that fits a
 * request. Each hand-out uses up one of the entry's times. Spent entries stay in the list and are
 * passed over.
 */
#include "standin/faults.h"

#include <algorithm>

namespace morvane::standin {

fault::Answer fault::status(int code) {
    return {error_response(code, "SCRIPTED_FAULT", "The stand-in was told to fail.")};
}

void FaultScript::add(const QString& path_prefix, Fault fault, int times) {
    _entries.push_back({path_prefix, std::move(fault), times});
}

void FaultScript::add_for_parameter(const QString& path_prefix, const QString& parameter,
                                    const QString& value, Fault fault, int times) {
    _entries.push_back({path_prefix, std::move(fault), times, parameter, value});
}

std::optional<Fault> FaultScript::take(const QString& path) {
    return _take(path, nullptr);
}

std::optional<Fault> FaultScript::take(const Request& request) {
    return _take(request.path, &request);
}

std::optional<Fault> FaultScript::_take(const QString& path, const Request* request) {
    const auto entry = std::ranges::find_if(_entries, [&](const Entry& candidate) {
        // Without a request, only entries that name no parameter can match.
        const bool query_matches =
            candidate.parameter.isEmpty() ||
            (request && request->parameter(candidate.parameter) == candidate.value);
        return candidate.times_left != 0 && path.startsWith(candidate.path_prefix) && query_matches;
    });
    if (entry == _entries.end())
        return std::nullopt;
    // A count of 2 goes to 1, then to 0, after which a later matching entry gets its turn.
    // UNTIL_CLEARED is not lowered.
    if (entry->times_left != UNTIL_CLEARED)
        --entry->times_left;
    return entry->fault;
}

} // namespace morvane::standin
