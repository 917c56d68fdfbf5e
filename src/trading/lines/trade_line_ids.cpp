/*
 * Builds the identity of a position's lines and reads it back from a drawn shape.
 * make_position_uid joins account and ticket, position_uid_ticket undoes that for a given account,
 * and uid_slug turns the uid into text fit for a shape id. shape_ref recovers the same identity
 * from a line's style, rebuilding the uid when the style holds none. The level helpers decide when
 * two optional prices count as different. No function here keeps state.
 */
#include "trading/lines/trade_line_ids.h"

#include "chart/drawings/model/shape_tags.h"
#include "chart/drawings/model/style_keys.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>

namespace morvane {

namespace keys = drawings::keys;

namespace {

constexpr int MAX_SLUG = 96;
constexpr int DIGEST_DIGITS = 12;

// Trailing dashes go in every case, leading ones only when asked; a text of dashes alone comes
// back empty.
QString trim_dashes(QString text, bool leading) {
    int end = int(text.size());
    while (end > 0 && text[end - 1] == '-')
        --end;
    int start = 0;
    while (leading && start < end && text[start] == '-')
        ++start;
    return text.mid(start, end - start);
}

} // namespace

QString make_position_uid(const QString& account_key, Ticket ticket) {
    const QString account = account_key.trimmed();
    const QString number = QString::number(ticket);
    return account.isEmpty() ? "ticket:" + number : account + ":" + number;
}

QString normalized_symbol(const QString& text) {
    // A character beyond ASCII takes the slower path even when it is already upper case, so this
    // test need not know other scripts.
    const bool plain = std::ranges::none_of(
        text, [](QChar c) { return c.isSpace() || c.isLower() || c.unicode() > 0x7f; });
    return plain ? text : text.trimmed().toUpper();
}

Ticket position_uid_ticket(QStringView uid, const QString& account_key) {
    const QStringView account = QStringView(account_key).trimmed();
    const QStringView prefix = account.isEmpty() ? QStringView(u"ticket") : account;
    // The size test comes first: it keeps the index of the colon in range and leaves at least one
    // character for the number, so front() below is valid. An account key may hold colons itself,
    // as it is matched whole.
    if (uid.size() <= prefix.size() + 1 || !uid.startsWith(prefix) || uid[prefix.size()] != u':')
        return 0;
    const QStringView number = uid.sliced(prefix.size() + 1);
    // Only the digits that make_position_uid writes.
    if (number.front() == u'0' || number.size() > 18)
        return 0;
    // Eighteen digits stay below 10^18, which a signed 64-bit integer holds, so the sum cannot
    // overflow. With an empty account "ticket:42" gives 42, while "ticket:042" and "ticket:4x"
    // give 0.
    Ticket ticket = 0;
    for (const QChar c : number) {
        if (c < u'0' || c > u'9')
            return 0;
        ticket = ticket * 10 + (c.unicode() - u'0');
    }
    return ticket;
}

QString uid_slug(const QString& text) {
    QString slug(text.size(), Qt::Uninitialized);
    QChar* out = slug.data();
    // Code points, so that a letter outside the basic plane stays one letter.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The bound on i + 1 lets a high surrogate at the very end fall through to the single-unit
        // case, where it becomes a dash.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t point = QChar::surrogateToUcs4(c, text[i + 1]);
            if (QChar::isLetterOrNumber(point)) {
                *out++ = c;
                *out++ = text[i + 1];
            } else {
                *out++ = u'-';
            }
            ++i;
            continue;
        }
        *out++ = c.isLetterOrNumber() ? c : QChar(u'-');
    }
    // A pair replaced by one dash writes fewer units than it reads, so the buffer can end up
    // longer than what was filled.
    slug.truncate(out - slug.data());
    slug = trim_dashes(slug, true);
    if (slug.isEmpty())
        return "trade";
    // This counts UTF-16 units, which are never fewer than the code points, so a text that passes
    // here needs no conversion.
    if (slug.size() <= MAX_SLUG)
        return slug;
    // Lengths count characters, and a cut never parts the two halves of one.
    const QList<uint> points = slug.toUcs4();
    if (points.size() <= MAX_SLUG)
        return slug;
    // Here 96 - 12 - 1 leaves 83 characters, then a dash and 12 digits, for 96 at most.
    const int keep = std::max(16, MAX_SLUG - DIGEST_DIGITS - 1);
    // The digest is taken from the original text, not the slug, so long texts that differ only
    // past the cut or in replaced characters still part.
    const QByteArray digest =
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
    return trim_dashes(
               QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), keep),
               false) +
           "-" + QString::fromLatin1(digest.left(DIGEST_DIGITS));
}

TradeShapeRef shape_ref(const drawings::DrawingShape& shape, const QString& fallback_account) {
    if (shape.kind != drawings::ShapeKind::HLine ||
        shape.style.get(keys::TAG) != drawings::TAG_POSITION_LINE)
        return {};
    const Ticket ticket = shape.style.get(keys::TICKET);
    if (ticket <= 0)
        return {};
    TradeShapeRef ref;
    ref.ticket = ticket;
    const QString own = shape.style.get(keys::ACCOUNT_KEY);
    // The shape's own account wins; the fallback serves lines that were stored without one.
    ref.account_key = (own.isEmpty() ? fallback_account : own).trimmed();
    const QString uid = shape.style.get(keys::UID);
    ref.uid = uid.isEmpty() ? make_position_uid(ref.account_key, ticket) : uid;
    ref.role = shape.style.get(keys::ROLE).trimmed().toLower();
    return ref;
}

std::optional<double> normalize_level(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value <= 0.0)
        return std::nullopt;
    return value;
}

// Zero, negative and non-finite prices are first made absent, so a stop of 0 equals no stop.
bool levels_changed(std::optional<double> a, std::optional<double> b) {
    a = normalize_level(a);
    b = normalize_level(b);
    if (!a || !b)
        return a.has_value() != b.has_value();
    return std::abs(*a - *b) > 1e-12;
}

// Unlike levels, zero and negative numbers stay values here, so a missing value differs from 0.
// The tolerance grows with the larger magnitude but not below 1.0: near 2000 it is 2e-5, so 2000
// and 2000.00001 count as equal, while 1.1 and 1.10001 do not.
bool trade_sync_value_changed(std::optional<double> a, std::optional<double> b, double relative,
                              double absolute) {
    const auto clean = [absolute](std::optional<double> v) -> std::optional<double> {
        if (!v || !std::isfinite(*v))
            return std::nullopt;
        return std::abs(*v) <= absolute ? 0.0 : *v;
    };
    a = clean(a);
    b = clean(b);
    if (!a || !b)
        return a.has_value() != b.has_value();
    const double scale = std::max({std::abs(*a), std::abs(*b), 1.0});
    return std::abs(*a - *b) > std::max(absolute, scale * relative);
}

} // namespace morvane
