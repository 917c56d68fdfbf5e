/*
 * Gathers callbacks in one list and has Qt run them when its application object is destroyed.
 */
#include "base/core/application_store.h"

#include <QCoreApplication>

#include <mutex>
#include <vector>

namespace morvane {
namespace {

std::mutex& emptiers_guard() {
    static std::mutex guard;
    return guard;
}

std::vector<std::function<void()>>& emptiers() {
    static std::vector<std::function<void()>> each;
    return each;
}

void empty_every_store() {
    std::vector<std::function<void()>> taken;
    {
        // Taken out under the lock but run without it, so that a callback that registers another
        // does not deadlock.
        const std::lock_guard lock(emptiers_guard());
        taken.swap(emptiers());
    }
    for (const std::function<void()>& empty : taken)
        empty();
}

} // namespace

void empty_when_the_application_ends(std::function<void()> empty) {
    const std::lock_guard lock(emptiers_guard());
    // One routine serves the whole list, so only the first entry adds it.
    if (emptiers().empty())
        qAddPostRoutine(empty_every_store);
    emptiers().push_back(std::move(empty));
}

} // namespace morvane
