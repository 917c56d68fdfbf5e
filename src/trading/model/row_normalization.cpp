#include "trading/model/row_normalization.h"

#include "base/core/json_records.h"
#include "base/core/numbers.h"
#include "base/core/text.h"

#include <algorithm>
#include <bitset>
#include <utility>
#include <vector>

namespace morvane {
namespace {

const Json& unwrapped(const Json& value) {
    return value.is_object() ? first_present(value, {"value", "Value"}) : value;
}

// The row being normalised. Most of the spellings asked for are ones that the row lacks, and a
// search tells that only after a look at every key; a summary of the keys held tells most of them
// at once. A key that the summary may hold is searched for as before.
class RowFields {
public:
    explicit RowFields(const Json& source) : _row(Json::object()) {
        auto& fields = _row.get_ref<Json::object_t&>();
        const auto* given = source.get_ptr<const Json::object_t*>();
        // Room for the plain names that it gains, made before the fields are copied in, which
        // would otherwise be moved once more.
        fields.reserve((given ? given->size() : 0) + GAINED);
        if (!given)
            return;
        for (const auto& entry : *given) {
            fields.push_back(entry);
            _note(entry.first);
        }
    }

    const Json& json() const { return _row; }
    Json take() && { return std::move(_row); }

    const Json& operator[](std::string_view key) const {
        return _may_hold(key) ? field(_row, key) : none();
    }
    // The first that is not null.
    const Json& first(JsonKeys keys) const {
        for (const std::string_view key : keys) {
            if (const Json& value = (*this)[key]; !value.is_null())
                return value;
        }
        return none();
    }
    bool contains(std::string_view key) const { return _may_hold(key) && _row.contains(key); }
    // As `row[key] = value`: a key that the row lacks goes last. The summary tells most of
    // those without a search.
    void set(std::string_view key, Json value) {
        auto& fields = _row.get_ref<Json::object_t&>();
        if (_may_hold(key)) {
            for (auto& [name, slot] : fields) {
                if (name == key) {
                    slot = std::move(value);
                    return;
                }
            }
        }
        _note(key);
        fields.emplace_back(std::string(key), std::move(value));
    }

private:
    static const Json& none() {
        static const Json null;
        return null;
    }
    static std::size_t _slot(std::string_view key) {
        if (key.empty())
            return 0;
        return (key.size() * 31 + std::size_t(key.front()) * 7 + std::size_t(key.back())) % SLOTS;
    }
    bool _may_hold(std::string_view key) const { return _keys.test(_slot(key)); }
    void _note(std::string_view key) { _keys.set(_slot(key)); }

