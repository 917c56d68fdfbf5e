/*
 * Plays one long random session against the demo account, with a relay account brought in only for
 * failing commands. The test body draws a step, a helper carries it out and compares the book
 * before and after, then money management gets a poll and the clock moves on. The helpers share
 * two mirrors: `prices`, which follows the quotes, and the settings members, which repeat what was
 * stored, so that check_sized can work out the expected size. They also share one random engine,
 * so an added or removed draw changes the steps that follow it.
 */
#include "order_fixture.h"

#include "base/core/numbers.h"
#include "trading/demo/symbol_spec.h"
#include "trading/orders/money/money_management.h"
#include "trading/orders/money/position_management_store.h"

#include <random>

namespace morvane {
namespace {

struct Market {
    const char* symbol;
    double price;
    double step; // A typical move.
};

// any_market() draws an index from 0 to 3, so a change in the number of rows has to be carried
// over there.
const Market MARKETS[] = {{"EURUSD", 1.085, 0.0008},
                          {"USDJPY", 151.25, 0.12},
                          {"XAUUSD", 2355, 2.5},
                          {"BTCUSD", 64000, 90}};

// Random requests, pushes and position actions on one demo account, with money management taking
// each poll as the window would. After each step the book must agree with what order entry and the
// position actions said and with the sizing rule, recomputed here by the demo's own arithmetic.
class SeededSession : public PositionFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(succeeded(server.start()));
        for (const Market& market : MARKETS)
            prices[market.symbol] = market.price;
        for (const Market& market : MARKETS)
            quote(market.symbol, market.price);
        // Comes before the connections below, whose handlers use `money` and so need it to hold a
        // value.
        start_money_management();
        // The handler looks `money` up when the signal arrives. After restart() it therefore
        // reaches the new object, and the connection must not be made a second time.
        QObject::connect(&entry, &OrderEntry::position_opened,
                         [this](const OpenedPosition& opened) { money->register_opened(opened); });
        QObject::connect(&actions, &PositionActions::levels_modified,
                         [this](Ticket ticket, const QString& symbol, std::optional<double> sl,
                                std::optional<double> tp, const QString& account_key) {
                             money->register_after_level_modify(ticket, symbol, sl, tp,
                                                                account_key);
                         });
    }

    void start_money_management() {
        // The old manager goes first because it was given *records, which the next line destroys
        // and rebuilds on the same stored state.
        money.reset();
        records.emplace(store->state());
        money.emplace(MoneyManagement::Parts{.clock = clock,
                                             .scheduler = scheduler,
                                             .state = store->state(),
                                             .store = *records,
                                             .local_math = local_math,
                                             .actions = actions,
                                             .account_key = [this] { return account_key(); },
                                             .status = &status});
    }
    // An account without a monitor key gives an empty string. Money management receives this as a
    // callback, so the key is not fixed when the manager is built.
    QString account_key() const {
        return account.selection().monitor_account_key().value_or(QString());
    }

    // What percent risk is taken of: the equity, else the balance.
    double account_value() {
        const TradeAccountInfo info = engine->account_info(SESSION).value();
        return info.equity > 0 ? info.equity : info.balance;
    }

    // What a live poll hands on.
    void poll() {
        // Commands that money management issues from this poll are carried out by settle(), so the
        // next step starts from a book at rest.
        money->process_positions(positions());
        settle();
    }

    // The window closes and opens again: what the store kept is each live record without the keys
    // that are kept in memory only.
    void restart() {
        // The expected records are taken from the running manager before it is replaced;
        // afterwards there would be nothing independent to compare with. Only positions still open
        // are covered, and one without a record is passed over.
        std::map<QString, Json> live;
        for (const PositionRow& row : positions()) {
            const QString uid = position_uid(account_key(), row.ticket);
            if (const Json record = money->record(uid); record.is_object() && !record.empty())
                live[uid] = persistable_position_state(record);
        }
        start_money_management();
        // A second store is read from the same state, so the comparison sees what was kept and not
        // what the new manager holds. It comes before poll(), which may change the records.
        PositionManagementStore reread(store->state());
        for (const auto& [uid, record] : live)
            EXPECT_EQ(reread.get(uid), record) << uid.toStdString();
        poll();
    }

