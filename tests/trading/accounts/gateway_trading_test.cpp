// Three traders' commands at once through the check, its blocking reconnect and the gateway's
// command socket, while the gateway dies and comes back, forgets its sessions, cuts its sockets at
// every point of a command, acknowledges late, answers under another id or in a frame that is not
// JSON, names another login, and repeats, reorders and skews its stream. The stream is folded as
// the live trades poll folds it, with the partial-close holds that order entry sets. Each command
// is carried out at most once and never sent again once it may have arrived, and once all is quiet
// what is shown is the gateway's book.
#include "gateway_trading_fixture.h"
#include "trading/accounts/account_gateway.h"
#include "trading/accounts/account_trading.h"
#include "trading/accounts/trade_error_texts.h"
#include "trading/commands/order_replies.h"

#include <future>
#include <random>
#include <set>

namespace morvane {
namespace {

using Plan = standin::GatewayService::CommandPlan;
using Answer = TradeEngineResult<OrderResult>;

// One command as a trader means it, and how to know its frames among all the gateway read.
struct Intent {
    QString name;
    std::function<Answer(const AccountTrading&)> send;
    std::function<bool(const Json& frame)> is_frame;
    Ticket held = 0;    // Shown at a partial close's volume while the close is under way.
    Ticket release = 0; // Free for another command once this one is back.
    std::optional<Answer> answer;
};

bool near(const Json& frame, const char* key, double value) {
    const auto number = as_number(field(frame, key));
    return number && std::abs(*number - value) < 1e-9;
}

// More seeds with GATEWAY_TRADING_SEEDS set to their number.
std::vector<unsigned> seeds() {
    const int count = std::max(1, qEnvironmentVariableIntValue("GATEWAY_TRADING_SEEDS"));
    std::vector<unsigned> list;
    for (int seed = 0; seed < count; ++seed)
        list.push_back(31 + 17 * unsigned(seed));
    return list;
}

class GatewayTrading : public GatewayTradingFixture {
protected:
    void SetUp() override {
        timings.ack_timeout = 400ms;
        timings.reconnect_spacing = 0ms;
        timings.light_reconnect_timeout = 3s;
        // Short, so that the close-out below is not taken for a repeat of the run's last closes,
        // and an order refused as of a lost session may go out again once it is reconnected.
        timings.duplicate_window = 200ms;
        GatewayTradingFixture::SetUp();
        checked = std::make_shared<CheckedGateway>(make_session_gateway(sessions));
        checked->set_check(check);
        // A command that hears nothing back fails soon.
        client.emplace(nullptr, TradeTransport(make_account_gateway(checked, broker_time), 1500ms),
                       clock);
        window.shown.monitor_key = KEY;
        window.adopted = [this](const TradeConnectionContext& connection) {
            broker_time->set_scope({.broker_selected = true,
                                    .selected_account_key = KEY,
                                    .monitor_key = KEY,
                                    .connection = connection});
        };
        window.adopted({});
        broker_time->set_broker_time_request([this](const TradeConnectionContext& connection) {
            return client->broker_time(connection, true);
        });
        fold = std::make_unique<SessionStreamFold>(sessions, reducer);
    }

    // As the trader's window hands a command to a worker: the account as it is shown now.
    AccountTrading trading() const {
        AccountSnapshot account{.selection = parse_selected_trade_account_state("broker:local:7"),
                                .connection = window.shown.current,
                                .broker_account_number = standin::TradeDesk::ACCOUNT_NUMBER,
                                .positions = shown.positions,
                                .pending_orders = shown.orders};
        return {*client, std::move(account)};
    }

    // One beat of the live trades poll, with the hold pass of its apply.
    void poll() {
        const TradeSessionId session = window.shown.current.session;
        if (session.isEmpty())
            return;
        shown = fold->drain_and_reduce(session, KEY, 0, "EURUSD");
        const HeldPositions held = broker_live_positions_with_partial_holds(
            holds, [](const QString&, Ticket) { return false; }, KEY, applied, shown.positions);
        applied = held.positions;
        last_held = held.held_closed_tickets;
    }

    void run(unsigned seed);