    static constexpr std::size_t SLOTS = 256;
    static constexpr std::size_t GAINED = 16;
    Json _row;
    std::bitset<SLOTS> _keys;
};

// A field that holds a value is left exactly as it came.
template <class Convert>
void fill(RowFields& row, const char* target, JsonKeys sources, Convert convert) {
    const Json& source = row.first(sources);
    if (!source.is_null() && is_blank(row[target])) {
        auto value = convert(source);
        row.set(target, std::move(value));
    }
}

void fill_identity(RowFields& row) {
    for (const char* target : {"ticket", "position"}) {
        fill(row, target,
             {"ticket", "position", "id", "position_id", "orderId", "order_id", "OrderID",
              "Position", "Ticket", "Order", "Deal", "PositionID"},
             proxy_row_int);
    }
    fill(row, "order", {"order", "Order", "orderId", "order_id", "OrderID", "id"}, proxy_row_int);
    fill(row, "deal", {"deal", "Deal"}, proxy_row_int);

    const QString symbol =
        trimmed_upper(as_text(row.first({"symbol", "Symbol", "instrument", "Instrument"})));
    if (symbol.isEmpty() || symbol == "-")
        return;
    row.set("symbol", symbol);
    if (!row.contains("instrument"))
        row.set("instrument", symbol);
}

void fill_type(RowFields& row) {
    // Everything is read before the row is written, since a write may move the row's values.
    const Json& side = row.first({"side", "Side", "cmd", "order_type", "orderType"});
    const Json& type = row.first({"type", "Type", "Action"});
    const Json& name = row.first({"type_name", "TypeName", "order_type", "orderType"});
    // Only a text can name a pending kind: the text of a number or a truth value holds neither
    // word, and making it would mean writing the value out.
    const QString kind =
        type.is_string() ? trimmed_lower(as_text(type)).replace(' ', '_') : QString();
    const bool is_pending_kind = kind.contains("limit") || kind.contains("stop");
    const auto code = as_integer(type);
    const auto direction = code || is_pending_kind ? std::nullopt : as_side(side);

    std::optional<QString> type_name;
    if (!is_blank(name)) {
        type_name = trimmed_lower(as_text(name));
    } else if (is_pending_kind) {
        const QString side_text = trimmed_lower(as_text(side));
        const bool lacks_side = kind == "limit" || kind == "stop";
        const bool side_is_word = side_text == "buy" || side_text == "sell";
        type_name = lacks_side && side_is_word ? QString(side_text + '_' + kind) : kind;
    }

    if (code)
        row.set("type", *code);
    else if (is_pending_kind)
        row.set("type", kind);
    else if (direction)
        row.set("type", std::to_underlying(*direction));
    if (type_name)
        row.set("type_name", *type_name);
}

void fill_volumes(RowFields& row) {
    if (const double lots = proxy_row_volume_lots(row.json()); lots > 0)
        row.set("volume", lots);
    fill(row, "volume_raw", {"Volume"}, proxy_row_int);
    fill(row, "volume_ext", {"VolumeExt"}, proxy_row_int);
    fill(row, "volume_initial_raw", {"VolumeInitial"}, proxy_row_int);
    fill(row, "volume_initial_ext", {"VolumeInitialExt"}, proxy_row_int);
    fill(row, "volume_current_raw", {"VolumeCurrent"}, proxy_row_int);
    fill(row, "volume_current_ext", {"VolumeCurrentExt"}, proxy_row_int);
}

void fill_prices_and_money(RowFields& row) {
    fill(row, "price_open",
         {"price_open", "avgPrice", "entry", "entryPrice", "limitPrice", "stopPrice", "orderPrice",
          "PriceOpen", "PriceOrder", "price", "Price"},
         proxy_row_float);
    fill(row, "price_current", {"price_current", "last", "currentPrice", "PriceCurrent"},
         proxy_row_float);
    fill(row, "price",
         {"price", "avgPrice", "entry", "entryPrice", "limitPrice", "stopPrice", "orderPrice",
          "PriceOrder", "PriceOpen", "Price"},
         proxy_row_float);
    fill(row, "sl", {"sl", "stopLoss", "PriceSL"}, proxy_row_float);
    fill(row, "tp", {"tp", "takeProfit", "PriceTP"}, proxy_row_float);
    fill(row, "swap", {"swap", "Storage", "Swap"}, proxy_row_float);
    fill(row, "profit", {"profit", "pl", "pnl", "Profit"}, proxy_row_float);
    fill(row, "commission", {"commission", "Commission"}, proxy_row_float);
}

void fill_times(RowFields& row) {
    fill(row, "time", {"time", "TimeCreate", "Time"}, proxy_row_int);
    fill(row, "time_msc", {"time_msc", "TimeCreateMsc", "TimeMsc"}, proxy_row_int);
    fill(row, "time_update", {"time_update", "lastModified", "updatedAt", "TimeUpdate"},
         proxy_row_int);
    fill(row, "time_update_msc", {"time_update_msc", "TimeUpdateMsc"}, proxy_row_int);
}

// An order result in the making, with the records nested in it to draw on, outermost first.
class OrderResultFields {
public:
    explicit OrderResultFields(const Json& source) : _fields(object_or_empty(source)) {
        const JsonKeys nests{"result", "data", "metamanager", "order", "position", "request"};
        _add_nested(source, nests);
        for (std::size_t i = 0; i < _nested.size(); ++i)
            _add_nested(*_nested[i], nests);
    }

    Json normalized() && {
        for (const char* key : {"retcode",        "order",       "orderId",
                                "order_id",       "ticket",      "position",
                                "positionId",     "position_id", "id",
                                "deal",           "price",       "price_open",
                                "price_current",  "price_exec",  "price_fill",
                                "volume",         "sl",          "tp",
                                "symbol",         "type",        "side",
                                "comment",        "magic",       "money_management",
                                "time",           "time_msc",    "time_update",
                                "time_update_msc"}) {
            if (Json value = _look_up({key}); !value.is_null())
                _fields[key] = std::move(value);
        }
        _fill_tickets();
        _fill_number("volume", {"volume", "qty", "amount", "lots"});
        _fill_prices();
        if (const Json symbol = _look_up({"symbol", "instrument"});
            is_blank(field(_fields, "symbol")) && !symbol.is_null())
            _fields["symbol"] = trimmed_upper(as_text(symbol));
        _fill_number("sl", {"sl", "stopLoss", "stop_loss"});
        _fill_number("tp", {"tp", "takeProfit", "take_profit"});
        if (const auto side = as_side(_look_up({"side", "order_type", "type"}));
            is_blank(field(_fields, "type")) && side)
            _fields["type"] = std::to_underlying(*side);
        return std::move(_fields);
    }

private:
    void _add_nested(const Json& record, JsonKeys keys) {
        for (const std::string_view key : keys) {
            if (const Json& value = field(record, key); value.is_object())
                _nested.push_back(&value);
        }
    }

    static const Json* _first_filled(const Json& record, JsonKeys keys) {
        const auto key = std::ranges::find_if_not(
            keys, [&](std::string_view name) { return is_blank(field(record, name)); });
        return key == keys.end() ? nullptr : &field(record, *key);
    }

    Json _look_up(JsonKeys keys) const {
        const Json* value = _first_filled(_fields, keys);
        for (auto record = _nested.begin(); !value && record != _nested.end(); ++record)
            value = _first_filled(**record, keys);
        return value ? *value : Json();
    }

