#include "standin/standin.h"

#include "standin/site_routes.h"

namespace morvane::standin {

StandIn::StandIn(Options options) : _options(std::move(options)), _server(_options.token) {
    add_site_routes(_server);
}

Result<> StandIn::start() {
    return _server.listen(_options.port);
}

} // namespace morvane::standin
