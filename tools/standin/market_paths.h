// The paths of the data server's routes, for scripting faults and counting requests in tests.
#pragma once

namespace morvane::standin {

inline constexpr char BOOTSTRAP_PATH[] = "/api/proxy/history/v1/bootstrap/";
inline constexpr char DAY_PATH[] = "/api/proxy/history/v1/day/";
inline constexpr char REPORT_PATH[] = "/api/proxy/report/";
inline constexpr char LIVE_PATH[] = "/ws/proxy/live/";
inline constexpr char CONTROL_PATH[] = "/ws/proxy/control/";
inline constexpr char CATALOG_PATH[] = "/backend/api/symbols/catalog/";
inline constexpr char METADATA_PATH[] = "/backend/api/symbols/metadata/";
inline constexpr char SESSION_TIMES_PATH[] = "/backend/api/session-settings";

} // namespace morvane::standin
