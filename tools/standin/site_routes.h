// The site's share of the stand-in: the probe, token verification, data servers and demo accounts.
#pragma once

namespace morvane::standin {

class Server;

void add_site_routes(Server& server);

} // namespace morvane::standin
