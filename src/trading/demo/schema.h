// The demo engine's six tables, which it creates and migrates itself.
#pragma once

namespace morvane {
class Sql;
}

namespace morvane::demo {

void ensure_schema(Sql& sql);

} // namespace morvane::demo
