// The stream of a real gateway session, folded as the live trades poll folds it, against the
// stand-in gateway's book: orders, changes and closes of every kind, quotes that close positions at
// their levels, events repeated and reordered, and stamps of a gateway clock a minute off.
#include "gateway_trading_fixture.h"

#include <random>

namespace morvane {
namespace {

class GatewayBook : public GatewayTradingFixture {
protected:
    GatewayStreamReduction tick() { return fold->drain_and_reduce(session, KEY, 0, "EURUSD"); }
    double price(const QString& symbol) {
        const Json tick = site.desk().answer("symbol.tick", {{"symbol", symbol}}).value();
        return as_number(field(field(tick, "tick"), "bid")).value();
    }

    std::unique_ptr<SessionStreamFold> fold;
    QString session;
};

TEST_F(GatewayBook, TheFoldedStreamEndsAsTheGatewaysBook) {
    for (const unsigned seed : {11u, 23u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto chance = [&](int percent) { return int(random() % 100) < percent; };
        const auto pick = [&](const std::map<std::int64_t, Json>& rows) -> std::int64_t {
            if (rows.empty())
                return 0;
            auto row = rows.begin();
            std::advance(row, random() % rows.size());
            return row->first;
        };

        session = ready_session();
        ASSERT_FALSE(session.isEmpty());
        fold = std::make_unique<SessionStreamFold>(sessions, reducer);
        gateway->set_stamp_skew(seed % 2 ? 60s : -60s);
        int commands = 0;
        for (int step = 0; step < 60; ++step) {
            const QString symbol = chance(70) ? "EURUSD" : "XAUUSD";
            const double now = price(symbol);
            const double offset = now * 0.001 * (1 + random() % 5);
            const QString id = QString("cmd-%1-%2").arg(seed).arg(++commands);
            Json command;
            switch (random() % 9) {
            case 0:
            case 1: {
                const bool buy = chance(50);
                command = {{"cmd", "order.create"},
                           {"symbol", symbol},
                           {"order_type", buy ? "buy" : "sell"},
                           {"volume", 0.1 * (1 + random() % 9)},
                           {"sl", chance(60) ? now - (buy ? offset : -offset) : 0.0},
                           {"tp", chance(60) ? now + (buy ? offset : -offset) : 0.0}};
                break;
            }
            case 2:
                command = {{"cmd", "order.create"},
                           {"symbol", symbol},
                           {"order_type", chance(50) ? "buy_limit" : "sell_stop"},
                           {"volume", 0.01 * (1 + random() % 50)},
                           {"price", now - offset}};
                break;
            case 3:
                if (const auto ticket = pick(site.desk().position_rows())) {
                    const Json& row = site.desk().position_rows().at(ticket);
                    const double entry = *as_number(field(row, "price_open"));
                    const bool buy = as_integer(field(row, "type")) == 0;
                    command = {{"cmd", "position.modify"},
                               {"position", ticket},
                               {"sl", chance(50) ? 0.0 : entry * (buy ? 0.99 : 1.01)},
                               {"tp", chance(50) ? 0.0 : entry * (buy ? 1.01 : 0.99)}};
                }
                break;
            case 4:
                if (const auto ticket = pick(site.desk().position_rows())) {
                    const double volume =
                        *as_number(field(site.desk().position_rows().at(ticket), "volume"));
                    const double close = std::floor(volume * 50 + 1e-9) / 100;
                    if (close > 0) {
                        command = {
                            {"cmd", "position.close"}, {"position", ticket}, {"volume", close}};
                        holds.remember_broker_partial_close_hold(KEY, ticket, volume - close);
                    }
                }
                break;
            case 5:
                if (const auto ticket = pick(site.desk().position_rows()))
                    command = {{"cmd", "position.close"}, {"position", ticket}};
                else if (const auto order = pick(site.desk().order_rows()))
                    command = {{"cmd", "order.cancel"}, {"order", order}};
                break;
            case 6: {
                // Quotes come for the stream's symbol only, as the gateway sends them.
                const double eur = price("EURUSD");
                const double move = eur * 0.001 * (1 + random() % 5) * (chance(50) ? 1 : -1);
                gateway->push_quote("EURUSD", eur + move, eur + move);
                break;
            }
            case 7:
                gateway->set_event_repeats(chance(50) ? 1 : 0);
                gateway->hold_events(chance(30));
                break;
            default:
                gateway->send_book();
                break;
            }
            if (!command.is_null()) {
                command["id"] = id;
                command["client_tag"] = id; // Each command is an intent of its own.
                // Now and then the command socket is cut before or after the command is done.
                const int cut = chance(15) ? 1 + int(random() % 2) : 0;
                gateway->set_planner([cut](const Json&) {
                    standin::GatewayService::CommandPlan plan;
                    plan.drop_before = cut == 1;
                    plan.drop_after = cut == 2;
                    return plan;
                });
                const GatewayCallResult result = call(session, command);
                gateway->set_planner({});
                // What failed before it went out never reached the gateway; what the gateway
                // carried out and then lost its socket may still fill, and says so.
                if (!result.ok && result.delivery == Delivery::NotSent)
                    EXPECT_FALSE(gateway->executions().contains(id)) << id.toStdString();
                if (!result.ok && gateway->executions().contains(id))
                    EXPECT_EQ(result.delivery, Delivery::Unknown) << result.error.toStdString();
                if (cut != 0)
                    (void)wait_until(
                        [&] { return sessions->broker_gateway_socket_connected(session); }, 10s);
            }
            if (chance(50))
                tick();
        }
        gateway->hold_events(false);
        gateway->set_event_repeats(0);
        for (const auto& [id, count] : gateway->executions())
            EXPECT_EQ(count, 1) << id.toStdString();
        for (const auto& [fingerprint, count] : gateway->fingerprint_executions())
            EXPECT_EQ(count, 1) << fingerprint.toStdString();

        // Quiet, with the book sent and the holds over: what is shown is what is held. A row
        // that a late event brought back is held again a while, so the book goes out twice.
        for (int round = 0; round < 2; ++round) {
            clock.shift_wall(6s);
            gateway->send_book();
            (void)wait_until(
                [&] {
                    tick();
                    return false;
                },
                300ms);
        }
        GatewayStreamReduction reduction;
        const bool agreed = wait_until([&] {
            reduction = tick();
            return differences(reduction).isEmpty();
        });
        EXPECT_TRUE(agreed) << differences(reduction).toStdString();
        EXPECT_FALSE(tick().changed);
        // The same book again changes nothing shown, yet tells that the stream is alive.
        gateway->send_book();
        GatewayStreamReduction heard;
        EXPECT_TRUE(wait_until([&] {
            heard = tick();
            return heard.events_drained > 0;
        }));
        EXPECT_FALSE(heard.changed);

        off_thread([&] {
            sessions->close_broker_gateway_socket(session);
            return 0;
        });
        reducer.clear_stream_states();
    }
}

} // namespace
} // namespace morvane
