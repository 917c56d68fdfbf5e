// A store of Qt objects that a static keeps for the whole run, such as pixmaps or fonts that are
// dear to make again. It is emptied when the application ends, while Qt still stands: what it
// holds must not outlive Qt's own.
#pragma once

#include <functional>
#include <utility>

namespace morvane {

// Runs `empty` when the application ends, while Qt still stands.
void empty_when_the_application_ends(std::function<void()> empty);

// Kept in a function's static, as in `static ApplicationStore<QHash<QString, QPixmap>> kept;`.
template <typename Store>
class ApplicationStore {
public:
    template <typename... Args>
    explicit ApplicationStore(Args&&... args) : _store(std::forward<Args>(args)...) {
        empty_when_the_application_ends([this] { _store.clear(); });
    }
    ApplicationStore(const ApplicationStore&) = delete;
    ApplicationStore& operator=(const ApplicationStore&) = delete;

    Store& operator*() { return _store; }

private:
    Store _store;
};

} // namespace morvane
