#include "trading/accounts/trade_account_selection.h"

#include "base/core/clock.h"
#include "base/core/guarded_call.h"
#include "base/core/status_messages.h"
#include "base/core/trace.h"
#include "data/storage/demo_account_repository.h"
#include "data/storage/linked_account_repository.h"
#include "data/storage/state_repository.h"
#include "trading/accounts/account_labels.h"
#include "trading/commands/broker_gateway.h"
#include "trading/demo/demo_engine.h"

#include <QPointer>
#include <QThread>

namespace morvane {
namespace {

const QString APP_TITLE = "Morvane";
const QString STORED_PROXY_SESSION_KEY = "mt5_proxy_session";
constexpr int REMOTE_CACHE_READ_LIMIT = 200;

std::optional<AccountsSection> section_of(const QString& section) {
    const QString name = section.trimmed().toLower();
    if (name == MANAGER_SECTION_DEMO)
        return AccountsSection::Demo;
    if (name == MANAGER_SECTION_REMOTE)
        return AccountsSection::Remote;
    if (name == MANAGER_SECTION_BROKER)
        return AccountsSection::Broker;
    if (name == MANAGER_SECTION_TARNIX)
        return AccountsSection::Tarnix;
    return std::nullopt;
}

bool section_matches(AccountsSection section, const SelectedTradeAccount& selection) {
    switch (section) {
    case AccountsSection::Demo:
        return selection.is_demo();
    case AccountsSection::Remote:
        return selection.is_remote();
    case AccountsSection::Broker:
        return selection.is_broker();
    case AccountsSection::Tarnix:
        return selection.is_tarnix();
    }
    return false;
}

} // namespace

AccountSelection::AccountSelection(AccountSelectionParts parts) : _parts(std::move(parts)) {}

void AccountSelection::set_symbol_lookups(CachedSymbols cached, SymbolResolver resolve) {
    _cached_symbols = std::move(cached);
    _resolve_symbol = std::move(resolve);
}

void AccountSelection::start() {
    const Result<QString> stored =
        _parts.state.get_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, MORVANE_DATA_ONLY_KEY);
    if (!succeeded_or_traced("read the selected trade account", stored)) {
        _selection = {};
    } else {
        const ResolvedSelection resolved =
            resolve_selected_trade_account_state(*stored, _parts.gates);
        _selection = resolved.selection;
        if (resolved.should_persist)
            _persist(_selection.key);
    }
    _rebuild_runtime();
    Q_EMIT selection_changed(_selection);
}

TradeAccountKey AccountSelection::get_selected_trade_account_state() {
    const Result<QString> stored =
        _parts.state.get_state(SELECTED_TRADE_ACCOUNT_STATE_KEY, MORVANE_DATA_ONLY_KEY);
    QString text = stored ? stored->trimmed() : QString();
    const bool read = stored.has_value();
    if (!read)
        trace_failure("read the selected trade account", stored.error());
    if (text.isEmpty())
        text = MORVANE_DATA_ONLY_KEY;
    _selection = parse_selected_trade_account_state(text);
    _rebuild_runtime();
    // A locked database must not turn the choice into the default.
    if (read && _selection.key != stored->trimmed())
        _persist(_selection.key);
    return _selection.key;
}

SelectedTradeAccount AccountSelection::set_selected_trade_account_state(const QString& key,
                                                                        bool persist) {
    _selection = parse_selected_trade_account_state(key);
    _rebuild_runtime();
    if (persist)
        _persist(_selection.key);
    return _selection;
}

MonitorAccountKey AccountSelection::monitor_account_key() const {
    return _selection.monitor_account_key().value_or(QString());
}

void AccountSelection::_rebuild_runtime() {
    _backend = TradingBackend(_selection);
}

void AccountSelection::_persist(const TradeAccountKey& key) {
    // Queued, so that a choice in the Accounts dock never waits for another writer of the store;
    // a read of the key answers it at once.
    _parts.state.queue_state(SELECTED_TRADE_ACCOUNT_STATE_KEY,
                             key.isEmpty() ? MORVANE_DATA_ONLY_KEY : key);
}

void AccountSelection::_set_title(const QString& title) {
    _title = title;
    Q_EMIT title_changed(title);
}