    // The toasts since `from` that contain `text`.
    int said(size_t from, const QString& text) const {
        return static_cast<int>(
            std::count_if(toasts.begin() + static_cast<std::ptrdiff_t>(from), toasts.end(),
                          [&](const ToastRequest& toast) { return toast.message.contains(text); }));
    }

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    }
    // Uses up a draw whatever the answer, so a chance() that is skipped shifts the rest of the
    // sequence.
    bool chance(double p) { return uniform(0, 1) < p; }
    const Market& any_market() { return MARKETS[std::uniform_int_distribution<int>(0, 3)(random)]; }

    void random_settings() {
        // These members and the JSON below have to say the same thing, since check_sized reads
        // only the members. A tp_r of 0 stands for no default take-profit.
        percent = chance(0.3);
        risk = percent ? uniform(0.2, 3) : uniform(20, 300);
        boost = chance(0.5) ? uniform(0, 20) : 0;
        cap = uniform(0, 200);
        tp_r = chance(0.5) ? uniform(0.5, 3) : 0;
        // The risk value and the boost are stored under the name of the active mode only.
        const Json settings{
            {"risk_mode", percent ? "percent" : "fixed"},
            {"risk", {{percent ? "percent" : "fixed", {{"value", risk}, {"boost", boost}}}}},
            {"risk_controls", {{"min_lot_loss_cap_pct", cap}}},
            {"defaults", {{"default_tp", {{"enabled", tp_r > 0}, {"value", tp_r}}}}}};
        store_settings(json_text(settings));
    }

    // A Magic or Parallel market trade, with a stop that may be good or bad.
    void market_trade() {
        const Market& market = any_market();
        const double price = prices[market.symbol];
        // A positive distance puts the stop below the price and so asks for a buy, a negative one
        // for a sell. One trade in ten gets a distance of 0, which leaves no risk to size.
        const double distance = chance(0.1) ? 0 : uniform(-30, 30) * market.step;
        const double stop = chance(0.03) ? std::nan("") : price - distance;
        const bool parallel = chance(0.4);
        charts.symbols[1] = market.symbol;
        charts.prices[1] = price;
        const auto before = positions();
        const size_t toasts_before = toasts.size();
        // Read before the request, because a percent risk is taken of the account as it stood when
        // the trade was sized.
        const double equity = account_value();
        if (parallel)
            entry.request_parallel_trade(1, stop);
        else
            entry.request_magic_trade(1, price + distance, stop, RiskOrderType::Market);
        // The drawn entry and the stop lie equally far from the price on opposite sides, so the
        // levels give the same direction as the price and the stop do for a parallel trade.
        settle();
        const auto after = positions();
        // A refusal may be silent, but if there was a toast the last one has to be an error.
        if (after.size() == before.size()) {
            if (toasts.size() > toasts_before)
                EXPECT_EQ(last_toast().kind, StatusKind::Error) << last_message().toStdString();
            return;
        }
        // One trade may add one position only. The checks after this rely on the newest position
        // being listed last.
        ASSERT_EQ(after.size(), before.size() + 1) << last_message().toStdString();
        EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("opened"));
        EXPECT_THAT(last_message().toStdString(),
                    testing::HasSubstr("#" + std::to_string(after.back().ticket)));
        check_sized(after.back(), equity);
    }

    void check_sized(const PositionRow& opened, double equity) {
        // Without a stop there is no distance, and the sizing below would mean nothing.
        ASSERT_GT(opened.sl, 0);
        check_sized(opened.symbol, opened.side, opened.price_open, opened.sl, opened.tp,
                    opened.volume, equity);
    }

    // Recomputes the rule from the book's own values, for a filled position as well as a resting
    // order. `entry` is the price the book shows, not the one that was drawn.
    void check_sized(const QString& symbol, Side side, double entry, double sl, double tp,
                     double volume, double equity) {
        const auto spec = demo::built_in_spec(symbol).value();
        // In percent mode an equity of 5000 and a risk of 2 allow 100; in fixed mode the risk is
        // the amount itself.
        const double target = percent ? equity * risk / 100 : risk;
        const double distance = std::abs(entry - sl);
        EXPECT_EQ(side == Side::Buy, sl < entry) << "buy exactly when the stop is below";
        // Price distance in pips, times the worth of a pip, raised by the boost. A distance of 20
        // pips at 10 each with a boost of 10 makes 220 a lot.
        const double per_lot = distance / spec.pip_size() * spec.pip_value * (1 + boost / 100);
        const double eps = std::max(1e-9, target * 1e-9);
        EXPECT_NEAR(volume, round_to(volume, 2), 1e-9) << "on the grid";
        EXPECT_GE(volume, spec.volume_min - 1e-9);
        EXPECT_LE(volume, spec.volume_max + 1e-9);
        const double loss = volume * per_lot;
        // Above the minimum the loss must stay within the target. The minimum cannot be made
        // smaller, so it may exceed the target by the cap: with a target of 100 and a cap of 50,
        // up to 150.
        if (volume > spec.volume_min + 1e-9)
            EXPECT_LE(loss, target + eps + 1e-7) << symbol.toStdString();
        else
            EXPECT_LE(loss, target * (1 + cap / 100) + eps + 1e-7) << "within the cap";
        // The volume must also be the largest that fits. For a target of 100 at 220 a lot, 0.45
        // loses 99 and 0.46 would lose 101.20, so 0.44 would fail here.
        if (volume + 0.01 <= spec.volume_max)
            EXPECT_GT((volume + 0.01) * per_lot, target - 1e-7) << "no larger volume fits";
        if (tp_r > 0) {
            const double expected =
                side == Side::Buy ? entry + distance * tp_r : entry - distance * tp_r;
            // The tolerance is half a unit of the last digit, so a level one digit off is caught
            // while floating-point noise is not.
            EXPECT_NEAR(tp, round_to(expected, spec.digits), std::pow(10.0, -spec.digits) / 2);
        } else {
            EXPECT_EQ(tp, 0);
        }
    }

    // A classic Buy or Sell of the panel's lots, good or bad.
    void classic_order() {
        const Market& market = any_market();
        // Half of these are unusual on purpose: zero, negative, not a number, and far too large.
        const double lots[] = {0.01, 0.1, 0.37, 1, 0, -0.1, std::nan(""), 1e9};
        const double volume = lots[std::uniform_int_distribution<int>(0, 7)(random)];
        const Side side = chance(0.5) ? Side::Buy : Side::Sell;
        charts.symbols[2] = market.symbol;
        charts.prices[2] = prices[market.symbol];
        const auto before = positions();
        const size_t from = toasts.size();
        entry.request_classic_order(2, {.symbol = market.symbol, .side = side, .volume = volume});
        settle();
        const auto after = positions();
        // No new position means refusal, and then no toast may claim that something was opened.
        if (after.size() == before.size()) {
            EXPECT_EQ(last_toast().kind, StatusKind::Error) << last_message().toStdString();
            EXPECT_EQ(said(from, "opened"), 0);
            return;
        }
        ASSERT_EQ(after.size(), before.size() + 1) << last_message().toStdString();
        const PositionRow& opened = after.back();
        // The message repeats the volume that was asked for, while the check below expects the
        // book to hold that volume put on the demo's grid. For a request outside the limits the
        // two differ.
        EXPECT_EQ(last_message(), QString("%1 %2 %3 opened #%4")
                                      .arg(side_name(side).toUpper(), general_number_text(volume),
                                           QString(market.symbol))
                                      .arg(opened.ticket));
        EXPECT_DOUBLE_EQ(opened.volume, demo::built_in_spec(market.symbol)->quantize_volume(volume))
            << "the demo's own grid and limits";
        EXPECT_EQ(opened.side, side);
        EXPECT_EQ(opened.sl, 0) << "a classic order has no levels";
        EXPECT_EQ(opened.comment, "Morvane-classic");
    }

    // A Magic limit or stop order away from the price, with a stop that may be good or bad.
    void pending_trade() {
        const Market& market = any_market();
        const double price = prices[market.symbol];
        // Type, place and direction are drawn independently. A buy limit belongs below the price
        // and a buy stop above it, so many of these requests are on the wrong side and have to be
        // refused.
        const bool limit = chance(0.5);
        const bool below = chance(0.5);
        const double away = uniform(2, 20) * market.step;
        const double at = below ? price - away : price + away;
        const double distance = uniform(-30, 30) * market.step;
        charts.symbols[1] = market.symbol;
        charts.prices[1] = price;
        const auto before = orders();
        const double equity = account_value();
        // With a positive distance the stop lies below the order's price, which makes it a buy, as
        // in market_trade().
        entry.request_magic_trade(1, at, at - distance,
                                  limit ? RiskOrderType::Limit : RiskOrderType::Stop);
        settle();
        const auto after = orders();
        if (after.size() == before.size()) {
            EXPECT_EQ(last_toast().kind, StatusKind::Error) << last_message().toStdString();
            return;
        }
        ASSERT_EQ(after.size(), before.size() + 1) << last_message().toStdString();
        const PendingOrderRow& placed = after.back();
        EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("placed"));
        EXPECT_THAT(last_message().toStdString(),
                    testing::HasSubstr("ticket=" + std::to_string(placed.ticket)));
        const Side side = side_of(placed.kind);
        // The order's own price serves as the entry, since that is where the order is to fill.
        check_sized(placed.symbol, side, placed.price, placed.sl, placed.tp, placed.volume, equity);
    }

    // A pending order's cancel, from the chart or the book, by its tag or its ticket.
    void cancel_pending() {
        const auto open = orders();
        if (open.empty())
            return;
        // A copy, since the order is gone from the book by the time its ticket and symbol are
        // checked.
        const PendingOrderRow row =
            open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(random)];
        QString tag;
        // The tag is found by going from the book's ticket to the record kept for it; an order
        // without a record leaves it empty.
        for (const PendingOrderState& state : pending.all()) {
            if (state.order_ticket == row.ticket)
                tag = state.client_tag;
        }
        const size_t from = toasts.size();
        // Without a tag the ticket is the only name left. Each request carries one of the two and
        // leaves the other empty or 0, so both ways of finding the order are tried.
        const bool by_ticket = tag.isEmpty() || chance(0.5);
        actions.request_pending_order_cancel(by_ticket ? QString() : tag,
                                             by_ticket ? row.ticket : 0, row.symbol,
                                             chance(0.5) ? "chart" : "panel");
        settle();
        EXPECT_EQ(orders().size(), open.size() - 1) << last_message().toStdString();
        EXPECT_EQ(said(from, QString("Pending order canceled (ticket=%1).").arg(row.ticket)), 1);
        for (const PendingOrderState& state : pending.all())
            EXPECT_NE(state.order_ticket, row.ticket) << "no record of it is left";
    }

    // The levels the lines last showed for a position, after its answer, are the book's.
    void check_shown_levels(Ticket ticket, size_t shown_from) {
        const PositionRow now = position(ticket);
        // A position that is no longer in the book has ticket 0, and there are no levels left to
        // compare.
        if (now.ticket == 0)
            return;
        // Goes backwards to the latest entry for this ticket and stops there, because earlier ones
        // may show levels from before the answer. Entries older than `shown_from` belong to
        // previous steps. If nothing was shown, nothing is checked.
        for (size_t i = lines.shown.size(); i > shown_from; --i) {
            const Lines::Shown& shown = lines.shown[i - 1];
            if (shown.ticket != ticket)
                continue;
            // A missing level is shown as no value but stored in the book as 0.
            EXPECT_NEAR(shown.sl.value_or(0), now.sl, 1e-9) << "the stop shown";
            EXPECT_NEAR(shown.tp.value_or(0), now.tp, 1e-9) << "the take-profit shown";
            return;
        }
    }

    // A request on a remote account whose relay answers its first command with an error: the
    // trader is told so, and no book changes.
    void relay_error() {
        // Books are compared by their tickets alone, so this catches an order or position that
        // appears or vanishes, not a changed level.
        const auto tickets = [](const auto& rows) {
            std::vector<Ticket> listed;
            for (const auto& row : rows)
                listed.push_back(row.ticket);
            return listed;
        };
        const auto relay_positions = [&] {
            return tickets(
                relay.trading().queries().positions_list({}).value_or(std::vector<PositionRow>{}));
        };
        const auto demo_positions = positions();
        const auto demo_orders = orders();
        // Has to run before the error is scripted, since this query is a command too and would use
        // the error up. For the same reason the requests are counted after it.
        const auto remote_before = relay_positions();
        const size_t from = toasts.size();
        const size_t opened = follow_up.opened.size();
        const size_t requests = server.relay().requests().size();
        // Both are switched, because the command may come from order entry or from the position
        // actions.
        entry.set_account_source(&relay);
        actions.set_account_source(&relay);
        const Market& market = any_market();
        const double price = prices[market.symbol];
        charts.symbols[1] = market.symbol;
        charts.prices[1] = price;
        const Side side = chance(0.5) ? Side::Buy : Side::Sell;
        const Ticket ticket = 4000 + std::uniform_int_distribution<int>(0, 99)(random);
        // One scripted error, so whichever command is drawn below receives it.
        server.relay().script(
            {json_bytes(
                 Json{{"ok", false},
                      {"error", {{"code", "TRADE_DISABLED"}, {"message", "trade disabled"}}}}) +
             "\n"});
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            entry.request_classic_order(1, {.symbol = market.symbol, .side = side, .volume = 0.1});
            break;
        case 1:
            entry.request_magic_trade(1, price, price - 10 * market.step, RiskOrderType::Market);
            break;
        case 2:
            actions.request_position_close(ticket, market.symbol);
            break;
        case 3:
            actions.proxy_position_modify(ticket, market.symbol, price - 10 * market.step, {});
            break;
        default:
            actions.request_pending_order_cancel({}, ticket, market.symbol, "panel");
            break;
        }
        settle();
        // Switched back before the ASSERT below, which can leave the function early; the next
        // steps would otherwise go to the relay.
        entry.set_account_source(&account);
        actions.set_account_source(&account);
        // Refused before anything was sent: the error is left for the next command.
        if (server.relay().requests().size() == requests)
            EXPECT_FALSE(relay.trading().queries().positions_list({}).has_value());
        EXPECT_EQ(tickets(positions()), tickets(demo_positions));
        EXPECT_EQ(tickets(orders()), tickets(demo_orders));
        EXPECT_EQ(relay_positions(), remote_before);
        ASSERT_GT(toasts.size(), from);
        EXPECT_EQ(last_toast().kind, StatusKind::Error) << last_message().toStdString();
        // The failure must not be accompanied by a toast that claims success for one of the
        // commands.
        for (const char* word : {"opened", "closed", "canceled", "updated"})
            EXPECT_EQ(said(from, word), 0) << word << ": " << last_message().toStdString();
        EXPECT_EQ(follow_up.opened.size(), opened);
    }

    void walk() {
        const Market& market = any_market();
        double& price = prices[market.symbol];
        // At most six typical moves either way, and not below one, so that the price stays
        // positive.
        const double next = std::max(market.step, price + uniform(-6, 6) * market.step);
        // The push carries the whole range between the old and the new price, not just the end
        // point. It needs the old price, so the mirror is updated after it.
        push(market.symbol, std::min(price, next), std::max(price, next), next);
        price = next;
        quote(market.symbol, price);
    }

    // A position action on a random position; its answer must match the book.
    void act_on_position() {
        const auto open = positions();
        if (open.empty())
            return;
        // This copy is the state before the action; the cases below compare the book with it.
        const PositionRow row =
            open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(random)];
        const size_t from = toasts.size();
        // Marks where this action's entries begin, for check_shown_levels() at the end.
        const size_t shown_from = lines.shown.size();
        switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0: {
            // A double click on the close button, or the menu and the button at once.
            if (chance(0.5)) {
                // The second request differs in case and padding but means the same action.
                // However the pair is sent, it may close the position once and must not report a
                // failure for the repeat.
                actions.on_trade_line_action(row.ticket, row.symbol, "close");
                actions.on_trade_line_action(row.ticket, row.symbol, " CLOSE");
            } else {
                actions.request_position_close(row.ticket, row.symbol);
                actions.request_position_close(row.ticket, row.symbol);
            }
            settle();
            EXPECT_EQ(position(row.ticket).ticket, 0) << last_message().toStdString();
            EXPECT_EQ(said(from, QString("Position closed (ticket=%1).").arg(row.ticket)), 1)
                << "one command";
            EXPECT_EQ(said(from, "failed"), 0);
            break;
        }
        case 1: {
            // Repeated partial closes, by volume and by the menu's shares.
            for (int round = 0; round < 2; ++round) {
                // Read again in each round, because the first close has changed the volume or
                // removed the position.
                const PositionRow now = position(row.ticket);
                if (now.ticket == 0)
                    break;
                if (chance(0.5)) {
                    // The factor reaches 1.2, so some requests ask for more than the position
                    // holds.
                    actions.request_position_close_volume(row.ticket, row.symbol,
                                                          now.volume * uniform(0.05, 1.2));
                } else {
                    const char* shares[] = {"close_5", "close_10", "close_25", "close_50"};
                    actions.on_trade_line_action(
                        row.ticket, row.symbol,
                        shares[std::uniform_int_distribution<int>(0, 3)(random)]);
                }
                // Taken after the request and before settle(), so a volume shown at the moment of
                // the click is left out and only those shown with the answer are compared.
                const size_t volumes_from = lines.volumes.size();
                settle();
                const PositionRow left = position(row.ticket);
                if (left.ticket != 0) {
                    EXPECT_GE(left.volume, 0.01 - 1e-9) << "nothing or at least the minimum";
                    EXPECT_LE(left.volume, now.volume + 1e-9);
                    if (lines.volumes.size() > volumes_from)
                        EXPECT_NEAR(lines.volumes.back(), left.volume, 1e-9)
                            << "the volume shown after the answer";
                }
            }
            break;
        }
        case 2: {
            // A stop 0.1 to 1 percent from the current price on the losing side: below it for a
            // buy, above it for a sell.
            const double sl = row.side == Side::Buy ? row.price_current * uniform(0.99, 0.999)
                                                    : row.price_current * uniform(1.001, 1.01);
            // Stays false if no answer comes. The callback refers to this local variable, so
            // settle() has to run before the case ends.
            bool ok = false;
            actions.proxy_position_modify(row.ticket, row.symbol, sl, {},
                                          [&](bool answer) { ok = answer; });
            settle();
            const PositionRow now = position(row.ticket);
            if (ok) {
                // The book holds the stop rounded to the symbol's digits, so the request is
                // rounded the same way before comparing.
                EXPECT_NEAR(now.sl, round_to(sl, demo::built_in_spec(row.symbol)->digits), 1e-6);
                EXPECT_THAT(last_message().toStdString(), testing::HasSubstr("SL/TP updated"));
            } else if (now.ticket != 0) {
                EXPECT_EQ(now.sl, row.sl) << "a refused change leaves the stop";
                EXPECT_EQ(last_toast().kind, StatusKind::Error);
            }
            break;
        }
        case 3:
        // Two of the six values lead here, so level cancels are drawn twice as often as the other
        // actions.
        case 5: {
            // A level cancel, from the line's button or from the window.
            const bool stop = chance(0.5);
            if (chance(0.5))
                actions.on_trade_line_action(row.ticket, row.symbol,
                                             stop ? "cancel_sl" : "cancel_tp");
            else
                actions.cancel_position_level(row.ticket, row.symbol,
                                              stop ? LevelRole::StopLoss : LevelRole::TakeProfit);
            settle();
            const PositionRow now = position(row.ticket);
            if (now.ticket == 0)
                break;
            // Without that toast neither level may have moved, which also covers a cancel of a
            // level that was not set.
            if (said(from, "SL/TP updated") > 0) {
                EXPECT_EQ(stop ? now.sl : now.tp, 0) << "the level is gone";
                EXPECT_EQ(stop ? now.tp : now.sl, stop ? row.tp : row.sl) << "the other stays";
            } else {
                EXPECT_EQ(now.sl, row.sl);
                EXPECT_EQ(now.tp, row.tp);
            }
            break;
        }
        case 4: {
            actions.on_trade_line_action(row.ticket, row.symbol, "rf");
            settle();
            const PositionRow now = position(row.ticket);
            if (now.ticket == 0)
                break;
            if (said(from, QString("SL moved to entry (ticket=%1). [chart]").arg(row.ticket))) {
                EXPECT_DOUBLE_EQ(now.sl, now.price_open);
                // Uses the profit from before the action, since that is what the request could be
                // judged by. Otherwise the stop must be unchanged and an error shown.
                EXPECT_GT(row.profit, 1e-9) << "only a position in profit";
                EXPECT_EQ(now.tp, row.tp) << "the take-profit stays";
            } else {
                EXPECT_EQ(now.sl, row.sl) << last_message().toStdString();
                EXPECT_EQ(last_toast().kind, StatusKind::Error);
            }
            break;
        }
        }
        // Also reached when a case ended early because the position was gone; the check then
        // returns at once.
        check_shown_levels(row.ticket, shown_from);
    }

    standin::StandIn server{{}, &clock};
    RelayAccount relay{server, engine, clock};
    // A fixed seed repeats the same session on each run. The distributions are not fixed by the
    // standard, so another standard library may draw other steps from it.
    std::mt19937 random{20261228};
    std::map<QString, double> prices;
    // What random_settings() last stored. The test calls it before the first step, so these
    // starting values are not used for a trade.
    bool percent = false;
    double risk = 100, boost = 0, cap = 50, tp_r = 0;
    // Declared before `money`, which was given this store, so that it is destroyed after it.
    std::optional<PositionManagementStore> records;
    std::optional<MoneyManagement> money;
};

