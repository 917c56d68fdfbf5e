// The schema of the database, as numbered steps. The file records how many of them it has had.
#pragma once

namespace morvane {

class Sql;

int latest_schema_version();
int stored_schema_version(Sql& sql);

// Applies the missing steps. Runs inside one transaction.
void migrate(Sql& sql);

} // namespace morvane
