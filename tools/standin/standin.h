// Takes the place of Morvane's remote services: one server with every group of routes on it.
#pragma once

#include "standin/control_channel.h"
#include "standin/live_channel.h"
#include "standin/market/market.h"
#include "standin/options.h"
#include "standin/relay.h"
#include "standin/server.h"
#include "standin/support_routes.h"
#include "standin/trade_desk.h"
#include "standin/update_routes.h"

namespace morvane::standin {

// A group of routes is a function that takes the server, or a member when it has state; either is
// added in the constructor.
class StandIn {
public:
    // Without a clock the market runs on the system's.
    explicit StandIn(Options options = {}, const Clock* clock = nullptr);

    // Reads the recorded bars and starts to listen.
    Result<> start();

    QString base_url() const { return _server.base_url(); }
    const QString& token() const { return _server.token(); }
    Server& server() { return _server; }
    FaultScript& faults() { return _server.faults(); }
    Market& market() { return _market; }
    LiveChannel& live() { return _live; }
    ControlChannel& control() { return _control; }
    TradeDesk& desk() { return _desk; }
    Relay& relay() { return _relay; }
    UpdateSite& updates() { return _updates; }
    SupportDesk& support() { return _support; }

private:
    Options _options;
    SystemClock _system_clock;
    Market _market;
    Server _server;
    LiveChannel _live;
    ControlChannel _control;
    TradeDesk _desk;
    Relay _relay;
    UpdateSite _updates;
    SupportDesk _support;
};

} // namespace morvane::standin
