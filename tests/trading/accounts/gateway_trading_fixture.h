// One broker account trading through the stand-in gateway over TLS: the check before its commands
// with the blocking reconnect on the real road, the stream folded by the reducer with the
// partial-close holds, and how far what is shown differs from the gateway's book.
#pragma once

#include "check_window.h"
#include "data/storage/linked_account_repository.h"
#include "support/temporary_store.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_command_check.h"
#include "trading/accounts/gateway_refusals.h"
#include "trading/accounts/gateway_stream_reducer.h"
#include "trading/accounts/partial_close_holds.h"
#include "trading/accounts/session_stream_fold.h"
#include "trading/desktop_api/gateway_fixture.h"
#include "trading/desktop_api/standin_broker_account.h"

#include <cmath>

namespace morvane {

// Joins the command check and the stream reducer on one clock and one broker time. A test brings
// the session up with ensure, folds the stream and then asks differences whether the result agrees
// with the gateway.
class GatewayTradingFixture : public GatewayFixture {
protected:
    static inline const QString KEY = "trade-account:broker:7";

    // The base goes first, since the sessions and the gateway server used here come from it. The
    // account is cached in the store before the check that reads from the store is built.
    void SetUp() override {
        GatewayFixture::SetUp();
        (void)store->linked_accounts().upsert_broker_account_cache(
            standin_broker_account(*gateway_server));
        // The probe and login callbacks capture this fixture and use its sessions, so the check
        // must not be called once the fixture is gone.
        check = std::make_shared<GatewayCommandCheck>(GatewayCommandParts{
            .road = make_gateway_road(sessions, urls()),
            .reconnect_lock = std::make_shared<std::recursive_mutex>(),
            .refusals = refusals,
            .broker_time = *broker_time,
            .state = store->state(),
            .accounts = store->linked_accounts(),
            .clock = clock,
            .desktop_token = [] { return TOKEN; },
            .client_instance_id = [] { return CLIENT_ID; },
            .probe_active =
                [this](const TradeSessionId& session, Millis timeout) {
                    const GatewayProbeResult probe =
                        sessions->broker_gateway_probe_status(session, timeout);
                    // An answer alone is not enough: a probe can succeed and still report that the
                    // server's session is dead, which must count as inactive.
                    return probe.ok && !probe.status.server_session_dead;
                },
            .session_login =
                [this](const TradeSessionId& session) {
                    return sessions->broker_gateway_connection_status(session).trading_account;
                }});
        check->bind(&context, &window);
    }
    // Undoes SetUp in reverse: the check lets go of the context and the window before the base
    // takes down what the check works with.
    void TearDown() override {
        check->bind(nullptr, nullptr);
        GatewayFixture::TearDown();
    }

    // The check may block while it reconnects, so it runs away from the test's thread. The lambda
    // refers to this fixture, and the call returns once the result is there.
    Result<TradeConnectionContext> ensure() {
        return off_thread([&] {
            return check->ensure_broker_gateway_socket_connected({}, "EURUSD", StatusUpdates::Off,
                                                                 {});
        });
    }

    // What the trader sees, and what differs from the gateway's book; empty when they agree.
    QString differences(const GatewayStreamReduction& reduction) {
        // Collects all the differences instead of stopping at the first, so one failure message
        // shows the whole picture.
        QStringList found;
        const auto& book = site.desk().position_rows();
        // The loop below walks the rows shown, so a position that is held but not shown is noticed
        // through this count: "1 positions shown, 2 held".
        if (reduction.positions.size() != book.size())
            found << QString("%1 positions shown, %2 held")
                         .arg(reduction.positions.size())
                         .arg(book.size());
        for (const PositionRow& row : reduction.positions) {
            const auto held = book.find(row.ticket);
            if (held == book.end()) {
                found << QString("position %1 is not held").arg(row.ticket);
                continue;
            }
            const Json& want = held->second;
            // A missing stop-loss or take-profit in the book counts as 0, the row's value for no
            // level. Volume and entry price have no such fallback and must be numbers in the book.
            const bool same =
                row.symbol == as_text(field(want, "symbol")) &&
                int(row.side) == as_integer(field(want, "type")) &&
                std::abs(row.volume - *as_number(field(want, "volume"))) < 1e-9 &&
                std::abs(row.price_open - *as_number(field(want, "price_open"))) < 1e-9 &&
                std::abs(row.sl - as_number(field(want, "sl")).value_or(0)) < 1e-9 &&
                std::abs(row.tp - as_number(field(want, "tp")).value_or(0)) < 1e-9;
            if (!same)
                found << QString("position %1 differs: %2").arg(row.ticket).arg(json_text(want));
        }
        const auto& orders = site.desk().order_rows();
        if (reduction.orders.size() != orders.size())
            found << QString("%1 orders shown, %2 held")
                         .arg(reduction.orders.size())
                         .arg(orders.size());
        for (const PendingOrderRow& row : reduction.orders) {
            // The missing ticket is tested first, so the remaining comparisons never read past the
            // end of the book. An order that is not held and one with other values give the same
            // message.
            const auto held = orders.find(row.ticket);
            if (held == orders.end() || int(row.kind) != as_integer(field(held->second, "type")) ||
                std::abs(row.price - *as_number(field(held->second, "price_open"))) > 1e-9 ||
                std::abs(row.volume - *as_number(field(held->second, "volume"))) > 1e-9 ||
                std::abs(row.sl - as_number(field(held->second, "sl")).value_or(0)) > 1e-9 ||
                std::abs(row.tp - as_number(field(held->second, "tp")).value_or(0)) > 1e-9)
                found << QString("order %1 differs").arg(row.ticket);
        }
        // Asks the gateway's desk afresh at each call. Balance, margin and leverage are compared;
        // equity and profit are left out, as they move with the quotes.
        const Json account =
            field(site.desk().answer("account.info", Json::object()).value(), "account");
        if (!reduction.account ||
            std::abs(reduction.account->balance - *as_number(field(account, "balance"))) > 1e-9 ||
            std::abs(reduction.account->margin - *as_number(field(account, "margin"))) > 1e-9 ||
            reduction.account->leverage != as_integer(field(account, "leverage")))
            found << "the account differs";
        return found.join("; ");
    }

    // Members are destroyed in reverse order, so the reducer and the check go before the store,
    // the broker time, the refusals and the holds that they were given.
    TemporaryStore store{clock};
    std::shared_ptr<BrokerTime> broker_time = std::make_shared<BrokerTime>(clock);
    GatewayRefusals refusals{clock};
    QObject context;
    CheckWindow window;
    std::shared_ptr<GatewayCommandCheck> check;
    PartialCloseHolds holds{clock};
    StreamReducerLookups lookups;
    // Shares the holds with the test, so a partial close remembered there affects the next fold.
    GatewayStreamReducer reducer{{clock, *broker_time, holds, lookups}};
};

} // namespace morvane
