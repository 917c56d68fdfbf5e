/*
 * Turns one day of bars into a container, keeps it in a file whose path follows from the pair and
 * the day, and gives the bars back only while the file still has the hash recorded for it. A
 * caller encodes first, hands the bytes to write and keeps the returned hash, because read accepts
 * the file only with it. Both read and as_read end in label_read, so bars in hand and bars loaded
 * later take the same form. Nothing is remembered between calls.
 */
#include "data/storage/day_file.h"

#include "base/core/files.h"
#include "base/core/text.h"
#include "data/market/bar_json.h"
#include "data/market/history_container.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QUrl>

namespace morvane::day_file {
namespace {

// Several times what a day of one-minute bars needs, on disk or inflated.
constexpr qsizetype MAX_BYTES = 1024 * 1024;
const QString BAR_SOURCE = "history-file-cache";

// Dots are escaped as well, or ".." would name the folder above.
QString escaped(const QString& name) {
    // A slash is escaped too, so a symbol such as EUR/USD stays one folder, EUR%2FUSD, and ".."
    // becomes %2E%2E.
    return QString::fromLatin1(QUrl::toPercentEncoding(name, {}, "."));
}

void label_read(Bars& bars) {
    for (CandlePayload& bar : bars)
        bar.confirmed = true;
    bars = sorted_unique_bars(std::move(bars));
}

} // namespace

QString sha256_of(const QByteArray& content) {
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

QString path_of(const QString& root, const PairKey& pair, EpochSeconds day_start) {
    return format_text("{}/{}/{}/{}{}", root, escaped(pair.symbol), escaped(pair.timeframe),
                       day_start, EXTENSION);
}

QByteArray encode(const PairKey& pair, EpochSeconds day_start, const Bars& bars) {
    const Json body = {{"rules_version", RULES_VERSION},
                       {"symbol", pair.symbol},
                       {"timeframe", pair.timeframe},
                       {"day_start", day_start},
                       {"bars", bars_to_rows(bars)}};
    return encode_container(ContainerKind::day, body);
}

Result<Written> write(const QString& root, const PairKey& pair, EpochSeconds day_start,
                      const QByteArray& content) {
    // Not waiting for the disk: one answer can bring hundreds of days, and a file that a power cut
    // tears fails its hash and is fetched again.
    if (const Result<> replaced = write_file_unsynced(path_of(root, pair, day_start), content);
        !replaced)
        return fail(replaced.error());
    return Written{.size_bytes = content.size(), .sha256 = sha256_of(content)};
}

Result<Bars> read(const QString& root, const PairKey& pair, EpochSeconds day_start,
                  const QString& sha256) {
    const QString path = path_of(root, pair, day_start);
    const Result<QByteArray> bytes = read_file(path, MAX_BYTES);
    // Whether the file exists is asked only once reading has failed, to tell the two reasons
    // apart.
    if (!bytes)
        return fail(bytes.error().message, QFileInfo::exists(path) ? "read_error" : "missing_file");
    // Comes before decoding, so a torn or altered file is reported as a mismatch and never reaches
    // the decoder.
    if (sha256_of(*bytes) != sha256)
        return fail(path + " has changed since it was written", "hash_mismatch");

    Result<ContainerBars> body =
        decode_bars_container(ContainerKind::day, *bytes, BAR_SOURCE, MAX_BYTES);
    if (!body)
        return fail(body.error().message, "decode_error");
    if (as_integer(field(body->fields, "rules_version")) != RULES_VERSION)
        return fail(path + " was written under other rules", "payload_rules_mismatch");

    // One malformed bar refuses the whole day, and so does a day without bars.
    if (body->bars.bars.empty() || !body->bars.all_well_formed())
        return fail(path + " holds malformed bars", "decode_error");
    Bars bars = std::move(body->bars.bars);
    label_read(bars);
    return bars;
}

// Takes the bars through their row form and back, as a file would, so that whatever this form
// changes shows here as well.
Bars as_read(const Bars& bars) {
    Bars read = read_bar_rows(bars_to_rows(bars), BAR_SOURCE).bars;
    label_read(read);
    return read;
}

} // namespace morvane::day_file