    void _fill_number(const char* target, JsonKeys sources) {
        const Json found = _look_up(sources);
        if (is_truthy(field(_fields, target)) || found.is_null())
            return;
        const auto number = as_number(found);
        _fields[target] = number ? Json(*number) : found;
    }

    void _fill_tickets() {
        Json id = _look_up({"position", "positionId", "position_id", "ticket"});
        if (id.is_null())
            id = _look_up({"orderId", "order_id", "OrderID", "order", "id"});
        const Ticket ticket = as_integer(id).value_or(0);
        for (const char* key : {"position", "ticket", "order"}) {
            if (ticket > 0 && !_fields.contains(key))
                _fields[key] = ticket;
        }
    }

    void _fill_prices() {
        _fill_number("price_open", {"price_open", "price", "price_exec", "price_fill", "avgPrice",
                                    "limitPrice", "stopPrice", "orderPrice"});
        const Json price = field(_fields, "price_open");
        for (const char* key : {"price", "price_current"}) {
            if (!is_blank(price) && !is_truthy(field(_fields, key)))
                _fields[key] = price;
        }
    }

    Json _fields;
    std::vector<const Json*> _nested;
};

} // namespace

std::int64_t proxy_row_int(const Json& value) {
    return as_integer(unwrapped(value)).value_or(0);
}

double proxy_row_float(const Json& value) {
    return as_number(unwrapped(value)).value_or(0);
}

std::optional<std::int64_t> as_whole_number(const Json& value) {
    return value.is_string() ? parse_integer(as_text(value)) : as_integer(value);
}

bool is_blank(const Json& value) {
    return value.is_null() || (value.is_string() && !is_truthy(value));
}

std::optional<Side> as_side(const Json& value) {
    const QString word = trimmed_lower(as_text(value));
    const auto code = as_integer(value);
    if (word == "buy" || word == "long" || code == std::to_underlying(Side::Buy))
        return Side::Buy;
    if (word == "sell" || word == "short" || code == std::to_underlying(Side::Sell))
        return Side::Sell;
    return std::nullopt;
}

double proxy_row_volume_lots(const Json& row) {
    if (const Json& lots = first_present(row, {"volume", "qty", "lots"}); !lots.is_null())
        return proxy_row_float(lots);
    if (const auto units = proxy_row_int(first_present(row, {"VolumeExt", "volume_ext"}));
        units > 0)
        return round_to(static_cast<double>(units) / MANAGER_EXT_UNITS_PER_LOT, LOT_DECIMALS);
    const auto units =
        proxy_row_int(first_present(row, {"Volume", "VolumeInitial", "VolumeCurrent"}));
    return units > 0 ? round_to(static_cast<double>(units) / MANAGER_UNITS_PER_LOT, LOT_DECIMALS)
                     : 0;
}

Json normalize_proxy_trade_row_fields(const Json& source) {
    RowFields row(source);
    fill_identity(row);
    fill_type(row);
    fill_volumes(row);
    fill_prices_and_money(row);
    fill_times(row);
    fill(row, "magic", {"magic", "Magic", "ExpertID"}, proxy_row_int);
    if (const Json& found = row.first({"comment", "Comment"}); !found.is_null()) {
        // A text is kept as it is.
        Json comment =
            found.is_string() ? found : Json(is_truthy(found) ? as_text(found) : QString());
        row.set("comment", std::move(comment));
    }
    fill(row, "login", {"login", "Login"}, proxy_row_int);
    return std::move(row).take();
}

Json normalize_proxy_account_info_fields(const Json& source) {
    RowFields info(source);
    fill(info, "login", {"login", "Login"}, proxy_row_int);
    fill(info, "balance", {"balance", "Balance"}, proxy_row_float);
    fill(info, "equity", {"equity", "Equity"}, proxy_row_float);
    fill(info, "profit", {"profit", "Profit", "Floating"}, proxy_row_float);
    fill(info, "floating", {"floating", "Floating", "Profit"}, proxy_row_float);
    fill(info, "margin", {"margin", "Margin"}, proxy_row_float);
    fill(info, "margin_free", {"margin_free", "MarginFree", "free_margin"}, proxy_row_float);
    fill(info, "free_margin", {"free_margin", "MarginFree", "margin_free"}, proxy_row_float);
    fill(info, "margin_level", {"margin_level", "MarginLevel"}, proxy_row_float);
    fill(info, "credit", {"credit", "Credit"}, proxy_row_float);
    fill(info, "currency_digits", {"currency_digits", "CurrencyDigits"}, proxy_row_int);
    fill(info, "leverage", {"leverage", "MarginLeverage", "Leverage"}, proxy_row_int);
    fill(info, "group", {"group", "Group"}, as_text);
    return std::move(info).take();
}

Json normalize_proxy_order_result_fields(const Json& result) {
    return OrderResultFields(result).normalized();
}

} // namespace morvane