    std::shared_ptr<CheckedGateway> checked;
    std::optional<TradeClient> client;
    std::unique_ptr<SessionStreamFold> fold;
    GatewayStreamReduction shown;
    std::vector<PositionRow> applied;
    std::set<Ticket> last_held;
};

void GatewayTrading::run(unsigned seed) {
    std::mt19937 random(seed);
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    const auto pick = [&](const std::map<std::int64_t, Json>& rows,
                          const std::set<Ticket>& busy) -> Ticket {
        std::vector<Ticket> free;
        for (const auto& [ticket, row] : rows)
            if (!busy.contains(ticket))
                free.push_back(ticket);
        return free.empty() ? 0 : free[random() % free.size()];
    };
    const auto price = [&](const QString& symbol) {
        const Json tick = site.desk().answer("symbol.tick", {{"symbol", symbol}}).value();
        return as_number(field(field(tick, "tick"), "bid")).value();
    };

    std::vector<std::shared_ptr<Intent>> intents;
    std::vector<std::pair<std::shared_ptr<Intent>, std::future<Answer>>> running;
    std::set<Ticket> busy; // Tickets with a command under way, or closed once.
    std::set<Ticket> ever_held;
    int down_for = 0;
    int foreign_for = 0;
    int orders = 0;
    const auto dispatch = [&](std::shared_ptr<Intent> intent) {
        intents.push_back(intent);
        running.emplace_back(
            intent, std::async(std::launch::async, [send = intent->send, account = trading()] {
                return send(account);
            }));
    };
    const auto settle = [&] {
        for (auto item = running.begin(); item != running.end();) {
            if (item->second.wait_for(0ms) != std::future_status::ready) {
                ++item;
                continue;
            }
            Intent& intent = *item->first;
            intent.answer = item->second.get();
            // As order entry does when a partial close fails.
            if (intent.held && !*intent.answer)
                holds.clear_broker_partial_close_hold(KEY, intent.held);
            busy.erase(intent.release);
            item = running.erase(item);
        }
    };

    // What this run sends and carries out, apart from what earlier runs left.
    const std::size_t frames_before = gateway->commands().size();
    const auto fingerprints_before = gateway->fingerprint_executions();
    // The trader selected the account and it connected.
    const auto first = ensure();
    ASSERT_TRUE(first) << first.error().message.toStdString();
    // Every frame the gateway reads meets a fault now and then, at each point of its way.
    std::mt19937 faults(seed * 7 + 1);
    std::set<QString> refused; // Ids that the gateway refused as of a session it had lost.
    gateway->set_planner([&](const Json& frame) {
        Plan plan;
        switch (faults() % 28) {
        case 0: // The socket goes before the frame is read.
            plan = {.acknowledge = false, .drop_before = true};
            break;
        case 1: // The frame is read and the socket goes.
            plan = {.acknowledge = false, .answer = false, .carry_out = false, .drop_after = true};
            break;
        case 2: // Accepted, and the socket goes, carried out or not.
            plan = {.answer = false, .carry_out = faults() % 2 == 0, .drop_after = true};
            break;
        case 3: // Carried out, and the socket goes before a word of it.
            plan = {.acknowledge = false, .answer = false, .drop_after = true};
            break;
        case 4: // Acknowledged too late, and carried out.
            plan = {.ack_delay = 1200ms};
            break;
        case 5: // Acknowledged and answered under another command's id.
            plan.answer_id = "another-command";
            break;
        case 6: // Answered with a frame that is not JSON.
            plan.reply_text = "{\"type\": \"command.result\", ";
            break;
        case 7:
            plan.reply_error = {{"code", "SESSION_NOT_ACTIVE"}, {"message", "session not active"}};
            refused.insert(first_text(frame, {"id"}));
            break;
        default:
            break;
        }
        return plan;
    });

    gateway->set_stamp_skew(seed % 2 ? 60s : -60s);
    for (int step = 0; step < 70;) {
        QTest::qWait(15);
        poll();
        settle();
        if (down_for > 0 && --down_for == 0)
            ASSERT_TRUE(succeeded(gateway->restart(chance(50))));
        if (foreign_for > 0 && --foreign_for == 0)
            gateway->set_hello_override(Json::object());
        if (running.size() >= 3)
            continue;
        // A chart asks for its symbol's price now and then; that too finds a session first.
        if (!sessions->broker_gateway_socket_connected(window.shown.current.session) &&
            chance(30)) {
            auto query = std::make_shared<Intent>();
            query->name = "tick";
            query->send = [](const AccountTrading& account) -> Answer {
                const auto tick = account.queries().symbol_tick("EURUSD");
                if (!tick)
                    return std::unexpected(tick.error());
                return OrderResult{};
            };
            dispatch(query);
            continue;
        }
        ++step;
        const QString symbol = chance(70) ? "EURUSD" : "XAUUSD";
        const double now = price(symbol);
        const double offset = now * 0.001 * (1 + random() % 5);
        auto intent = std::make_shared<Intent>();
        switch (random() % 20) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: {
            const bool buy = chance(50);
            const QString comment = QString("s%1-%2").arg(seed).arg(++orders);
            const OrderRequest order{
                .symbol = symbol,
                .kind = buy ? OrderKind::Buy : OrderKind::Sell,
                .volume = 0.01 * (1 + random() % 30),
                .sl = chance(60) ? std::optional(now - (buy ? offset : -offset)) : std::nullopt,
                .tp = chance(60) ? std::optional(now + (buy ? offset : -offset)) : std::nullopt,
                .comment = comment};
            intent->name = "market " + comment;
            intent->send = [order](const AccountTrading& account) {
                return account.open_market_order(order);
            };
            intent->is_frame = [comment](const Json& frame) {
                return first_text(frame, {"cmd"}) == "order.create" &&
                       first_text(frame, {"comment"}) == comment;
            };
            dispatch(intent);
            break;
        }
        case 6:
        case 7: {
            const QString comment = QString("s%1-%2").arg(seed).arg(++orders);
            const OrderRequest order{.symbol = symbol,
                                     .kind = chance(50) ? OrderKind::BuyLimit : OrderKind::SellStop,
                                     .volume = 0.01 * (1 + random() % 50),
                                     .price = now - offset,
                                     .comment = comment};
            intent->name = "pending " + comment;
            intent->send = [order](const AccountTrading& account) {
                return account.order_create(order);
            };
            intent->is_frame = [comment](const Json& frame) {
                return first_text(frame, {"cmd"}) == "order.create" &&
                       first_text(frame, {"comment"}) == comment;
            };
            dispatch(intent);
            break;
        }
        case 8:
        case 9:
            if (const Ticket ticket = pick(site.desk().position_rows(), busy)) {
                const Json& row = site.desk().position_rows().at(ticket);
                const double entry = *as_number(field(row, "price_open"));
                const bool buy = as_integer(field(row, "type")) == 0;
                // A level of its own, so that no two changes ask for the same.
                const double nudge = 1e-5 * ++orders;
                const PositionChange change{.ticket = ticket,
                                            .symbol = first_text(row, {"symbol"}),
                                            .sl = chance(30) ? 0.0
                                                             : entry * (buy ? 0.99 : 1.01) - nudge,
                                            .tp = entry * (buy ? 1.01 : 0.99) + nudge};
                intent->name = QString("modify %1").arg(ticket);
                intent->send = [change](const AccountTrading& account) {
                    return account.position_modify(change);
                };
                intent->is_frame = [change](const Json& frame) {
                    return first_text(frame, {"cmd"}) == "position.modify" &&
                           as_integer(field(frame, "position")) == change.ticket &&
                           near(frame, "sl", *change.sl) && near(frame, "tp", *change.tp);
                };
                busy.insert(ticket);
                intent->release = ticket;
                dispatch(intent);
            }
            break;
        case 10:
        case 11:
        case 12:
            if (const Ticket ticket = pick(site.desk().position_rows(), busy)) {
                const Json& row = site.desk().position_rows().at(ticket);
                const double volume = *as_number(field(row, "volume"));
                const bool part = random() % 2 == 0 && volume >= 0.02;
                const double close = part ? std::floor(volume * 50 + 1e-9) / 100 : volume;
                const PositionClose request{
                    .ticket = ticket,
                    .symbol = first_text(row, {"symbol"}),
                    .volume = close,
                    .side = as_integer(field(row, "type")) == 0 ? Side::Buy : Side::Sell,
                    .position_volume = volume};
                intent->name = QString("close %1 of %2").arg(close).arg(ticket);
                intent->send = [request](const AccountTrading& account) {
                    return account.position_close(request);
                };
                intent->is_frame = [request](const Json& frame) {
                    return first_text(frame, {"cmd"}) == "position.close" &&
                           as_integer(field(frame, "position")) == request.ticket &&
                           near(frame, "volume", *request.volume);
                };
                // As order entry does: the position shows what is to remain while the close goes.
                if (part) {
                    holds.remember_broker_partial_close_hold(KEY, ticket, volume - close);
                    intent->held = ticket;
                    ever_held.insert(ticket);
                }
                busy.insert(ticket);
                dispatch(intent);
            }
            break;
        case 13:
            if (const Ticket ticket = pick(site.desk().order_rows(), busy)) {
                const PendingOrderCancel cancel{
                    .ticket = ticket,
                    .symbol = first_text(site.desk().order_rows().at(ticket), {"symbol"})};
                intent->name = QString("cancel %1").arg(ticket);
                intent->send = [cancel](const AccountTrading& account) {
                    return account.pending_order_cancel(cancel);
                };
                intent->is_frame = [ticket](const Json& frame) {
                    return first_text(frame, {"cmd"}) == "order.cancel" &&
                           as_integer(field(frame, "order")) == ticket;
                };
                busy.insert(ticket);
                dispatch(intent);
            }
            break;
        case 14: {
            // Quotes come for the stream's symbol only, and close positions at their levels.
            const double eur = price("EURUSD");
            const double move = eur * 0.001 * (1 + random() % 5) * (chance(50) ? 1 : -1);
            gateway->push_quote("EURUSD", eur + move, eur + move);
            break;
        }
        case 15:
            gateway->set_event_repeats(chance(50) ? 1 : 0);
            gateway->hold_events(chance(30));
            break;
        case 16:
            gateway->drop_streams();
            break;
        case 17:
            if (down_for == 0 && foreign_for == 0) {
                gateway->kill();
                down_for = 2 + int(random() % 8);
            }
            break;
        case 18:
            // A gateway that names another login: no command of this account may go over it.
            if (down_for == 0 && foreign_for == 0) {
                gateway->set_hello_override({{"trading_account", "999999"}});
                gateway->drop_streams();
                foreign_for = 2 + int(random() % 6);
            }
            break;
        default: {
            // The window's own thread never waits for the gateway: a broker command asked of it
            // fails at once, and nothing goes out.
            const int asked = gateway->requests_for(standin::TradeDesk::ACCOUNT_NUMBER);
            const std::size_t frames = gateway->commands().size();
            const auto checked_here = check->ensure_broker_gateway_socket_connected(
                window.shown.current, "EURUSD", StatusUpdates::Off, {});
            const auto reconnected_here =
                check->reconnect_broker_gateway_blocking(7, "EURUSD", StatusUpdates::Off, {});
            for (const auto* answer : {&checked_here, &reconnected_here}) {
                EXPECT_FALSE(*answer);
                if (!*answer)
                    EXPECT_EQ(answer->error().message, BROKER_GATEWAY_CONNECTING);
            }
            EXPECT_EQ(gateway->requests_for(standin::TradeDesk::ACCOUNT_NUMBER), asked);
            EXPECT_EQ(gateway->commands().size(), frames);
            gateway->send_book();
            break;
        }
        }
    }

