// Takes the place of Morvane's remote services: one server with every group of routes on it.
#pragma once

#include "standin/options.h"
#include "standin/server.h"

namespace morvane::standin {

// A group of routes is a function that takes the server, or a member when it has state; either is
// added in the constructor.
class StandIn {
public:
    explicit StandIn(Options options = {});

    Result<> start();

    QString base_url() const { return _server.base_url(); }
    const QString& token() const { return _server.token(); }
    Server& server() { return _server; }
    FaultScript& faults() { return _server.faults(); }

private:
    Options _options;
    Server _server;
};

} // namespace morvane::standin