void AccountSelection::select_morvane() {
    set_selected_trade_account_state(MORVANE_DATA_ONLY_KEY);
    _set_title(APP_TITLE);
    _clear_selected_trade_backend_runtime();
    Q_EMIT selection_changed(_selection);
}

void AccountSelection::select_demo(const QString& account_no) {
    const QString number = account_no.trimmed();
    const auto cached = number.isEmpty() ? Result<std::optional<CachedDemoAccount>>(std::nullopt)
                                         : _parts.demo_accounts.get_demo_account_cache(number);
    if (!cached || !cached->has_value()) {
        if (!cached)
            trace_failure("read a demo account", cached.error());
        select_morvane();
        return;
    }
    QString label = format_demo_account_label(**cached);
    if (label.isEmpty() && _parts.demo_engine)
        label = _parts.demo_engine->account_label(number);

    set_selected_trade_account_state(make_morvane_demo_key(number));
    _clear_selected_trade_backend_runtime();
    set_connection(
        {.host = DEMO_LOCAL_HOST, .port = DEMO_LOCAL_PORT, .session = make_demo_session(number)});
    set_trade_connection_states(ServerStatus::Connected, ServerStatus::Connected);
    _set_title(label + " -> Connected");
    Q_EMIT monitor_start_requested();
    Q_EMIT trade_history_refresh_requested();
    Q_EMIT selection_changed(_selection);
}

void AccountSelection::select_remote(std::int64_t account_id) {
    if (!apply_trade_account_gate_plan(remote_trade_account_selection_plan(_parts.gates)))
        return;
    const auto entry = account_id > 0 ? _parts.linked_accounts.get_remote_account_cache(account_id)
                                      : Result<std::optional<Json>>(std::nullopt);
    if (!entry || !entry->has_value()) {
        select_morvane();
        return;
    }
    const QString label = format_trade_account_label(**entry);
    set_selected_trade_account_state(make_morvane_remote_key(account_id));
    Q_EMIT selection_changed(_selection);
    _set_title(label);
    reset_trade_history_runtime_state();
    if (_connector) {
        guarded_call("connect the remote account",
                     [&] { _connector->connect_selected_trade_account_via_proxy(**entry, label); });
    }
}

void AccountSelection::select_broker(std::int64_t account_id) {
    if (!apply_trade_account_gate_plan(broker_trade_account_selection_plan(_parts.gates)))
        return;
    const auto entry = account_id > 0 ? _parts.linked_accounts.get_broker_account_cache(account_id)
                                      : Result<std::optional<Json>>(std::nullopt);
    if (!entry || !entry->has_value()) {
        select_morvane();
        return;
    }
    const QString label = format_broker_account_label(**entry);
    set_selected_trade_account_state(make_broker_account_key(account_id));
    Q_EMIT selection_changed(_selection);
    _set_title(label);
    reset_trade_history_runtime_state();
    if (_connector) {
        guarded_call("connect the broker account",
                     [&] { _connector->connect_selected_trade_account_via_proxy(**entry, label); });
    }
}

void AccountSelection::select_tarnix_placeholder(bool open_manager_if_missing) {
    if (open_manager_if_missing)
        open_trade_accounts_manager(MANAGER_SECTION_BROKER);
    else
        select_morvane();
}

void AccountSelection::select_by_key(const QString& key) {
    const SelectedTradeAccount parsed = parse_selected_trade_account_state(key);
    if (parsed.is_demo()) {
        select_demo(parsed.account_no);
    } else if (parsed.is_remote()) {
        if (apply_trade_account_gate_plan(remote_trade_account_selection_plan(_parts.gates)))
            select_remote(parsed.local_account_id);
    } else if (parsed.is_broker()) {
        if (apply_trade_account_gate_plan(broker_trade_account_selection_plan(_parts.gates)))
            select_broker(parsed.local_account_id);
    } else if (parsed.is_tarnix()) {
        select_tarnix_placeholder(true);
    } else {
        select_morvane();
    }
}

QString AccountSelection::manager_preselection(const QString& section) {
    const QString current = get_selected_trade_account_state();
    const auto known = section_of(section);
    if (!known || section_matches(*known, _selection))
        return current;
    return {};
}

