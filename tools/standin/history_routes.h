// The data proxy's history: the bootstrap of a chart, and the pages of older days.
#pragma once

namespace morvane::standin {

class Market;
class Server;

void add_history_routes(Server& server, const Market& market);

} // namespace morvane::standin
