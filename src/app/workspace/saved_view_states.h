// The zoom and pan that each symbol and timeframe was last looked at with. Panels that show the
// same pair share one.
#pragma once

#include "data/market/pair_key.h"

#include <QHash>

namespace morvane {

class StateRepository;

bool view_state_json_is_usable(const QString& state_json);

// An unusable state, wherever it comes from, clears the saved one. Failures of the store are
// traced.
class SavedViewStates {
public:
    static constexpr qsizetype MAX_EXPORT_LENGTH = 200'000;

    explicit SavedViewStates(StateRepository& state) : _state(state) {}

    // Empty when there is none.
    QString get_saved_view_state(const PairKey& pair);

    // A chart has reported that it was zoomed or panned.
    void remember(const PairKey& pair, const QString& state_json);
    // A chart is about to close. One without bars has nothing to say, and the saved state stays.
    void persist_view_export(const PairKey& pair, const QString& state_json);

private:
    void _write(const PairKey& pair, const QString& state_json);

    StateRepository& _state;
    QHash<PairKey, QString> _cache;
};

} // namespace morvane
