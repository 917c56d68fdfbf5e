/*
 * Feeds one input to the readers and stores behind trading, accounts, updates and replay, and
 * throws when a result breaks a stated property. The simpler harnesses call a reader directly;
 * those for session, account and deal answers let the local server of Scratch return the input
 * over HTTP, so that the client code runs as a whole. Harnesses for stored records write the input
 * under its state key, load it, save and load again. Scratch lives as long as the process, so
 * stored records and clock time left by one input are still there for the next.
 */
#include "trading_harnesses.h"

#include "app/panel/trade_ui_store.h"
#include "app/support/bug_report.h"
#include "app/support/public_messages.h"
#include "app/update/package_stage.h"
#include "app/update/update_history.h"
#include "app/update/update_info.h"
#include "base/core/json.h"
#include "base/core/text.h"
#include "base/core/utf8.h"
#include "base/net/url.h"
#include "chart/replay/replay_bar_writer.h"
#include "chart/replay/replay_data_source.h"
#include "data/feeds/control_reports.h"
#include "data/feeds/history/history_protocol.h"
#include "data/loading/history/trading_weekends.h"
#include "data/loading/rules/bar_guard.h"
#include "data/market/history_container.h"
#include "data/servers/server_choice_policy.h"
#include "data/servers/server_memory.h"
#include "data/storage/candle_store.h"
#include "data/storage/history_file_store.h"
#include "standin/server.h"
#include "support/fake_time.h"
#include "support/temporary_store.h"
#include "trading/accounts/broker_time.h"
#include "trading/accounts/gateway_reconnect_record.h"
#include "trading/accounts/gateway_stream_reducer.h"
#include "trading/accounts/partial_close_holds.h"
#include "trading/commands/broker_gateway.h"
#include "trading/commands/trade_client.h"
#include "trading/desktop_api/account_lists.h"
#include "trading/desktop_api/gateway_bundle.h"
#include "trading/desktop_api/gateway_internals.h"
#include "trading/desktop_api/gateway_link.h"
#include "trading/desktop_api/gateway_urls.h"
#include "trading/desktop_api/session_open.h"
#include "trading/desktop_api/wire_form.h"
#include "trading/history/broker_history_clock.h"
#include "trading/history/closed_trades.h"
#include "trading/history/level_traces.h"
#include "trading/model/row_normalization.h"
#include "trading/model/row_readers.h"
#include "trading/orders/money/position_management_store.h"
#include "trading/orders/pending/polled_pending_record.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace morvane::fuzz {
namespace {

void require(bool holds, const char* promise) {
    if (!holds)
        throw std::logic_error(promise);
}

bool written(const Result<>& result) {
    return result.has_value();
}

bool finite(std::initializer_list<double> values) {
    return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
}

// What a harness keeps between inputs: opening a store or a server for each would leave little
// time for the readers. Never deleted, as the application object is not.
struct Scratch {
    static Scratch& get() {
        // Made on the first call, so a run of harnesses that do without it opens no store and no
        // port.
        static Scratch* scratch = new Scratch;
        return *scratch;
    }

    // The members are ready before this body runs, so the server exists here. If it cannot listen,
    // the throw leaves the static unset and the next get() tries again.
    Scratch() { require(server.listen().has_value(), "the stand-in listens"); }

    // The server answers each request whose path starts with the prefix with the input.
    void answer_with(const QString& path_prefix, const QByteArray& body, int status = 200) {
        // An answer stays in force until it is cleared, so the one for the previous input has to
        // go before the new one is added.
        server.faults().clear();
        server.faults().add(
            path_prefix,
            standin::fault::Answer{{.status = status,
                                    .headers = {{"Content-Type", "application/json"}},
                                    .body = body}},
            standin::FaultScript::UNTIL_CLEARED);
    }

    // The order of the members matters: the store takes the clock, the day files open with paths
    // of the store, and the guard and the weekends take members declared above them.
    FakeClock clock;
    TemporaryStore store{clock};
    // Where a replay keeps what it fetched, as the charts do.
    std::shared_ptr<HistoryFileStore> day_files =
        HistoryFileStore::open(store->db_path(), store.file_path("hist")).value();
    ControlReports control{clock};
    BarGuard guard{control, clock};
    // Gets a plain pointer to the day files, which the shared pointer above keeps alive.
    TradingWeekends weekends{store->state(), day_files.get()};
    standin::Server server{SITE_TOKEN};
    GatewayUrls gateway{{.public_host = "gw.test", .internal_hosts = {"mv_broker"}}};

