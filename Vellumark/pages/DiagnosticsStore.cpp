/*
 * Outcomes go into a fixed ring of slots, where a full ring loses its oldest entry to the next
 * one. Writing moves an insertion index and a count that stops at the capacity; reading uses the
 * two to return the entries from oldest to newest, and the text export is built on that reading.
 * Enumerators are written to text and JSON through name tables indexed by their integer value, and
 * the same tables are searched to read them back.
 */
#include "Vellumark/pages/DiagnosticsStore.h"

#include <QTimeZone>

#include "platform/core/MainQueue.h"

namespace vm {

namespace {
// A name's position is the integer value of its enumerator, so the order here has to follow the
// enum. A new category also needs the loop bound in categoryFromRawValue raised.
const QString kCategoryNames[] = {QStringLiteral("storage"), QStringLiteral("pages"), QStringLiteral("ai")};
const QString kCodeNames[] = {
    QStringLiteral("failure"),
    QStringLiteral("success"),
    QStringLiteral("cancelled"),
    QStringLiteral("pagesAXPreactivationFocusedWindow"),
    QStringLiteral("pagesAXPreactivationMainWindow"),
    QStringLiteral("pagesAXActivationNotAllowed"),
    QStringLiteral("pagesAXActivationRequest"),
    QStringLiteral("pagesAXActivationWindowChanged"),
    QStringLiteral("pagesAXFrontmost"),
    QStringLiteral("pagesAXFocusedWindow"),
    QStringLiteral("pagesAXFocusedElement"),
    QStringLiteral("pagesAXFocusedElementRole"),
    QStringLiteral("pagesAXFocusedElementWindow"),
    QStringLiteral("pagesAXMatchingWindow"),
    QStringLiteral("pagesAXWindowTitle"),
    QStringLiteral("pagesAXDocumentValue"),
    QStringLiteral("pagesAXSelectedRange"),
    QStringLiteral("pagesAXSelectedText"),
};
// 2001-01-01T00:00:00Z in Unix milliseconds.
constexpr qint64 kReferenceDateMs = 978307200000LL;
}  // namespace

DiagnosticsStore::DiagnosticsStore(const Clock& clock) : m_clock(clock) {}

void DiagnosticsStore::record(Category category, Code code) {
    m_buffer[m_nextInsertionIndex] = Record{m_clock.now(), category, code};
    m_nextInsertionIndex = (m_nextInsertionIndex + 1) % kCapacity;
    m_recordCount = std::min(m_recordCount + 1, kCapacity);
}

void DiagnosticsStore::clear() {
    m_buffer.fill(std::nullopt);
    m_nextInsertionIndex = 0;
    m_recordCount = 0;
}

QList<DiagnosticsStore::Record> DiagnosticsStore::records() const {
    QList<Record> out;
    if (m_recordCount == 0)
        return out;
    // In a full ring the next slot to be overwritten holds the oldest record. After 103 records
    // the index is 3, so reading runs over slots 3 to 99 and then 0 to 2; before the ring is full
    // it starts at slot 0.
    const int first = m_recordCount == kCapacity ? m_nextInsertionIndex : 0;
    out.reserve(m_recordCount);
    for (int i = 0; i < m_recordCount; ++i) {
        if (const auto& slot = m_buffer[(first + i) % kCapacity])
            out.append(*slot);
    }
    return out;
}

QString DiagnosticsStore::formatTimestamp(const QDateTime& time) {
    // The Z is a quoted literal and converts nothing, so the time has to be in UTC before it is
    // formatted.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString DiagnosticsStore::exportText() const {
    QStringList lines{kExportHeader};
    for (const Record& r : records()) {
        lines.append(formatTimestamp(r.timestamp) + QLatin1Char('\t') + rawValue(r.category) +
                     QLatin1Char('\t') + rawValue(r.code));
    }
    return lines.join(QLatin1Char('\n'));
}

QString DiagnosticsStore::rawValue(Category category) {
    return kCategoryNames[static_cast<int>(category)];
}
QString DiagnosticsStore::rawValue(Code code) {
    return kCodeNames[static_cast<int>(code)];
}

std::optional<DiagnosticsStore::Category> DiagnosticsStore::categoryFromRawValue(const QString& raw) {
    for (int i = 0; i < 3; ++i) {
        if (kCategoryNames[i] == raw)
            return static_cast<Category>(i);
    }
    return std::nullopt;
}

std::optional<DiagnosticsStore::Code> DiagnosticsStore::codeFromRawValue(const QString& raw) {
    for (int i = 0; i < static_cast<int>(std::size(kCodeNames)); ++i) {
        if (kCodeNames[i] == raw)
            return static_cast<Code>(i);
    }
    return std::nullopt;
}

QJsonObject DiagnosticsStore::Record::toJson() const {
    QJsonObject o;
    // Milliseconds are kept as the fraction: Unix time 978307201500 becomes 1.5.
    o[QStringLiteral("timestamp")] =
        static_cast<double>(timestamp.toMSecsSinceEpoch() - kReferenceDateMs) / 1000.0;
    o[QStringLiteral("category")] = rawValue(category);
    o[QStringLiteral("code")] = rawValue(code);
    return o;
}

json::JsonResult<DiagnosticsStore::Record> DiagnosticsStore::Record::fromJson(const QJsonObject& object) {
    json::ObjectReader r(object);
    auto seconds = r.requiredDouble(QStringLiteral("timestamp"));
    if (!seconds)
        return std::unexpected(seconds.error());
    auto category =
        r.requiredEnum<Category>(QStringLiteral("category"), &DiagnosticsStore::categoryFromRawValue);
    if (!category)
        return std::unexpected(category.error());
    auto code = r.requiredEnum<Code>(QStringLiteral("code"), &DiagnosticsStore::codeFromRawValue);
    if (!code)
        return std::unexpected(code.error());
    // Rounds instead of truncating, since a decimal fraction held in binary can land just under
    // the whole millisecond and would lose one.
    const qint64 ms = kReferenceDateMs + qRound64(*seconds * 1000.0);
    return Record{QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), *category, *code};
}

}  // namespace vm
