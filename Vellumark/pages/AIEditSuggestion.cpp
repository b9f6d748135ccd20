/*
 * Turns a model's reply into edits that can be placed in the selected text, and codes edits and
 * revisions as JSON. A reply passes through parse, which strips a code fence, decodes the records
 * and hands them to validate; there one bad edit refuses the whole reply. Placing edits for
 * display is more lenient: resolvedMatches drops what does not fit, and annotatedText writes the
 * rest into a copy of the text. Both paths search one normalized form of the text that is built
 * once per call.
 */
#include "Vellumark/pages/AIEditSuggestion.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>

namespace vm {

QJsonObject AIEditSuggestion::toJson() const {
    return QJsonObject{{QStringLiteral("original"), original}, {QStringLiteral("replacement"), replacement}};
}

json::JsonResult<AIEditSuggestion> AIEditSuggestion::fromJson(const QJsonObject& object,
                                                              const QString& path) {
    json::ObjectReader reader(object, path);
    auto original = reader.requiredString(QStringLiteral("original"));
    if (!original)
        return std::unexpected(original.error());
    auto replacement = reader.requiredString(QStringLiteral("replacement"));
    if (!replacement)
        return std::unexpected(replacement.error());
    AIEditSuggestion suggestion;
    suggestion.original = *original;
    suggestion.replacement = *replacement;
    return suggestion;
}

// Hashes the texts canonically because operator== compares them that way: equal edits must give
// equal hashes even when one text is precomposed and the other is not.
size_t qHash(const AIEditSuggestion& suggestion, size_t seed) {
    return qHashMulti(seed, suggestion.id, unicode::canonicalHash(suggestion.original),
                      unicode::canonicalHash(suggestion.replacement));
}

QJsonObject AIPurpleRevision::toJson() const {
    return QJsonObject{{QStringLiteral("original"), original}, {QStringLiteral("revised"), revised}};
}

json::JsonResult<AIPurpleRevision> AIPurpleRevision::fromJson(const QJsonObject& object,
                                                              const QString& path) {
    json::ObjectReader reader(object, path);
    auto original = reader.requiredString(QStringLiteral("original"));
    if (!original)
        return std::unexpected(original.error());
    auto revised = reader.requiredString(QStringLiteral("revised"));
    if (!revised)
        return std::unexpected(revised.error());
    return AIPurpleRevision{*original, *revised};
}

// Matches operator== in the same way; with no id, two revisions with equivalent texts hash alike.
size_t qHash(const AIPurpleRevision& revision, size_t seed) {
    return qHashMulti(seed, unicode::canonicalHash(revision.original), unicode::canonicalHash(revision.revised));
}

template <class Record>
QByteArray encodeRecords(const QList<Record>& records) {
    QJsonArray array;
    for (const auto& record : records) array.append(record.toJson());
    return json::compactSorted(array);
}

// All or nothing: the first element that is not an object or lacks a required text discards the
// records decoded so far. An empty array gives an empty list, which is distinct from nullopt.
template <class Record>
std::optional<QList<Record>> decodeRecords(const QJsonArray& array) {
    QList<Record> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString path = json::indexPath(QStringLiteral("root"), i);
        auto object = json::toObject(array.at(i), path);
        if (!object)
            return std::nullopt;
        auto record = Record::fromJson(*object, path);
        if (!record)
            return std::nullopt;
        out.append(std::move(*record));
    }
    return out;
}

template <class Record>
std::optional<QList<Record>> decodeRecords(const QByteArray& bytes) {
    auto array = json::parseArray(bytes);
    if (!array)
        return std::nullopt;
    return decodeRecords<Record>(*array);
}

// The template bodies are in this source file, so other files can link only against the
// instantiations listed here. A new record type needs its own three lines.
template QByteArray encodeRecords(const QList<AIEditSuggestion>&);
template QByteArray encodeRecords(const QList<AIPurpleRevision>&);
template std::optional<QList<AIEditSuggestion>> decodeRecords(const QByteArray&);
template std::optional<QList<AIPurpleRevision>> decodeRecords(const QByteArray&);
template std::optional<QList<AIEditSuggestion>> decodeRecords(const QJsonArray&);
template std::optional<QList<AIPurpleRevision>> decodeRecords(const QJsonArray&);

namespace AISuggestionSupport {

namespace {

Error failure(const char* message) {
    return Error(AppError(QString::fromUtf8(message)));
}

// clang-format off
const char* const kAmbiguousMessage = "같은 표현이 여러 곳에 있어 적용 위치를 확인할 수 없습니다. 주변 문장을 포함해 다시 요청해 주세요.";
// clang-format on

qsizetype utf8Size(const QString& text) {
    // Limits count UTF-8 bytes, not characters: a Hangul syllable takes three, so kMaxTextBytes
    // holds 66,666 of them.
    return text.toUtf8().size();
}

bool overlaps(const TextRange& a, const TextRange& b) {
    // Ranges are half-open, so edits that merely touch do not overlap: for 0–3 and 3–5 the test is
    // 3 < 3, while for 0–4 and 3–5 it is 3 < 4.
    return std::max(a.location, b.location) < std::min(a.end(), b.end());
}

void sortByLocation(QList<Match>& matches) {
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.range.location < b.range.location; });
}

// Tries a bare array first, then an object with a "suggestions" array. An array with an invalid
// element fails both, since it is not an object either.
std::optional<QList<AIEditSuggestion>> decodeReply(const QByteArray& bytes) {
    if (auto list = decodeRecords<AIEditSuggestion>(bytes))
        return list;
    auto object = json::parseObject(bytes);
    if (!object)
        return std::nullopt;
    auto suggestions = json::ObjectReader(*object).requiredArray(QStringLiteral("suggestions"));
    if (!suggestions)
        return std::nullopt;
    return decodeRecords<AIEditSuggestion>(*suggestions);
}

}  // namespace

