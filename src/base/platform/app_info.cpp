/*
 * Turns the build's MORVANE_VERSION macro into the one shared version string.
 */
#include "base/platform/app_info.h"

namespace morvane {

const QString APP_VERSION = MORVANE_VERSION;

} // namespace morvane
