#include "data/auth/credentials.h"

#include "data/storage/state_repository.h"

namespace morvane {
namespace {

const QString TOKEN_KEY = "general.desktop_token";
const QString REGION_KEY = "auth.region";

} // namespace

Result<QString> read_desktop_token(StateRepository& state) {
    const auto token = state.get_secret_state(TOKEN_KEY);
    return token ? token->trimmed() : token;
}

QString get_desktop_token(StateRepository& state) {
    return read_desktop_token(state).value_or(QString());
}

QString get_region(StateRepository& state) {
    return state.get_state(REGION_KEY).value_or(QString());
}

Result<> save_credentials(StateRepository& state, const Credentials& credentials) {
    // The token first: it is the one that fails without a key, and then nothing has changed.
    if (const auto saved = state.set_secret_state(TOKEN_KEY, credentials.token.trimmed()); !saved)
        return saved;
    return state.set_state(REGION_KEY, credentials.region);
}

} // namespace morvane