Result<QList<AIEditSuggestion>> parse(const QString& reply, const QString& original) {
    const QString trimmed = reply.trimmed();
    if (trimmed.isEmpty())
        return std::unexpected(failure("AI가 빈 결과를 반환했습니다."));
    // The reply is trimmed first because stripCodeFence recognises a fence only at the very start
    // of the text.
    auto suggestions = decodeReply(stripCodeFence(trimmed).toUtf8());
    if (!suggestions)
        return std::unexpected(failure("수정 제안 형식을 확인하지 못했습니다. 다시 요청해 주세요."));
    return validate(*suggestions, original);
}

QString stripCodeFence(const QString& text) {
    if (!text.startsWith(QLatin1String("```")))
        return text;
    // CRLF comes first in the pattern so that it counts as one break instead of two.
    static const QRegularExpression lineBreak(
        QStringLiteral("\r\n|[\n\r\x0B\x0C\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList lines = text.split(lineBreak);
    // The whole opening line goes, with any language tag: "```json", "[]", "```" on three lines
    // leaves "[]". A missing closing fence is accepted.
    lines.removeFirst();
    if (!lines.isEmpty() && lines.last().trimmed() == QLatin1String("```"))
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

Result<QList<AIEditSuggestion>> validate(const QList<AIEditSuggestion>& suggestions,
                                         const QString& original) {
    // An empty list is well-formed JSON and passes decoding, so it is refused here with its own
    // message.
    if (suggestions.isEmpty())
        return std::unexpected(failure("AI가 수정할 부분을 찾지 못했습니다."));
    if (suggestions.size() > kMaxSuggestions || utf8Size(original) > kMaxTextBytes)
        return std::unexpected(failure("수정할 범위가 너무 큽니다. 내용을 나누어 요청해 주세요."));
    const unicode::MappedText mapped = unicode::nfcWithOffsets(original);
    QList<Match> accepted;
    for (const auto& suggestion : suggestions) {
        // The replacement may be empty, because that deletes the piece; a blank original or a
        // replacement equal to it is refused.
        if (suggestion.original.trimmed().isEmpty() ||
            unicode::canonicallyEqual(suggestion.original, suggestion.replacement) ||
            utf8Size(suggestion.replacement) > kMaxTextBytes)
            return std::unexpected(failure("비어 있거나 유효하지 않은 수정 제안이 있습니다."));
        const TextRange found = unicode::canonicalFind(mapped, original.size(), suggestion.original);
        if (found.location < 0)
            return std::unexpected(failure("수정 제안의 원문이 선택한 내용과 일치하지 않습니다."));
        // The second search starts one unit after the first match, not after its end, so
        // overlapping repeats count as ambiguous too: "aa" in "aaa" is found at 0 and again at 1.
        if (found.location + 1 < original.size() &&
            unicode::canonicalFind(mapped, original.size(), suggestion.original, found.location + 1)
                    .location >= 0)
            return std::unexpected(failure(kAmbiguousMessage));
        for (const auto& earlier : accepted) {
            if (overlaps(earlier.range, found))
                return std::unexpected(failure("서로 겹치는 수정 제안이 있어 적용을 중단했습니다."));
        }
        accepted.append(Match{found, suggestion});
    }
    sortByLocation(accepted);
    QList<AIEditSuggestion> ordered;
    ordered.reserve(accepted.size());
    // Only the order survives; the ranges are dropped, and resolvedMatches searches for them
    // again.
    for (const auto& match : accepted) ordered.append(match.suggestion);
    return ordered;
}

// Searches onward from the last placed edit, so repeated originals take successive places: two
// edits of "a" in "a b a" land at 0 and 4.
QList<Match> resolvedMatches(const QString& original, const QList<AIEditSuggestion>& suggestions) {
    const unicode::MappedText mapped = unicode::nfcWithOffsets(original);
    QList<Match> placed;
    qsizetype cursor = 0;
    for (const auto& suggestion : suggestions) {
        TextRange found{-1, 0};
        if (cursor < original.size())
            found = unicode::canonicalFind(mapped, original.size(), suggestion.original, cursor);
        // Edits may arrive out of order, so a miss is retried from the start. For "a b" with "b"
        // first, the cursor stands at 3, the end of the text, and "a" is then found at 0.
        if (found.location < 0)
            found = unicode::canonicalFind(mapped, original.size(), suggestion.original);
        if (found.location < 0)
            continue;
        const bool collides = std::any_of(placed.begin(), placed.end(),
                                          [&](const Match& match) { return overlaps(match.range, found); });
        // A colliding edit is dropped without trying a later occurrence, and the cursor stays
        // where it was.
        if (collides)
            continue;
        placed.append(Match{found, suggestion});
        cursor = found.end();
    }
    sortByLocation(placed);
    return placed;
}

QString annotatedText(const QString& original, const QList<AIEditSuggestion>& suggestions) {
    QString text = original;
    const QList<Match> matches = resolvedMatches(original, suggestions);
    // Works from the last match to the first, because each insertion shifts what follows it. In "a
    // b" with a→x and b→y, the insertion at 3 comes before the one at 1, giving "a (→ x) b (→ y)".
    for (auto it = matches.crbegin(); it != matches.crend(); ++it)
        text.insert(it->range.end(),
                    QStringLiteral(" (\u2192 ") + it->suggestion.replacement + QLatin1Char(')'));
    return text;
}

}  // namespace AISuggestionSupport

}  // namespace vm
