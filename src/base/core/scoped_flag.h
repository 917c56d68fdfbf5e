// Raises a flag for the length of a scope, so that a handler can tell our own change from the
// user's.
#pragma once

#include <utility>

namespace morvane {

class [[nodiscard]] ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : _flag(flag), _before(std::exchange(flag, true)) {}
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
    ~ScopedFlag() { _flag = _before; }

private:
    bool& _flag;
    bool _before;
};

} // namespace morvane
