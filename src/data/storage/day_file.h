// One day of one pair on disk: where its file lies, and writing and reading it.
#pragma once

#include "base/core/result.h"
#include "data/market/candle_payload.h"
#include "data/market/pair_key.h"

namespace morvane::day_file {

// Raise it when the content or the rules for a complete day change: stored days are then fetched
// again.
inline constexpr int RULES_VERSION = 1;
inline constexpr char EXTENSION[] = ".mvnd";

struct Written {
    std::int64_t size_bytes = 0;
    QString sha256;
};

// Always below `root`, and different for different pairs, whatever the symbol holds.
QString path_of(const QString& root, const PairKey& pair, EpochSeconds day_start);

// The content of the day's file, made apart from the writing so that it can be made before the
// database is locked.
QByteArray encode(const PairKey& pair, EpochSeconds day_start, const Bars& bars);
// The SHA-256 of the content, as recorded for the file.
QString sha256_of(const QByteArray& content);
Result<Written> write(const QString& root, const PairKey& pair, EpochSeconds day_start,
                      const QByteArray& content);

// The error's code is the reason: "missing_file", "read_error", "hash_mismatch", "decode_error" or
// "payload_rules_mismatch".
Result<Bars> read(const QString& root, const PairKey& pair, EpochSeconds day_start,
                  const QString& sha256);
// The bars of a complete day as `read` gives them back once they are written.
Bars as_read(const Bars& bars);

} // namespace morvane::day_file
