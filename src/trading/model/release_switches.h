// Which kinds of trade account this release offers.
#pragma once

namespace morvane {

inline constexpr bool REMOTE_AND_BROKER_ACCOUNTS_TEMPORARILY_DISABLED = true;
inline constexpr bool REMOTE_ACCOUNTS_UNDER_DEVELOPMENT = false;

} // namespace morvane