    // Every command comes back, whatever became of it.
    ASSERT_TRUE(wait_until(
        [&] {
            poll();
            settle();
            return running.empty();
        },
        120s));
    gateway->set_planner({});
    if (down_for > 0)
        ASSERT_TRUE(succeeded(gateway->restart(true)));
    gateway->set_hello_override(Json::object());
    gateway->hold_events(false);
    gateway->set_event_repeats(0);

    const auto& frames = gateway->commands();
    for (std::size_t index = frames_before; index < frames.size(); ++index)
        EXPECT_EQ(gateway->command_logins().at(index), standin::TradeDesk::ACCOUNT_NUMBER)
            << json_text(frames[index]).toStdString();
    for (const auto& [fingerprint, count] : gateway->fingerprint_executions()) {
        const auto before = fingerprints_before.find(fingerprint);
        EXPECT_LE(count - (before == fingerprints_before.end() ? 0 : before->second), 1)
            << fingerprint.toStdString();
    }
    for (const auto& intent : intents) {
        if (!intent->is_frame)
            continue;
        SCOPED_TRACE(intent->name.toStdString());
        int sent = 0;
        int refusals = 0;
        int carried_out = 0;
        int took_effect = 0;
        for (std::size_t index = frames_before; index < frames.size(); ++index) {
            const Json& frame = frames[index];
            if (!intent->is_frame(frame))
                continue;
            const QString id = first_text(frame, {"id"});
            ++sent;
            refusals += refused.contains(id) ? 1 : 0;
            const auto done = gateway->executions().find(id);
            const int times = done == gateway->executions().end() ? 0 : done->second;
            carried_out += times;
            const auto answer = gateway->answers().find(id);
            took_effect += times > 0 && answer != gateway->answers().end() &&
                                   is_truthy(field(answer->second, "ok"))
                               ? 1
                               : 0;
        }
        EXPECT_LE(carried_out, 1);
        // Sent again only after the gateway refused it.
        EXPECT_LE(sent, 1 + refusals);
        ASSERT_TRUE(intent->answer);
        const Answer& answer = *intent->answer;
        if (answer) {
            EXPECT_EQ(took_effect, 1);
            continue;
        }
        const TradeError& error = answer.error();
        if (error.delivery == Delivery::NotSent)
            EXPECT_EQ(carried_out, 0) << error.message.toStdString();
        if (took_effect > 0)
            EXPECT_EQ(error.delivery, Delivery::Unknown) << error.message.toStdString();
        // A return code of the gateway's is an answer, and keeps its own words; only a command
        // that no answer came back for is told as settling or unacknowledged.
        if (error.delivery == Delivery::Unknown && error.code != TRADE_RETCODE_FAILED) {
            const QString told = trade_user_error_message(error);
            EXPECT_TRUE(told == TRADE_SETTLING_TEXT || told.startsWith("No acknowledgement"))
                << told.toStdString();
        }
    }