TEST_F(SeededSession, SizedTradesAndPositionActionsAgreeWithTheBook) {
    random_settings();
    for (int step = 0; step < 240; ++step) {
        SCOPED_TRACE(step);
        // Each bound is a running total: below 0.06 new settings, up to 0.3 a market trade, so 24
        // percent of the steps, and so on. The last 3 percent are restarts.
        const double roll = uniform(0, 1);
        if (roll < 0.06)
            random_settings();
        else if (roll < 0.3)
            market_trade();
        else if (roll < 0.38)
            classic_order();
        else if (roll < 0.46)
            pending_trade();
        else if (roll < 0.52)
            cancel_pending();
        else if (roll < 0.7)
            walk();
        else if (roll < 0.94)
            act_on_position();
        else if (roll < 0.97)
            relay_error();
        else
            restart();
        // An ASSERT in a helper leaves only that helper. Without this check the session would go
        // on from a state already known to be wrong.
        if (HasFatalFailure())
            return;
        poll();
        // Between 0.1 and 4 seconds pass, so steps fall both close together and well apart for
        // anything that depends on the clock.
        clock.advance(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 4000)(random)));
    }
    // Guards against an empty run: if each trade had been refused, the other checks could have
    // passed without testing an opened position.
    EXPECT_FALSE(follow_up.opened.empty());
}

} // namespace
} // namespace morvane
