#pragma once

#include <QList>
#include <QString>

#include "Vellumark/pages/AIEditSuggestion.h"

namespace vm {

class PreferenceStore;

// A bounded history of AI results placed in Pages, newest first: in memory for the life of
// the process, and, while "Vellumark.keepAIHistory" is true, stored in the preference store
// as the bytes of a JSON array. Duplicates are dropped (the first kept), then the list is
// cut to its count and to 1,000,000 bytes of JSON. An unreadable or oversized stored value is
// removed and read as empty; nothing here fails.
template <class Record>
class AIHistory {
public:
    static inline const QString kKeepHistoryKey = QStringLiteral("Vellumark.keepAIHistory");
    static constexpr qsizetype kMaxBytes = 1'000'000;

    // The session's list; cleared by whoever clears the AI history.
    QList<Record> sessionHistory;

    // The current history, merged with the stored one while history is kept (and the stored
    // value removed while it is not).
    QList<Record> history();
    void persistSessionHistory();

protected:
    AIHistory(PreferenceStore& defaults, QString key, qsizetype maxCount);
    void rememberRecords(const QList<Record>& records);

private:
    bool keepsHistory() const;
    QList<Record> bounded(const QList<Record>& records) const;
    QList<Record> storedHistory();
    void persist(const QList<Record>& records);

    PreferenceStore& m_defaults;
    QString m_key;
    qsizetype m_maxCount;
};

namespace AISuggestionSupport {

// The edits placed in Pages: at most 500, stored under "Vellumark.aiSuggestionHistory.v1".
class History final : public AIHistory<AIEditSuggestion> {
public:
    static inline const QString kKey = QStringLiteral("Vellumark.aiSuggestionHistory.v1");
    static constexpr qsizetype kMaxCount = 500;

    explicit History(PreferenceStore& defaults) : AIHistory(defaults, kKey, kMaxCount) {}
    // Puts the edits at the front.
    void remember(const QList<AIEditSuggestion>& suggestions) { rememberRecords(suggestions); }
};

}  // namespace AISuggestionSupport

namespace AIPurpleRevisionSupport {

// The whole-text revisions placed in Pages: at most 200, stored under
// "Vellumark.aiPurpleRevisionHistory.v1".
class History final : public AIHistory<AIPurpleRevision> {
public:
    static inline const QString kKey = QStringLiteral("Vellumark.aiPurpleRevisionHistory.v1");
    static constexpr qsizetype kMaxCount = 200;

    explicit History(PreferenceStore& defaults) : AIHistory(defaults, kKey, kMaxCount) {}
    void remember(const QString& original, const QString& revised) {
        rememberRecords({AIPurpleRevision{original, revised}});
    }
};

}  // namespace AIPurpleRevisionSupport

}  // namespace vm