    // The gateway sound again and the run's holds over: a partial close and a close, as the
    // gateway reports them. The first ends its hold with the volume it reports; the list of
    // what is left open that follows the second is all that is shown.
    const auto connected = ensure();
    ASSERT_TRUE(connected) << connected.error().message.toStdString();
    clock.shift_wall(6s);
    (void)wait_until(
        [&] {
            poll();
            return false;
        },
        300ms);
    const auto send = [&](auto command) {
        const AccountTrading account = trading();
        const Answer answer = off_thread([&] { return command(account); });
        EXPECT_TRUE(answer) << answer.error().message.toStdString();
        return bool(answer);
    };
    for (double volume = 0.2; site.desk().position_rows().size() < 2; volume += 0.01)
        ASSERT_TRUE(send([volume](const AccountTrading& account) {
            return account.open_market_order({.symbol = "EURUSD", .volume = volume});
        }));
    const auto& book = site.desk().position_rows();
    const auto largest = std::ranges::max_element(
        book, {}, [](const auto& row) { return *as_number(field(row.second, "volume")); });
    const auto close_all = [&](const std::pair<const std::int64_t, Json>& row) {
        return PositionClose{.ticket = row.first,
                             .symbol = first_text(row.second, {"symbol"}),
                             .volume = *as_number(field(row.second, "volume")),
                             .side = as_integer(field(row.second, "type")) == 0 ? Side::Buy
                                                                                : Side::Sell,
                             .position_volume = *as_number(field(row.second, "volume"))};
    };
    PositionClose part = close_all(*largest);
    const double left = *part.volume >= 0.02 ? std::floor(*part.volume * 50 + 1e-9) / 100 : 0;
    if (left > 0) {
        part.volume = *part.position_volume - left;
        holds.remember_broker_partial_close_hold(KEY, part.ticket, left);
        ASSERT_TRUE(
            send([&](const AccountTrading& account) { return account.position_close(part); }));
        EXPECT_TRUE(wait_until([&] {
            poll();
            const PositionRow* row = find_position(shown.positions, part.ticket);
            return row && std::abs(row->volume - left) < 1e-9 &&
                   !is_truthy(field(row->fields, "partial_close_pending")) &&
                   !holds.broker_partial_close_hold_for(KEY, part.ticket);
        })) << differences(shown).toStdString();
    }
    const PositionClose whole = close_all(
        *std::ranges::find_if(book, [&](const auto& row) { return row.first != part.ticket; }));
    ASSERT_TRUE(send([&](const AccountTrading& account) { return account.position_close(whole); }));
    EXPECT_TRUE(wait_until([&] {
        poll();
        return !differences(shown).contains("position");
    })) << differences(shown).toStdString();

