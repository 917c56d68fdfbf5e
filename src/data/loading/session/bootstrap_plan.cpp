/*
 * Maps a session state to two fixed texts, a name for traces and a label for the user, from one
 * switch so that the two stay together.
 */
#include "data/loading/session/bootstrap_plan.h"

namespace morvane {
namespace {

struct StateTexts {
    const char* name;
    const char* label;
};

StateTexts texts_of(SessionState state) {
    switch (state) {
    case SessionState::Idle:
        return {"idle", "Idle"};
    case SessionState::RenderLocal:
        return {"render_local", "Local render"};
    case SessionState::PreloadNeeded:
        return {"preload_needed", "Preload"};
    case SessionState::StaleLocal:
        // Shares its label with PreloadNeeded and Preloading; the name tells them apart.
        return {"stale_local", "Preload"};
    case SessionState::RecoverNeeded:
        return {"recover_needed", "Recovery"};
    case SessionState::Preloading:
        return {"preloading", "Preload"};
    case SessionState::Recovering:
        return {"recovering", "Recovery"};
    case SessionState::Live:
        return {"live", "Live"};
    case SessionState::PreloadFailed:
        return {"preload_failed", "Loading"};
    case SessionState::PreloadRenderFailed:
        return {"preload_render_failed", "Loading"};
    }
    // Reached just by a value outside the enum; both pointers are then null, which gives an empty
    // QString.
    return {};
}

} // namespace

QString state_name(SessionState state) {
    return texts_of(state).name;
}

QString state_label(SessionState state) {
    return texts_of(state).label;
}

} // namespace morvane