    static inline const QString SITE_TOKEN = "site-s3cret-token";
};

// A status that is not a success for about one input in four, so that both roads are taken.
int status_for(const QByteArray& input) {
    // Taken from the bytes alone, with qHash's default seed, so that a replayed input meets the
    // same status again. A hash of 8 gives 401, a hash of 9 gives 200.
    return qHash(input) % 4 == 0 ? 401 : 200;
}

// Gathers the texts that account_list searches for the token. A text field added to
// AccountsFetchResult goes unsearched until it is listed here too.
std::vector<QString> texts_of(const AccountsFetchResult& result) {
    std::vector<QString> texts{
        result.error, result.response_preview, result.auth_error,           result.auth_url,
        result.url,   result.connected_email,  result.auth_response_preview};
    texts.insert(texts.end(), result.attempts.begin(), result.attempts.end());
    return texts;
}

// The bars a reader keeps are the chart's: finite, of a positive time, each time once, ascending.
void require_sound(const Bars& bars) {
    for (const CandlePayload& bar : bars)
        require(bar.has_finite_prices() && bar.time > 0, "a kept bar is finite and has a time");
    // Strict ascent is asked of the time, so two bars of one minute fail even when their prices
    // agree. An empty list passes.
    require(std::ranges::adjacent_find(bars, std::greater_equal(), &CandlePayload::time) ==
                bars.end(),
            "kept bars ascend");
}

// Alike but for the order of members, which the frame's pairs of long names do not keep.
bool same_members(const Json& a, const Json& b) {
    // nlohmann::json keeps members sorted by key, so parsing both texts into it drops the written
    // order: {"a":1,"b":2} equals {"b":2,"a":1}. The order inside arrays still counts.
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

// What the lines and the book show of a pending order.
bool shown_alike(const PendingOrderState& a, const PendingOrderState& b) {
    // A field that is not compared here, such as the account key or the client tag, may change
    // between two polls without failing pending_order.
    return a.symbol == b.symbol && a.side == b.side && a.volume == b.volume &&
           a.broker_volume == b.broker_volume && a.order_kind == b.order_kind &&
           a.price == b.price && a.sl == b.sl && a.tp == b.tp && a.order_ticket == b.order_ticket &&
           a.chart_id == b.chart_id && a.state == b.state;
}

// Gives the owner full rights on the folder and the folders below it, so that zip_package can walk
// them and the temporary folder can be deleted. Files stay as they are, since removing a file
// takes rights on its folder and not on the file.
void make_removable(const QString& folder) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // Done before the iterator is made, which has to read this folder.
    fs::permissions(folder.toStdString(), fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(folder.toStdString(), ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // The folder is opened while the iterator stands on it, before the increment descends into
        // it. Links are skipped, because both is_directory and permissions follow them, and the
        // rights of a target outside the folder would change.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

} // namespace

// A frame as it comes off either socket of a gateway session: the envelope is read, what is read
// is written back the same, and both lines take it without a socket behind them.
void gateway_frame(const QByteArray& input, ScratchChart&) {
    const QString frame = QString::fromUtf8(input);
    const Result<Json> message = read_wire_frame(frame);
    if (!message) {
        require(!message.error().message.isEmpty(), "a failure says why");
        return;
    }
    // Comes before the round trip, since infinity or NaN would be written as null and fail there
    // with a less fitting message.
    require(!holds_non_finite_number(*message), "what is read is finite");
    const Result<Json> again = read_wire_frame(write_wire_frame(*message));
    require(again.has_value(), "what was read can be written and read again");
    // Writing marks an object as compact, so the mark is expected back even where the input had
    // none. A message that is not an object is expected back as it was.
    Json expected = *message;
    if (expected.is_object())
        expected["compact"] = true;
    require(same_members(*again, expected), "writing changes nothing");

    FakeClock clock;
    BrokerGatewaySocketBundle bundle{clock, {.session_key = "broker-gateway:s1"}, nullptr};
    // Both handlers get the text of the frame and not the parsed message, so they do their own
    // reading. What they make of it is not checked here; stream_events looks at the snapshot that
    // results.
    handle_command_frame(bundle, frame);
    handle_stream_frame(bundle, frame);
}

namespace {

// Whether a position or an order handed out is what reading its fields again gives, as the
// reducer promises of a row that it keeps or patches in place of reading it again.
bool reads_as(const PositionRow& shown, const PositionRow& read) {
    // Numbers are compared without a tolerance, as both sides come from the same fields. A
    // difference in the last digit already means that the row was patched to something that
    // reading would not give.
    return shown.ticket == read.ticket && shown.order == read.order &&
           shown.symbol == read.symbol && shown.side == read.side && shown.volume == read.volume &&
           shown.price_open == read.price_open && shown.price_current == read.price_current &&
           shown.sl == read.sl && shown.tp == read.tp && shown.swap == read.swap &&
           shown.commission == read.commission && shown.profit == read.profit &&
           shown.time_msc == read.time_msc && shown.time_update_msc == read.time_update_msc &&
           shown.magic == read.magic && shown.comment == read.comment;
}

bool reads_as(const PendingOrderRow& shown, const PendingOrderRow& read) {
    // Unlike the overload for positions, this one also compares the fields themselves and whether
    // the kind is known.
    return shown.ticket == read.ticket && shown.symbol == read.symbol && shown.kind == read.kind &&
           shown.volume == read.volume && shown.price == read.price && shown.sl == read.sl &&
           shown.tp == read.tp && shown.time_setup_msc == read.time_setup_msc &&
           shown.magic == read.magic && shown.comment == read.comment &&
           shown.kind_is_known == read.kind_is_known && shown.fields == read.fields;
}

// Run after each message of stream_events. The test for finite numbers goes before reads_as,
// because NaN differs from itself and would be reported as a row that reads differently.
void check_reduction(const BrokerGatewayStreamReduction& reduction) {
    for (const PositionRow& row : reduction.positions) {
        require(row.ticket > 0, "a position has its ticket");
        require(finite({row.volume, row.price_open, row.price_current, row.sl, row.tp, row.swap,
                        row.commission, row.profit}),
                "a position's numbers are finite");
        require(reads_as(row, position_row_from(row.fields)), "a position reads as its fields");
    }
    for (const PendingOrderRow& row : reduction.orders) {
        require(finite({row.volume, row.price, row.sl, row.tp}), "an order's numbers are finite");
        require(reads_as(row, pending_order_row_from(row.fields)), "an order reads as its fields");
    }
    if (reduction.account)
        require(finite({reduction.account->balance, reduction.account->equity,
                        reduction.account->margin, reduction.account->margin_free}),
                "the account's numbers are finite");
}

} // namespace

// A list of stream messages, each sent as a frame and folded into the session's snapshot; the
// reducer then makes the window's rows of what the stream left, at each message, as a poll
// would, so that a later message meets the rows that an earlier reduction handed out.
void stream_events(const QByteArray& input, ScratchChart&) {
    const Result<Json> messages = parse_json(input);
    if (!messages || !messages->is_array())
        return;
    FakeClock clock;
    BrokerGatewaySocketBundle bundle{clock, {.session_key = "broker-gateway:s1"}, nullptr};
    // Copies the bundle's state and update times as they are now. The copy does not follow the
    // bundle, so it is made again after each message.
    const auto snapshot_of = [&bundle] {
        StreamSnapshotCopy snapshot{.state = bundle.stream_snapshot,
                                    .error = bundle.stream_last_error.get(),
                                    .last_update_ms = bundle.stream_last_update_ms,
                                    .positions_update_ms = bundle.stream_positions_update_ms,
                                    .orders_update_ms = bundle.stream_orders_update_ms,
                                    .account_update_ms = bundle.stream_account_update_ms,
                                    .history_update_ms = bundle.stream_history_update_ms,
                                    .quote_update_ms = bundle.stream_quote_update_ms};
        // A state that says nothing of ok counts as good, but the snapshot as a whole also needs
        // an update time and no error. With ok absent, an update at 250 and an empty error the
        // result is true; with an update time of 0 it is false.
        snapshot.ok = snapshot.state.ok.value_or(true) && snapshot.last_update_ms > 0 &&
                      snapshot.error.isEmpty();
        return snapshot;
    };
    // The loop assigns to this same variable, because the source given to broker_time below refers
    // to it and reads what it holds at that moment.
    StreamSnapshotCopy snapshot = snapshot_of();

    // The broker's account is the one selected, as it is whenever its stream is read.
    const QString account_key = "trade-account:broker:12";
    BrokerTime broker_time{clock};
    broker_time.set_scope({.broker_selected = true,
                           .selected_account_key = account_key,
                           .monitor_key = account_key,
                           .connection = {.host = BROKER_GATEWAY_HOST,
                                          .session = "broker-gateway:s1",
                                          .account_id = 12},
                           .display_zone = "utc"});
    // The capture is by reference, so snapshot has to outlive broker_time; it is declared earlier
    // and thus destroyed later. While the snapshot is not good, the broker's clock gets an empty
    // object.
    broker_time.set_snapshot_source([&snapshot](const TradeSessionId&, const QString&) {
        return snapshot.ok ? snapshot.state.broker_time_context : Json::object();
    });
    PartialCloseHolds holds{clock};
    StreamReducerLookups lookups;
    GatewayStreamReducer reducer{{clock, broker_time, holds, lookups}};
    BrokerGatewayStreamReduction reduction;
    for (const Json& message : *messages) {
        // Time moves on by a quarter of a second, so that messages do not share one time of
        // update.
        clock.advance(250ms);
        handle_stream_frame(bundle, compact_json(message));
        // The events are copied out and the queue is emptied before the reduction, so an event is
        // handed to the reducer once and not again with the next message.
        std::vector<BrokerGatewayStreamEvent> events(bundle.stream_events.begin(),
                                                     bundle.stream_events.end());
        bundle.stream_events.clear();
        snapshot = snapshot_of();
        reduction = reducer.broker_gateway_reduce_stream_events("broker-gateway:s1", account_key,
                                                                12, events, snapshot);
        check_reduction(reduction);
    }

    // The broker's clock, as the stream told it, places the positions on the chart and a trade's
    // times in the history.
    std::vector<HistoryRow> history;
    // These are the rows of the last reduction. With an empty list of messages there are none, and
    // the history stays empty.
    for (const PositionRow& row : reduction.positions) {
        const PositionRow placed = broker_time.enrich_position(row, account_key);
        // The result is dropped; the point is that a time taken from the input gets through the
        // conversion, whatever its size.
        broker_time.position_time_for_chart(double(placed.time_msc / 1000), account_key);
        // An open position has no closing time, so its last update is used to give the history row
        // two times to convert.
        history.push_back(
            {.trade = {.open_time_msc = row.time_msc, .close_time_msc = row.time_update_msc}});
    }
    BrokerHistoryClock(broker_time).enrich(history, account_key);
}

// The gateway's answer to a session open and to a reconnect.
void session_answer(const QByteArray& input, ScratchChart&) {
    Scratch& scratch = Scratch::get();
    // The prefix covers both /session/open and /session/reconnect, so one body and one status
    // answer both requests below.
    scratch.answer_with("/session", input, status_for(input));
    const QString open_url = scratch.server.base_url() + "/session/open";
    const QString password = "broker-pa55word";

    const BrokerGatewayOpenSessionResult opened =
        open_broker_gateway_session(scratch.gateway, open_url,
                                    {.client_token = Scratch::SITE_TOKEN,
                                     .broker_slug = "tarnix-finance",
                                     .trading_account = "501234",
                                     .client_instance_id = "client-1",
                                     .broker_email = "trader@example.com",
                                     .broker_password = password,
                                     .symbol = "EURUSD",
                                     .timeout_s = 5});
    // The broker and the account expected here are the ones that a successful answer is held to
    // further down.
    const BrokerGatewayOpenSessionResult resumed = reconnect_broker_gateway_session(
        scratch.gateway, scratch.server.base_url() + "/session/reconnect",
        {.session_id = "s1",
         .session_epoch = "3",
         .client_instance_id = "client-1",
         .reconnect_token = "rec0nnect-secret",
         .session_open_url = open_url,
         .timeout_s = 5,
         .expected_broker_slug = "tarnix-finance",
         .expected_trading_account = "501234"});
    // Each request hides what it sent itself.
    const std::pair<const BrokerGatewayOpenSessionResult*, QStringList> results[] = {
        {&opened, {Scratch::SITE_TOKEN, password}}, {&resumed, {"rec0nnect-secret"}}};
    for (const auto& [result, secrets] : results) {
        require(result->ok == result->error.isEmpty(), "a failure says why, a success nothing");
        // An answer may echo what was sent, and an error text built from it could then carry the
        // secret, so both shown texts are searched.
        for (const QString& secret : secrets)
            require(!result->error.contains(secret) && !result->reason_code.contains(secret),
                    "no secret reaches a shown text");
        // An empty account or broker passes, as the gateway may leave it out. One that is named
        // must match, the broker without regard to case, so TARNIX-FINANCE is accepted.
        if (result->ok)
            require((result->trading_account.isEmpty() || result->trading_account == "501234") &&
                        (result->broker_slug.isEmpty() ||
                         result->broker_slug.compare("tarnix-finance", Qt::CaseInsensitive) == 0),
                    "no session is of another account");
    }
    // An open names the account, if the gateway does not.
    require(!opened.ok || opened.trading_account == "501234", "an open names its account");
}

// The site's lists of demo and remote accounts; the same answer comes from every endpoint.
void account_list(const QByteArray& input, ScratchChart&) {
    Scratch& scratch = Scratch::get();
    scratch.answer_with("/api/desktop/", input, status_for(input));
    const AccountsRequest request{scratch.server.base_url() + '/', Scratch::SITE_TOKEN, 5s};
    const AccountsFetchResult demo = fetch_demo_accounts_detailed(request, scratch.clock);
    const AccountsFetchResult remote = fetch_remote_accounts_detailed(request, scratch.gateway);
    for (const AccountsFetchResult* result : {&demo, &remote}) {
        require(result->ok == result->error.isEmpty(), "a failure says why, a success nothing");
        // Fewer accounts than the answer listed are fine, as a reader may drop those it cannot
        // use; more are not.
        require(result->normalized_count() <= result->api_count, "no account is made up");
        for (const QString& text : texts_of(*result))
            require(!text.contains(Scratch::SITE_TOKEN), "the token reaches no shown text");
        for (const Json& account : result->items)
            require(!holds_non_finite_number(account), "an account's numbers are finite");
    }
    // Trimmed first, so a number made of spaces counts as missing.
    for (const Json& account : demo.items)
        require(!as_text(field(account, "account_no")).trimmed().isEmpty(),
                "a demo account has its number");
    // A missing or unreadable id becomes 0 and fails together with zero and negative ones.
    for (const Json& account : remote.items)
        require(as_whole_number(field(account, "id")).value_or(0) > 0,
                "a remote account has its id");
}

// A relay's answer to a history request, and the trades that its deals make.
void deal_list(const QByteArray& input, ScratchChart&) {
    Scratch& scratch = Scratch::get();
    // The status stays at 200, unlike for sessions and accounts, so that the input gets as far as
    // the reading of deals.
    scratch.answer_with("/relay", input);
    const TradeClient client(nullptr, TradeTransport(make_detached_gateway(), 5s), scratch.clock);
    // The host holds the server's whole base address with the path, which leads requests to the
    // prefix answered above. The session ends in the token that a failure's message is searched
    // for.
    const TradeClient::Connection relay{.host = scratch.server.base_url() + "/relay",
                                        .port = 443,
                                        .session = "relay-session::relay-t0ken"};
    constexpr EpochSeconds FROM = 1'700'000'000;
    // Thirty days are 2'592'000 seconds, so the range ends at 1'702'592'000.
    constexpr EpochSeconds TO = FROM + 30 * 86'400;
    const auto deals = client.history_get(relay, {.from = FROM, .to = TO});
    if (!deals) {
        require(!deals.error().message.isEmpty(), "a failure says why");
        require(!deals.error().message.contains("relay-t0ken"), "the token reaches no shown text");
        return;
    }
    const std::vector<ClosedTradeRow> trades = closed_trades_from_deals(*deals, FROM, TO);
    // A trade whose opening time is 0 takes its place in the order by its close.
    const auto opening = [](const ClosedTradeRow& trade) {
        return trade.open_time_msc != 0 ? trade.open_time_msc : trade.close_time_msc;
    };
    // Sorting by greater lets equal times stand side by side, so trades opened at the same moment
    // may come in either order.
    require(std::ranges::is_sorted(trades, std::greater(), opening), "newest opening first");
    for (const ClosedTradeRow& trade : trades) {
        // The range is judged by the close, the reverse of the sorting above: a trade opened
        // before FROM and closed after it belongs to the range, and one without a close is judged
        // by its opening. The bounds are in seconds and the trades in milliseconds, hence the
        // factor. A time equal to TO lies outside.
        const EpochMillis kept_by =
            trade.close_time_msc != 0 ? trade.close_time_msc : trade.open_time_msc;
        require(kept_by >= FROM * 1000 && kept_by < TO * 1000, "a trade lies in the range asked");
        require(finite({trade.volume, trade.entry_price, trade.exit_price, trade.swap,
                        trade.commission, trade.profit, trade.risk_actual, trade.risk_target}),
                "a trade's numbers are finite");
        for (const PartialClose& partial : trade.partials)
            require(finite({partial.volume, partial.price, partial.profit}),
                    "a partial close's numbers are finite");
    }
}

// The site's manifest of the newest release, and its history of releases that the update dialog
// shows.
void update_manifest(const QByteArray& input, ScratchChart&) {
    // Read before the manifest, whose refusal ends the harness. Bytes that are not UTF-8 are
    // dropped for the history, while the manifest reader gets the input as it came.
    if (const Result<Json> history = parse_json_text(utf8_dropping_invalid(input)))
        require(!update_history_text(*history).isEmpty(), "the history shows something");
    const QUrl manifest_url("https://site.example/updates/latest.json");
    const Result<UpdateInfo> info = read_update_manifest(input, manifest_url, "1.4.2");
    if (!info) {
        require(!info.error().message.isEmpty(), "a failure says why");
        return;
    }
    // If a version could be newer than itself, an update would be offered again right after it was
    // installed.
    require(!is_newer_version(info->latest_version, info->latest_version), "no version is newer "
                                                                           "than itself");
    if (info->available) {
        // Asked both ways round, since an odd version text might compare as newer in both
        // directions.
        require(is_newer_version(info->latest_version, "1.4.2") &&
                    !is_newer_version("1.4.2", info->latest_version),
                "an update is newer, and the current version not newer than it");
        // Asked of an offered update alone; without an offer the address may be empty.
        require(QUrl(info->package_url).isValid(), "an offered package has an address");
    }
    // One case lets the digest be compared as text with the lower-case output of
    // QByteArray::toHex. An empty digest passes.
    require(info->sha256 == info->sha256.toLower(), "the digest is in lower case");
}

// A package is laid out inside its stage folder, whatever its members claim; nothing else is
// touched.
void zip_package(const QByteArray& input, ScratchChart&) {
    // Deleted with its content when it goes out of scope, also when a check below throws.
    QTemporaryDir folder;
    const QString package = folder.filePath("package.zip");
    const QString stage = folder.filePath("stage");
    {
        // The inner block closes the file, which writes out buffered bytes, before extract_zip
        // opens the package.
        QFile file(package);
        require(file.open(QIODevice::WriteOnly) && file.write(input) == input.size(),
                "the package is written");
    }
    require(QDir().mkpath(stage), "the stage is made");
    const Result<> extracted = extract_zip(package, stage);
    // A failed extraction does not end the harness: members laid out before the failure have to
    // pass the same checks as those of a whole package.
    require(extracted || !extracted.error().message.isEmpty(), "a failure says why");

    // By default QDir leaves out dot files, and without System also broken links and special
    // files, so all of these are asked for by name.
    const QStringList beside =
        QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // A member called ../x that got out of the stage would be a third entry here. The list comes
    // sorted by name, which is the order written here.
    require(beside == QStringList({"package.zip", "stage"}), "nothing is written beside the stage");
    // Has to come before the walk, because a folder that its owner cannot read would hide its
    // members from the checks. Rights are added and none taken away, so setuid, setgid and sticky
    // bits are still there to be found.
    make_removable(stage);
    for (QDirIterator it(stage,
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo member(it.next());
        // The test for a link is needed beside the other two, as isFile and isDir follow a link
        // and would accept one that leads to a plain file.
        require(!member.isSymLink() && (member.isFile() || member.isDir()),
                "members are plain files and folders");
        // Qt's permissions do not tell of these three bits, so the mode comes from the system,
        // with lstat to look at the entry itself.
        struct stat status{};
        require(::lstat(QFile::encodeName(member.filePath()).constData(), &status) == 0 &&
                    (status.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) == 0,
                "no member is setuid, setgid or sticky");
    }
}

// The banner shows each current message; a plain one shows as the very text that it is.
void public_messages(const QByteArray& input, ScratchChart&) {
    const Result<Json> reply = parse_json_text(utf8_dropping_invalid(input));
    if (!reply)
        return;
    const Json messages = public_message_list(*reply);
    require(messages.is_array(), "the messages are a list");
    // The time is fixed, so that a message with a period of validity gives the same banner
    // whenever the input is run.
    const QString banner =
        public_messages_banner(messages, QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC));
    for (const Json& message : messages) {
        const QString text = as_text(field(message, "text")).trimmed();
        // HTML is left out, since what it shows differs from its source, and a blank message has
        // nothing to show.
        if (looks_like_html(text) || text.isEmpty())
            continue;
        const QString plain = linkify_plain_text(text);
        // Turned back from HTML to plain text for the comparison. HTML folds runs of white space,
        // so both sides are simplified: two spaces between words equal one.
        require(QTextDocumentFragment::fromHtml(plain).toPlainText().simplified() ==
                    text.simplified(),
                "a plain message shows as its text");
    }
    // The reverse is allowed: there may be messages and no banner, as none of them need be current
    // at the fixed time.
    require(banner.isEmpty() || !messages.empty(), "a banner needs a message");

    // The same site's answer to a bug report.
    const Result<QString> report = read_bug_report_reply(input);
    // Success and failure both have to give the user a text, so whichever of the two is present
    // must not be empty.
    require(!(report ? *report : report.error().message).isEmpty(), "the answer is told");
}

// The site's list of data servers, merged with those the trader added and kept for the next
// start.
void server_list(const QByteArray& input, ScratchChart&) {
    // Input that is not JSON is read as null, and the harness goes on, so merging and saving run
    // on the list that this gives.
    const ServerList listed = servers_from_json(parse_json(input).value_or(Json()));
    for (const ServerRecord& server : listed) {
        const QUrl url(server.base_url);
        // The host is kept beside the address it belongs to, so it is compared with the one that
        // QUrl finds there.
        require(is_http_url(url) && url.host() == server.host && !server.name.isEmpty(),
                "a server has a name and an http address of its host");
        // The address is what tells servers apart; two servers may share a name.
        require(std::ranges::count(listed, server.base_url, &ServerRecord::base_url) == 1,
                "each server is listed once");
    }
    const ServerRecord added{.name = "mine",
                             .base_url = "https://mine.example:8443",
                             .host = "mine.example",
                             .added_by_user = true,
                             .hist = {12.0}};
    const ServerList merged = merge_server_lists(listed, {added}, {});
    // The input may list this very address. The merge then has two records for it, and at least
    // one must remain.
    require(find_server(merged, added.base_url) != nullptr, "a server the trader added stays");

    StateRepository& state = Scratch::get().store->state();
    const Site site("https://site.example");
    ServerMemory(state, site).save_servers(merged);
    // Read through a second ServerMemory, so the list comes from the repository and not from the
    // object that saved it.
    const ServerList read = ServerMemory(state, site).servers();
    // Checked before the loop, which uses one index for both lists.
    require(read.size() == merged.size(), "every saved server is read back");
    // The order of the list must survive too, as records are compared place by place. The hist
    // values are not compared.
    for (std::size_t i = 0; i < read.size(); ++i)
        require(read[i].name == merged[i].name && read[i].base_url == merged[i].base_url &&
                    read[i].host == merged[i].host &&
                    read[i].added_by_user == merged[i].added_by_user,
                "a saved server reads back as it was");
}

// The stored records of money management: every stored one can be read, a save keeps what was
// there, and what is saved is read back after a restart.
void money_management(const QByteArray& input, ScratchChart&) {
    StateRepository& state = Scratch::get().store->state();
    // Replaces the whole stored document with the input, valid or not, before the store is made on
    // top of it.
    require(written(state.set_state(POSITION_MANAGEMENT_STATE_KEY, QString::fromUtf8(input))),
            "the record is stored");
    PositionManagementStore store(state);
    // Taken before the save, because the list expected at the end is built from it.
    std::vector<QString> uids = store.uids();
    for (const QString& uid : uids)
        require(!store.get(uid).empty(), "every stored uid has its record");

    const QString uid = position_uid("trade-account:demo:1", 42);
    const Json record = {{"box_drawn", true}, {"tp_set", 1.105}, {"last_seen_ms", 9}};
    require(written(store.save(uid, record)), "a record can be saved");
    // Without the wait the second store could read the repository before the record has reached
    // it.
    store.wait_for_writes();
    PositionManagementStore restarted(state);
    // The expected record goes through persistable_position_state as well, so a member that this
    // function drops does not count as lost.
    require(restarted.get(uid) == persistable_position_state(record), "what is saved is read back");
    // The input may already hold this uid, and the save then replaced its record; adding it again
    // would make the expected list one too long.
    if (std::ranges::find(uids, uid) == uids.end())
        uids.push_back(uid);
    std::vector<QString> after = restarted.uids();
    // Both lists are sorted, so that the order in which a store gives its uids does not matter.
    std::ranges::sort(uids);
    std::ranges::sort(after);
    require(after == uids, "a save keeps the other records");
}

// A polled row of a pending order made into its record, once for an order of the broker and once
// for one placed here; a second poll of the same row changes nothing.
void pending_order(const QByteArray& input, ScratchChart&) {
    const Result<Json> row_json = parse_json(input);
    if (!row_json || !row_json->is_object())
        return;
    const PendingOrderRow row = pending_order_row_from(normalize_proxy_trade_row_fields(*row_json));
    const PolledPendingOrder polled{.client_tag = "tag-1",
                                    .kind = OrderKind::BuyLimit,
                                    .chart_id = 2,
                                    .account_key = "trade-account:broker:12",
                                    .now = 1000ms};
    PendingOrderState placed{.client_tag = "tag-1",
                             .chart_id = 2,
                             .symbol = "EURUSD",
                             .volume = 0.1,
                             .broker_volume = 0.1,
                             .price = 1.1,
                             .sl = 1.09,
                             .account_key = "trade-account:broker:12"};
    // The casts give both entries one type, without which the list of a null pointer and an
    // address could not be deduced.
    for (const PendingOrderState* previous : {static_cast<const PendingOrderState*>(nullptr),
                                              static_cast<const PendingOrderState*>(&placed)}) {
        const PendingOrderState first = record_polled_pending_order(previous, row, polled);
        // A missing stop-loss or take-profit passes as 0.
        require(finite({first.volume, first.broker_volume, first.price, first.sl.value_or(0),
                        first.tp.value_or(0)}),
                "a record's numbers are finite");
        // The first result goes back in as the previous record, with the same row and the same
        // time, so a difference can come from nothing but the merge.
        require(shown_alike(record_polled_pending_order(&first, row, polled), first),
                "a second poll of the same row changes nothing");
    }
}

// The trade panel's stored state: read leniently, and what is stored again reads the same.
void trade_ui_state(const QByteArray& input, ScratchChart&) {
    StateRepository& state = Scratch::get().store->state();
    require(written(state.set_state(trade_ui_key(3), QString::fromUtf8(input))),
            "the record is stored");
    // The loaded state is the one to be kept, not the input, parts of which a lenient reader may
    // have replaced.
    const TradeUiState loaded = load_trade_ui_state(state, 3);
    store_trade_ui_state(state, 3, loaded);
    // Loaded once while the write may still be queued and once after the queue is empty, so that a
    // load which overtakes the write also has to give the new state.
    require(load_trade_ui_state(state, 3) == loaded, "storing changes nothing");
    state.wait_for_queued();
    require(load_trade_ui_state(state, 3) == loaded, "what is written changes nothing");
}

// An answer of the data server to a replay's history request, as the replay keeps it.
void replay_answer(const QByteArray& input, ScratchChart&) {
    const PairKey pair("EURUSD", "M1");
    // Mutated zlib streams hardly ever inflate, so an input that is JSON is packed first.
    const Result<Json> plain = parse_json(input);
    // Packed for the kind that is asked for, so one JSON input serves both readers below. Other
    // bytes go to both unchanged.
    const auto answer = [&](ContainerKind kind) -> HttpResult {
        return HttpResponse{.status = 200, .body = plain ? encode_container(kind, *plain) : input};
    };
    Scratch& scratch = Scratch::get();
    // The stores belong to Scratch and are not emptied, so the bars of this input meet those that
    // earlier inputs left.
    ReplayBarWriter writer({.candles = scratch.store.shared_candles(),
                            .guard = &scratch.guard,
                            .day_files = scratch.day_files,
                            .weekends = &scratch.weekends});
    if (const auto batch = read_bootstrap_answer(
            {.kind = HistoryQuery::Kind::Preload, .pair = pair, .request_id = "r1", .count = 300},
            answer(ContainerKind::bootstrap))) {
        // What store gives back is what gets checked and kept by day, not the bars as they came in
        // the answer.
        const Bars stored = writer.store(pair, batch->batch.bars);
        require_sound(stored);
        writer.keep_historical_days(pair, stored, batch->batch.current_day_start);
    } else {
        require(!batch.error().message.isEmpty(), "a failure says why");
    }
    // This reader returns a page in either case and tells of a failure by the page's reason, so
    // the steps below also run for a failed page, with no bars.
    const HistoryPageResponse page = read_day_answer({.kind = HistoryQuery::Kind::Older,
                                                      .pair = pair,
                                                      .request_id = "r2",
                                                      .count = 300,
                                                      .broker_cursor = 1'700'000'000},
                                                     answer(ContainerKind::day));
    require(page.reason.isEmpty() || page.bars.empty(), "a failed page holds no bars");
    const Bars stored = writer.store(pair, page.bars);
    require_sound(stored);
    // Putting rows in normal form must leave bars that are already sound in that state.
    require_sound(normalized_rows(stored));
    // The count is that of the request above.
    writer.keep_page_days(pair, stored, page, 300);
}

// The record by which a broker account resumes its gateway session: a stored token is read back
// only as it was protected, and the store never holds it in the clear.
void reconnect_record(const QByteArray& input, ScratchChart&) {
    Scratch& scratch = Scratch::get();
    StateRepository& state = scratch.store->state();
    require(
        written(state.set_state(broker_gateway_reconnect_state_key(12), QString::fromUtf8(input))),
        "the record is stored");
    const Json loaded = load_broker_gateway_reconnect_state(state, 12);
    require(loaded.is_object() && (loaded.empty() || field(loaded, "reconnect_token").is_string()),
            "none, or a record with its token as text");
    require(!loaded.contains("reconnect_token_blob"), "the protected form is not passed on");

    // Made from the input, so that a token left in the store by an earlier input does not pass for
    // this one unless the hashes agree. A hash of 255 gives rec0nnect-ff.
    const QString token = "rec0nnect-" + QString::number(qHash(input), 16);
    // The other fields come from the loaded record, so odd texts in the input go through a save as
    // well. The epoch falls back to 1.
    remember_broker_gateway_reconnect_state(
        state, scratch.clock, 12,
        {.session_id = as_text(field(loaded, "session_id")),
         .session_key = "broker-gateway:s1",
         .session_epoch = text_or(as_text(field(loaded, "session_epoch")), "1"),
         .reconnect_token = token,
         .broker_slug = as_text(field(loaded, "broker_slug")),
         .trading_account = as_text(field(loaded, "trading_account"))});
    // If nothing is stored, value_or gives the token itself, which contains the token, so a save
    // that left no record fails here as well.
    require(
        !state.get_state(broker_gateway_reconnect_state_key(12)).value_or(token).contains(token),
        "the token is not stored in the clear");
    require(as_text(field(load_broker_gateway_reconnect_state(state, 12), "reconnect_token")) ==
                token,
            "the token is read back");
}

// The stored traces of the stop-loss and take-profit: whatever is stored, the history can show a
// trade's levels, and a new step is recorded and kept.
void level_traces(const QByteArray& input, ScratchChart&) {
    Scratch& scratch = Scratch::get();
    StateRepository& state = scratch.store->state();
    require(written(state.set_state(LevelTraces::STATE_KEY, QString::fromUtf8(input))),
            "the document is stored");
    const QString account = "trade-account:demo:1";
    const auto time_text = [](EpochMillis time) { return QString::number(time); };
    // The stop of 1.09 and the target of 1.12 are the levels that track() sees first; the change
    // reported after it brings in 1.095.
    const PositionRow position{.ticket = 7,
                               .symbol = "EURUSD",
                               .volume = 0.1,
                               .price_open = 1.1,
                               .sl = 1.09,
                               .tp = 1.12,
                               .time_msc = 1'700'000'000'000};
    {
        // The block ends the first object before a second one reads the same key, as a restart
        // would.
        LevelTraces traces(state, scratch.clock, time_text);
        // Ticket 7 is the position tracked below. Ticket 8 has none, so its cells rest on the
        // stored document alone.
        for (Ticket ticket : {Ticket(7), Ticket(8)}) {
            const TradeLevelCells cells =
                traces.cells_for(account, {.position = ticket, .symbol = "EURUSD"});
            for (const auto* trace : {&cells.sl_trace, &cells.tp_trace})
                for (const TradeLevelEvent& event : *trace)
                    require(!event.value || std::isfinite(*event.value),
                            "a traced level is finite");
            require(cells.sl.count >= 0 && cells.tp.count >= 0, "counts are not negative");
        }
        // The clock is shared and is not set back, so its time keeps growing from input to input.
        scratch.clock.advance(1s);
        traces.track(account, std::span(&position, 1));
        traces.record_trade_level_modify_result(account, std::span(&position, 1), 7, 1.095,
                                                std::nullopt);
        // Has to come before the block ends, so that the new steps are in the repository when the
        // second object reads it.
        traces.flush();
    }
    LevelTraces restarted(state, scratch.clock, time_text);
    // Holds even when the input was no usable document, since the steps above recorded ticket 7
    // anew.
    require(restarted.trace(account, 7).is_object(), "a recorded trace is kept");
}

} // namespace morvane::fuzz
