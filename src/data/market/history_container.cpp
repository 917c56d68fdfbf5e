/*
 * Packs a JSON body into a short header plus a zlib stream, and unpacks it again. Both decoders go
 * through `body_text`, which compares magic, version and length before it inflates a byte.
 * `decode_bars_container` then cuts the list of rows out of the text and parses just the remainder
 * as a document; where that cut cannot be made, it parses the whole text instead. Failures come
 * back as a Result, and no state outlives a call.
 */
#include "data/market/history_container.h"

#include <QScopeGuard>
#include <QtEndian>

#define ZLIB_CONST
#include <zlib.h>

#include <array>
#include <string>

namespace morvane {
namespace {

constexpr quint32 CONTAINER_VERSION = 1;
constexpr qsizetype FIELD_BYTES = sizeof(quint32);
constexpr std::size_t INFLATE_CHUNK_BYTES = 32 * 1024;

// The two magics differ in length, 8 and 9 bytes, so the fields after them start at a different
// offset for each kind. Take the offset from the returned array, not from a constant.
QByteArray magic_of(ContainerKind kind) {
    return kind == ContainerKind::day ? "MVNDAY01" : "MVNBOOT01";
}

QByteArray little_endian(quint32 value) {
    QByteArray bytes(FIELD_BYTES, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Inflates chunk by chunk until zlib reports the end of the stream. A stream that is cut short
// fails too: with no input left, `inflate` returns Z_BUF_ERROR, which is neither of the two
// accepted states.
Result<QByteArray> inflate_bounded(QByteArrayView stream, qsizetype max_bytes) {
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK)
        return fail("history container: cannot start inflating");
    // Frees zlib's state on each return below, the failures inside the loop included.
    const auto release = qScopeGuard([&] { inflateEnd(&inflater); });
    inflater.next_in = reinterpret_cast<const Bytef*>(stream.data());
    inflater.avail_in = static_cast<uInt>(stream.size());

    QByteArray text;
    std::array<char, INFLATE_CHUNK_BYTES> chunk;
    for (int status = Z_OK; status != Z_STREAM_END;) {
        inflater.next_out = reinterpret_cast<Bytef*>(chunk.data());
        inflater.avail_out = static_cast<uInt>(chunk.size());
        status = inflate(&inflater, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            return fail("history container: damaged body");
        const auto produced = static_cast<qsizetype>(chunk.size() - inflater.avail_out);
        // Tested before the append, so `text` never grows past the limit. A body of exactly
        // `max_bytes` still passes.
        if (text.size() + produced > max_bytes)
            return fail("history container: body too large");
        text.append(chunk.data(), produced);
    }
    return text;
}

// The stream of a container of that kind, inflated.
Result<QByteArray> body_text(ContainerKind kind, const QByteArray& bytes,
                             qsizetype max_body_bytes) {
    const QByteArray magic = magic_of(kind);
    // 16 bytes for a day container (8 + 4 + 4) and 17 for a bootstrap one. The size test has to
    // come before the fields are read through a raw pointer.
    const qsizetype header_bytes = magic.size() + 2 * FIELD_BYTES;
    if (bytes.size() < header_bytes || !bytes.startsWith(magic))
        return fail("history container: bad header");

    const char* fields = bytes.constData() + magic.size();
    if (qFromLittleEndian<quint32>(fields) != CONTAINER_VERSION)
        return fail("history container: unsupported version");
    const QByteArrayView stream = QByteArrayView(bytes).sliced(header_bytes);
    // An exact match is required, so a truncated container and one with extra bytes at its end
    // both fail before any inflating.
    if (qFromLittleEndian<quint32>(fields + FIELD_BYTES) != stream.size())
        return fail("history container: wrong length");
    return inflate_bounded(stream, max_body_bytes);
}

Result<Json> object_of(const QByteArray& text) {
    auto body = parse_json(text);
    if (!body || !body->is_object())
        return fail("history container: body is not a JSON object");
    return std::move(*body);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Reads the list of the object's one "bars" key, wherever it stands among the others, and gives
// the object's text with an empty list in its place. Null for a text where that cannot be told
// without a document: no object, a key written with escapes, no "bars" or more than one, a value
// that is no list, or rows that hold anything but numbers.
std::optional<std::pair<QByteArray, BarRows>> split_off_rows(const QByteArray& text,
                                                             const QString& source) {
    const std::string_view view(text.constData(), static_cast<std::size_t>(text.size()));
    std::size_t at = 0;
    while (at < view.size() && is_blank(view[at]))
        ++at;
    if (at == view.size() || view[at] != '{')
        return std::nullopt;
    std::optional<BarRows> rows;
    std::size_t list_start = 0;
    std::size_t list_end = 0;
    int depth = 0;
    bool key_next = false;
    // A single pass that follows only strings and nesting depth. It does not check the syntax:
    // mistakes outside the list surface when the caller parses the remainder.
    for (; at < view.size(); ++at) {
        const char c = view[at];
        if (c == '"') {
            std::size_t close = at + 1;
            bool escaped = false;
            for (; close < view.size() && view[close] != '"'; ++close) {
                // The character after a backslash is skipped, so an escaped quote does not end the
                // string.
                if (view[close] == '\\') {
                    escaped = true;
                    ++close;
                }
            }
            if (close >= view.size())
                return std::nullopt;
            // A string is a key only at depth 1, after the opening brace or a comma. In
            // {"a":"bars","bars":[]} the first "bars" is a value and is passed over.
            const bool is_key = depth == 1 && key_next;
            const std::string_view name = view.substr(at + 1, close - at - 1);
            at = close;
            if (!is_key)
                continue;
            key_next = false;
            if (escaped)
                return std::nullopt;
            if (name != "bars")
                continue;
            std::size_t value = close + 1;
            while (value < view.size() && is_blank(view[value]))
                ++value;
            if (value == view.size() || view[value] != ':')
                return std::nullopt;
            ++value;
            while (value < view.size() && is_blank(view[value]))
                ++value;
            // `rows` is already set when this is a second "bars" key.
            if (rows || value == view.size() || view[value] != '[')
                return std::nullopt;
            list_start = value;
            rows = read_bar_rows_text(view, value, source);
            if (!rows)
                return std::nullopt;
            list_end = value;
            // The loop's own increment then lands on the first character after the list. The
            // list's brackets are never counted, so `depth` stays 1.
            at = value - 1;
        } else if (c == '{' || c == '[') {
            ++depth;
            key_next = depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            key_next = true;
        }
    }
    if (!rows)
        return std::nullopt;
    // {"v":1,"bars":[[1,2]],"n":3} becomes {"v":1,"bars":[],"n":3}. Keeping the key with an empty
    // list leaves the commas around it valid.
    QByteArray rest = text.left(static_cast<qsizetype>(list_start));
    rest += "[]";
    rest += QByteArrayView(text).sliced(static_cast<qsizetype>(list_end));
    return std::pair{std::move(rest), std::move(*rows)};
}

} // namespace

QByteArray encode_container(ContainerKind kind, const Json& body) {
    // qCompress puts the inflated size in front of an ordinary zlib stream.
    const QByteArray stream = qCompress(json_bytes(body)).mid(FIELD_BYTES);
    return magic_of(kind) + little_endian(CONTAINER_VERSION) +
           little_endian(static_cast<quint32>(stream.size())) + stream;
}

Result<Json> decode_container(ContainerKind kind, const QByteArray& bytes,
                              qsizetype max_body_bytes) {
    const Result<QByteArray> text = body_text(kind, bytes, max_body_bytes);
    if (!text)
        return fail(text.error());
    return object_of(*text);
}

Result<ContainerBars> decode_bars_container(ContainerKind kind, const QByteArray& bytes,
                                            const QString& source, qsizetype max_body_bytes) {
    const Result<QByteArray> text = body_text(kind, bytes, max_body_bytes);
    if (!text)
        return fail(text.error());
    if (auto split = split_off_rows(*text, source)) {
        Result<Json> fields = object_of(split->first);
        if (!fields)
            return fail(fields.error());
        // Under this key is only the empty list that `split_off_rows` put there; the bars
        // themselves are in `split->second`.
        fields->erase("bars");
        return ContainerBars{std::move(*fields), std::move(split->second)};
    }
    // Reached when the rows could not be split off. Malformed text fails here, while valid JSON of
    // an unusual shape is still read.
    Result<Json> body = object_of(*text);
    if (!body)
        return fail(body.error());
    // The rows must be read before the key that holds them is erased.
    BarRows rows = read_bar_rows(field(*body, "bars"), source);
    body->erase("bars");
    return ContainerBars{std::move(*body), std::move(rows)};
}

} // namespace morvane
