#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include "Vellumark/pages/PagesRecords.h"
#include "platform/core/Error.h"
#include "platform/core/Json.h"
#include "platform/core/Unicode.h"

namespace vm {

// One inline edit the model proposed: a piece of the selected text and its replacement (the
// empty string deletes the piece). The id is the edit's identity in this process only.
struct AIEditSuggestion {
    QUuid id = QUuid::createUuid();
    QString original;
    QString replacement;

    // Texts compare canonically (NFC), as strings do everywhere in the program.
    bool operator==(const AIEditSuggestion& other) const {
        return id == other.id && unicode::canonicallyEqual(original, other.original) &&
               unicode::canonicallyEqual(replacement, other.replacement);
    }

    // {"original", "replacement"}; the id is never written.
    QJsonObject toJson() const;
    // Both keys required; every decoded edit gets a new id.
    static json::JsonResult<AIEditSuggestion> fromJson(const QJsonObject& object,
                                                       const QString& path = QStringLiteral("root"));
};
size_t qHash(const AIEditSuggestion& suggestion, size_t seed = 0);

// One whole-text revision placed in Pages: the selected text and the model's revision of it.
struct AIPurpleRevision {
    QString original;
    QString revised;

    bool operator==(const AIPurpleRevision& other) const {
        return unicode::canonicallyEqual(original, other.original) && unicode::canonicallyEqual(revised, other.revised);
    }

    QJsonObject toJson() const;
    static json::JsonResult<AIPurpleRevision> fromJson(const QJsonObject& object,
                                                       const QString& path = QStringLiteral("root"));
};
size_t qHash(const AIPurpleRevision& revision, size_t seed = 0);

// Reads the model's inline replies and places edits in a text. Searches compare under
// canonical equivalence and never match inside a precomposed syllable; ranges are UTF-16.
namespace AISuggestionSupport {

struct Match {
    TextRange range;
    AIEditSuggestion suggestion;
};

inline constexpr qsizetype kMaxSuggestions = 200;
inline constexpr qsizetype kMaxTextBytes = 200'000;

// The reply (a JSON array of edits or {"suggestions": [...]}, optionally in a code fence),
// validated against the selected text and ordered by position.
Result<QList<AIEditSuggestion>> parse(const QString& reply, const QString& original);
QString stripCodeFence(const QString& text);
// The edits ordered by position, or the first failure.
Result<QList<AIEditSuggestion>> validate(const QList<AIEditSuggestion>& suggestions, const QString& original);
// Where each edit sits, skipping edits that are absent or collide with one already placed.
QList<Match> resolvedMatches(const QString& original, const QList<AIEditSuggestion>& suggestions);
// The text with " (→ replacement)" after each placed edit.
QString annotatedText(const QString& original, const QList<AIEditSuggestion>& suggestions);

}  // namespace AISuggestionSupport

// A list of edits or revisions as a compact JSON array of their coded forms, as replies carry
// them and the histories store them. Decoding succeeds only when every element is valid.
template <class Record>
QByteArray encodeRecords(const QList<Record>& records);
template <class Record>
std::optional<QList<Record>> decodeRecords(const QByteArray& bytes);
template <class Record>
std::optional<QList<Record>> decodeRecords(const QJsonArray& array);

}  // namespace vm