void AccountSelection::open_trade_accounts_manager(const QString& initial_section) {
    QString section = initial_section.trimmed().toLower();
    if (section.isEmpty())
        section = MANAGER_SECTION_REMOTE;
    if (const auto known = section_of(section)) {
        const TradeAccountGatePlan plan = trade_accounts_manager_open_plan(*known, _parts.gates);
        if (!apply_trade_account_gate_plan(plan))
            return;
    }
    const QString shown = initial_section.trimmed().isEmpty() ? section : initial_section;
    Q_EMIT manager_requested(shown, manager_preselection(section));
}

void AccountSelection::_clear_selected_trade_backend_runtime() {
    // The new selection is another account: its gateway sockets go, and nothing reconnects them.
    if (is_broker_gateway_session(_connection.session) && _connector) {
        const TradeSessionId session = _connection.session;
        guarded_call("close the broker gateway sockets",
                     [&] { _connector->close_broker_gateway_socket(session); });
    }
    set_connection({});
    set_trade_connection_states(ServerStatus::Disconnected, ServerStatus::Disconnected);
    reset_trade_history_runtime_state();
    Q_EMIT monitor_stop_requested(true);
}

void AccountSelection::set_connection(const TradeConnectionContext& connection) {
    if (connection == _connection)
        return;
    _connection = connection;
    Q_EMIT connection_changed(_connection);
}

TradeConnectionContext AccountSelection::proxy_chart_connection() const {
    if (lacks_remote_session(_selection, _connection.session) &&
        is_demo_session(_connection.session)) {
        return {};
    }
    TradeConnectionContext connection = _connection;
    connection.host = connection.host.trimmed();
    connection.session = connection.session.trimmed();
    connection.account_id = local_account_id();
    return connection;
}

void AccountSelection::set_trade_connection_states(ServerStatus proxy_server,
                                                   ServerStatus meta_trader) {
    _proxy_status = proxy_server;
    _mt_status = meta_trader;
    Q_EMIT trade_connection_changed(proxy_server, meta_trader);
}

bool AccountSelection::can_trade() const {
    return trade_account_can_trade(_selection, _parts.gates);
}

QString AccountSelection::unavailable_message() const {
    return selected_trade_account_unavailable_message(_selection, _parts.gates);
}

bool AccountSelection::can_trade_symbol(const QString& symbol) const {
    const QString name = symbol.trimmed().toUpper();
    if (name.isEmpty() || !can_trade())
        return false;
    if (_selection.is_demo()) {
        if (!_parts.demo_engine)
            return false;
        for (const QString& entry : _parts.demo_engine->catalog_symbols()) {
            if (entry.trimmed().toUpper() == name)
                return true;
        }
        return false;
    }
    if (!_selection.requires_proxy())
        return false;
    const QStringList cached = _cached_symbols ? _cached_symbols(_selection) : QStringList();
    if (cached.isEmpty() || cached.contains(name))
        return true;
    const QString mapped = _resolve_symbol ? _resolve_symbol(name).trimmed().toUpper() : name;
    return cached.contains(mapped.isEmpty() ? name : mapped);
}

QString AccountSelection::symbol_unavailable_message(const QString& symbol) const {
    const QString name = symbol.trimmed().toUpper();
    if (_selection.is_demo() && !name.isEmpty()) {
        const bool synced = _parts.demo_engine && !_parts.demo_engine->catalog_symbols().isEmpty();
        if (!synced) {
            return "Symbol catalog is not synced. Please connect to a data server and refresh "
                   "symbols first.";
        }
        return name + " is not tradable on the selected Morvane Demo account.";
    }
    if (_selection.requires_proxy() && !name.isEmpty())
        return name + " is not tradable on the selected trading account.";
    return unavailable_message();
}

bool AccountSelection::requires_proxy() const {
    return _backend.requires_proxy_connection();
}

std::int64_t AccountSelection::local_account_id() const {
    return _selection.requires_proxy() ? _selection.local_account_id : 0;
}

bool AccountSelection::is_proxy_connected() const {
    if (_selection.requires_proxy() && is_demo_session(_connection.session))
        return false;
    return _parts.gateway && _backend.is_connected(_connection.session, *_parts.gateway);
}

