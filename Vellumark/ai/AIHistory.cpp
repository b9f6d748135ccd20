#include "Vellumark/ai/AIHistory.h"

#include <QSet>

#include "platform/core/Json.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

namespace {

// What makes two records the same entry, in NFC so that texts that differ only in their
// normalisation are one entry; an edit's id does not count.
QString identity(const AIEditSuggestion& s) {
    return unicode::nfc(s.original + QChar(0x1F) + s.replacement);
}
QString identity(const AIPurpleRevision& r) {
    return unicode::nfc(r.original + QChar(0x1F) + r.revised);
}

// At most what a record's compact JSON can take: keys and punctuation, and no more than six
// bytes ("\uXXXX") for each UTF-16 code unit of its texts.
qsizetype jsonSizeBound(const AIEditSuggestion& s) {
    return 64 + 6 * (s.original.size() + s.replacement.size());
}
qsizetype jsonSizeBound(const AIPurpleRevision& r) {
    return 64 + 6 * (r.original.size() + r.revised.size());
}

}  // namespace

template <class Record>
AIHistory<Record>::AIHistory(PreferenceStore& defaults, QString key, qsizetype maxCount)
    : m_defaults(defaults), m_key(std::move(key)), m_maxCount(maxCount) {}

template <class Record>
bool AIHistory<Record>::keepsHistory() const {
    return m_defaults.boolValue(kKeepHistoryKey, false);
}

template <class Record>
QList<Record> AIHistory<Record>::bounded(const QList<Record>& records) const {
    QList<Record> out;
    QSet<QString> seen;
    for (const auto& record : records) {
        if (out.size() == m_maxCount)
            break;
        const QString key = identity(record);
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append(record);
        }
    }
    qsizetype bound = 2 + out.size();
    for (const auto& record : out) bound += jsonSizeBound(record);
    if (bound <= kMaxBytes)
        return out;
    // The array's compact JSON is "[" + the elements joined by "," + "]": drop from the end until
    // it fits, counting each element once rather than encoding the list again for every drop.
    QList<qsizetype> sizes;
    qsizetype total = 2;
    for (const auto& record : out) {
        sizes.append(json::compactSorted(record.toJson()).size());
        total += sizes.last();
    }
    total += std::max<qsizetype>(out.size() - 1, 0);
    while (!out.isEmpty() && total > kMaxBytes) {
        total -= sizes.takeLast() + (out.size() > 1 ? 1 : 0);
        out.removeLast();
    }
    return out;
}

template <class Record>
QList<Record> AIHistory<Record>::storedHistory() {
    const auto bytes = m_defaults.dataValue(m_key);
    if (!bytes)
        return {};
    std::optional<QList<Record>> decoded;
    if (bytes->size() <= kMaxBytes)
        decoded = decodeRecords<Record>(*bytes);
    if (!decoded) {
        m_defaults.remove(m_key);
        return {};
    }
    return *decoded;
}

template <class Record>
void AIHistory<Record>::persist(const QList<Record>& records) {
    const QByteArray bytes = records.isEmpty() ? QByteArray() : encodeRecords(records);
    if (bytes.isEmpty() || bytes.size() > kMaxBytes) {
        m_defaults.remove(m_key);
        return;
    }
    m_defaults.setData(m_key, bytes);
}

template <class Record>
QList<Record> AIHistory<Record>::history() {
    if (!keepsHistory()) {
        m_defaults.remove(m_key);
        return sessionHistory;
    }
    sessionHistory = bounded(sessionHistory + storedHistory());
    persist(sessionHistory);
    return sessionHistory;
}

template <class Record>
void AIHistory<Record>::rememberRecords(const QList<Record>& records) {
    sessionHistory = bounded(records + history());
    if (keepsHistory())
        persist(sessionHistory);
}

template <class Record>
void AIHistory<Record>::persistSessionHistory() {
    if (!keepsHistory())
        return;
    sessionHistory = bounded(sessionHistory);
    persist(sessionHistory);
}

template class AIHistory<AIEditSuggestion>;
template class AIHistory<AIPurpleRevision>;

}  // namespace vm