    // Quiet, the book sent and the holds over: what is shown is what is held. A row that a late
    // event brought back is held again a while, so the book goes out twice.
    for (int round = 0; round < 2; ++round) {
        clock.shift_wall(6s);
        gateway->send_book();
        (void)wait_until(
            [&] {
                poll();
                return false;
            },
            300ms);
    }
    const bool agreed = wait_until([&] {
        poll();
        return differences(shown).isEmpty();
    });
    EXPECT_TRUE(agreed) << differences(shown).toStdString();
    poll();
    EXPECT_FALSE(shown.changed);
    for (const Ticket ticket : ever_held)
        EXPECT_FALSE(holds.broker_partial_close_hold_for(KEY, ticket)) << ticket;
    EXPECT_EQ(holds.stored_entries(), 0u);
    EXPECT_TRUE(last_held.empty());
    EXPECT_EQ(applied.size(), site.desk().position_rows().size());
    for (const PositionRow& row : applied)
        EXPECT_FALSE(is_truthy(field(row.fields, "partial_close_pending"))) << row.ticket;

    off_thread([&] {
        sessions->close_broker_gateway_socket(window.shown.current.session);
        return 0;
    });
    window.shown.current = {};
    reducer.clear_stream_states();
    applied.clear();
}

TEST_F(GatewayTrading, EachCommandIsCarriedOutOnceAndTheStreamEndsAsTheBook) {
    for (const unsigned seed : seeds()) {
        SCOPED_TRACE(seed);
        run(seed);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace morvane
