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

QByteArray magic_of(ContainerKind kind) {
    return kind == ContainerKind::day ? "MVNDAY01" : "MVNBOOT01";
}

QByteArray little_endian(quint32 value) {
    QByteArray bytes(FIELD_BYTES, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

Result<QByteArray> inflate_bounded(QByteArrayView stream, qsizetype max_bytes) {
    z_stream inflater{};
    if (inflateInit(&inflater) != Z_OK)
        return fail("history container: cannot start inflating");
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
        if (text.size() + produced > max_bytes)
            return fail("history container: body too large");
        text.append(chunk.data(), produced);
    }
    return text;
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
    const QByteArray magic = magic_of(kind);
    const qsizetype header_bytes = magic.size() + 2 * FIELD_BYTES;
    if (bytes.size() < header_bytes || !bytes.startsWith(magic))
        return fail("history container: bad header");

    const char* fields = bytes.constData() + magic.size();
    if (qFromLittleEndian<quint32>(fields) != CONTAINER_VERSION)
        return fail("history container: unsupported version");
    const QByteArrayView stream = QByteArrayView(bytes).sliced(header_bytes);
    if (qFromLittleEndian<quint32>(fields + FIELD_BYTES) != stream.size())
        return fail("history container: wrong length");

    const Result<QByteArray> text = inflate_bounded(stream, max_body_bytes);
    if (!text)
        return fail(text.error());
    auto body = parse_json(*text);
    if (!body || !body->is_object())
        return fail("history container: body is not a JSON object");
    return std::move(*body);
}

} // namespace morvane
