#include "trading/orders/money/position_management_store.h"

#include "data/storage/state_repository.h"

#include <QRegularExpression>
#include <array>

namespace morvane {
namespace {

constexpr std::array VOLATILE_KEYS{
    "last_seen_ms",         "current_volume",          "last_seen_volume",
    "auto_rr_pending",      "auto_rr_last_attempt_ms", "default_tp_last_attempt_ms",
    "trail_last_attempt_ms"};

} // namespace

QString position_uid(const QString& account_key, Ticket ticket) {
    const QString key = account_key.trimmed();
    return (key.isEmpty() ? QString("ticket") : key) + ":" + QString::number(ticket);
}

QString open_trade_kind_from_comment(const QString& comment) {
    static const QRegularExpression kind("morvane-(magic|parallel|classic)\\b",
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = kind.match(comment.trimmed());
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

Json persistable_position_state(const Json& record) {
    if (!record.is_object())
        return Json::object();
    Json kept = record;
    for (const char* key : VOLATILE_KEYS)
        kept.erase(key);
    return kept;
}

Result<> PositionManagementStore::_load() {
    if (_cache)
        return {};
    const Result<QString> text = _state.get_state(POSITION_MANAGEMENT_STATE_KEY, "{}");
    if (!text)
        return std::unexpected(text.error());
    Json cache = Json::object();
    const Result<Json> parsed = parse_json_text(text->trimmed().isEmpty() ? "{}" : *text);
    const Json& positions = parsed ? field(*parsed, "positions") : cache;
    if (positions.is_object()) {
        for (const auto& [uid, record] : positions.items()) {
            if (Json kept = persistable_position_state(record); record.is_object() && !kept.empty())
                cache[uid] = std::move(kept);
        }
    }
    _cache = std::move(cache);
    return {};
}

Result<> PositionManagementStore::_write() {
    if (_batches > 0) {
        _unwritten = true;
        return {};
    }
    Json store = Json::object();
    store["v"] = 1;
    store["positions"] = *_cache;
    return _state.set_state(POSITION_MANAGEMENT_STATE_KEY, json_text(store));
}

PositionManagementStore::Batch::~Batch() {
    if (!_store || --_store->_batches > 0 || !std::exchange(_store->_unwritten, false))
        return;
    (void)_store->_write();
}

Json PositionManagementStore::get(const QString& uid) {
    const std::string key = uid.trimmed().toStdString();
    if (key.empty() || !_load())
        return Json::object();
    const auto found = _cache->find(key);
    return found == _cache->end() ? Json::object() : *found;
}

Result<> PositionManagementStore::save(const QString& uid, const Json& record) {
    const std::string key = uid.trimmed().toStdString();
    Json kept = persistable_position_state(record);
    if (key.empty() || !record.is_object() || kept.empty())
        return {};
    if (const Result<> loaded = _load(); !loaded)
        return loaded;
    (*_cache)[key] = std::move(kept);
    return _write();
}

std::vector<QString> PositionManagementStore::uids() {
    std::vector<QString> uids;
    if (!_load())
        return uids;
    for (const auto& [uid, record] : _cache->items())
        uids.push_back(QString::fromStdString(uid));
    return uids;
}

Result<> PositionManagementStore::remove(const QString& uid) {
    const std::string key = uid.trimmed().toStdString();
    if (key.empty())
        return {};
    if (const Result<> loaded = _load(); !loaded)
        return loaded;
    if (!_cache->contains(key))
        return {};
    _cache->erase(key);
    return _write();
}

} // namespace morvane