void AccountSelection::notify_trade_account_gate(GateNotice notice) {
    const QString text = gate_notice_text(notice);
    if (!text.isEmpty())
        _parts.status.show_chart_panel_toast(text, StatusKind::Error, GATE_NOTICE_DURATION);
}

bool AccountSelection::apply_trade_account_gate_plan(const TradeAccountGatePlan& plan) {
    if (plan.allowed)
        return true;
    if (plan.fallback_to_morvane)
        select_morvane();
    notify_trade_account_gate(plan.notify);
    return false;
}

void AccountSelection::update_remote_account_runtime_status(std::int64_t account_id,
                                                            const QString& container_status,
                                                            const QString& mt5_status,
                                                            const QString& message) {
    if (account_id <= 0)
        return;
    const QString container = container_status.trimmed().toLower();
    const QString binding = mt5_status.trimmed().toLower();
    const QString broker_word = container == "connected" && binding == "connected"
                                    ? QString("connected")
                                    : (binding.isEmpty() ? container : binding);
    const auto update_broker = [&] {
        const Result<bool> changed = _parts.linked_accounts.update_broker_account_runtime_status(
            account_id, broker_word, message);
        if (succeeded_or_traced("store a broker account's status", changed) && *changed)
            Q_EMIT accounts_changed();
    };
    if (_selection.is_broker() && _selection.local_account_id == account_id) {
        update_broker();
        return;
    }

    // Only a whole list may be written back: it replaces the cache.
    Result<std::vector<Json>> accounts =
        _parts.linked_accounts.list_remote_accounts_cache(REMOTE_CACHE_READ_LIMIT);
    if (!succeeded_or_traced("read the remote accounts", accounts))
        return;
    auto entry = std::ranges::find_if(*accounts, [&](const Json& account) {
        return first_integer(account, {"id"}).value_or(0) == account_id;
    });
    if (entry == accounts->end()) {
        update_broker();
        return;
    }
    (*entry)["remote_container_status"] =
        normalize_remote_runtime_status(container_status).toStdString();
    (*entry)["mt5_binding_status"] = normalize_remote_runtime_status(mt5_status).toStdString();
    (*entry)["mt5_binding_message"] = message.trimmed().toStdString();
    (*entry)["last_binding_checked_at"] = _parts.clock.now_ms() / 1000;
    if (succeeded_or_traced("store the remote accounts",
                            _parts.linked_accounts.replace_remote_accounts_cache(*accounts)))
        Q_EMIT accounts_changed();
}

QString AccountSelection::remote_account_not_connected_message() const {
    return morvane::remote_account_not_connected_message(_selection);
}

SessionRefused AccountSelection::session_refusal() {
    return [self = QPointer(this)](const TradeConnectionContext& connection) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, connection] {
                if (self) {
                    self->reject_remote_trade_without_mt5(connection.account_id, 0ms,
                                                          connection.session);
                }
            },
            Qt::QueuedConnection);
    };
}

bool AccountSelection::reject_remote_trade_without_mt5(
    std::int64_t account_id, Millis status_duration,
    std::optional<TradeSessionId> session_override) {
    if (!_selection.requires_proxy() || !_backend.requires_proxy_connection())
        return false;
    const TradeSessionId session =
        session_override ? session_override->trimmed() : _connection.session.trimmed();
    if (!session.isEmpty() && !is_demo_session(session))
        return false;
    _refuse_on_gui_thread(account_id > 0 ? account_id : local_account_id(),
                          status_duration > 0ms ? status_duration : REFUSAL_NOTICE_DURATION,
                          session);
    return true;
}

void AccountSelection::_refuse_on_gui_thread(std::int64_t account_id, Millis duration,
                                             TradeSessionId session) {
    set_connection({});
    _parts.state.queue_state(STORED_PROXY_SESSION_KEY, QString());
    const QString message = remote_account_not_connected_message();
    update_remote_account_runtime_status(account_id, "connected", "not_connected", message);
    set_trade_connection_states(session.isEmpty() ? ServerStatus::Disconnected
                                                  : ServerStatus::Connected,
                                ServerStatus::Disconnected);
    _parts.status.show_chart_panel_toast(message, StatusKind::Error, duration);
}

} // namespace morvane
