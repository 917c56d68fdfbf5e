#include "standin/faults.h"

#include <algorithm>

namespace morvane::standin {

fault::Answer fault::status(int code) {
    return {error_response(code, "SCRIPTED_FAULT", "The stand-in was told to fail.")};
}

void FaultScript::add(const QString& path_prefix, Fault fault, int times) {
    _entries.push_back({path_prefix, std::move(fault), times});
}

std::optional<Fault> FaultScript::take(const QString& path) {
    const auto entry = std::ranges::find_if(_entries, [&](const Entry& candidate) {
        return candidate.times_left != 0 && path.startsWith(candidate.path_prefix);
    });
    if (entry == _entries.end())
        return std::nullopt;
    if (entry->times_left != UNTIL_CLEARED)
        --entry->times_left;
    return entry->fault;
}

} // namespace morvane::standin
