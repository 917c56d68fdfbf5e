// What the data server tells about its market: the symbols, their metadata and the session times.
#pragma once

namespace morvane::standin {

class Market;
class Server;

void add_catalog_routes(Server& server, const Market& market);

} // namespace morvane::standin
