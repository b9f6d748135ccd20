/*
 * Parses Bible references and finds and rewrites them in free text. What follows the book name is
 * matched against verse patterns and then chapter patterns, which yield numbers but do not prove
 * that the passage exists. canonicalBibleReference adds that proof from the revised Korean Bible
 * and writes the full form. normalizeBibleReferences finds the notations with findReferences,
 * passes each through that method and leaves those that fail as written.
 */
#include <QRegularExpression>
#include <algorithm>

#include "Vellumark/sermon/BibleTextLayout.h"
#include "Vellumark/sermon/SermonDataService.h"

namespace vm {

namespace {

const QString kTooLong = QStringLiteral("성경 장·절 입력이 너무 깁니다.");
const QString kVerseFormat =
    QStringLiteral("구절 형식을 확인해 주세요. 예: 창세기 11장 1-2절 또는 창 11:1-2");
const QString kSelectionFormat = QStringLiteral(
    "성경 형식을 확인해 주세요. 예: 창세기 1장, 창세기 1장~3장, 창세기 11장 1-2절 또는 창 11:1-2");
const QString kNoSuchVerse = QStringLiteral("존재하지 않는 장·절입니다.");

// The work of the number patterns is bounded by the length of what they read.
constexpr qsizetype kMaximumRestBytes = 256;

// The limit counts UTF-8 bytes, so a Hangul syllable takes three and a digit one. Exactly 256
// bytes still pass.
bool isTooLong(const QString& rest) {
    return rest.toUtf8().size() > kMaximumRestBytes;
}

// Yields nothing for empty text and for a number beyond 64 bits, such as 9223372036854775808.
// Callers choose the message.
std::optional<qint64> integer(const QString& digits) {
    if (digits.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Groups are chapter, first verse and optional last verse: 11장1-2절 gives 11, 1, 2, and 11:1 leaves
// the third empty. Both patterns are anchored, so trailing text is refused. The only range signs
// known here are the plain hyphen and 부터.
const QStringList& versePatterns() {
    static const QStringList patterns{
        QStringLiteral("^([0-9]+)장([0-9]+)(?:절)?(?:(?:-|부터)?([0-9]+)(?:절)?)?$"),
        QStringLiteral("^([0-9]+):([0-9]+)(?:-([0-9]+))?$"),
    };
    return patterns;
}

// A bare number is a chapter, and 1-3 means chapters 1 to 3, not verses. The number of groups
// tells a single chapter from a range.
const QStringList& chapterPatterns() {
    static const QStringList patterns{
        QStringLiteral("^([0-9]+)장$"),
        QStringLiteral("^([0-9]+)장(?:-|부터)([0-9]+)장$"),
        QStringLiteral("^([0-9]+)$"),
        QStringLiteral("^([0-9]+)-([0-9]+)$"),
    };
    return patterns;
}

// Start and length are UTF-16 positions in the searched text, as QString::replace needs them.
struct FoundReference {
    qsizetype start = 0;
    qsizetype length = 0;
    QString text;
};

// The finder of reference notations in free text, over the given aliases.
QList<FoundReference> findReferences(const BibleIndex& index, const QString& text) {
    QStringList aliases;
    aliases.reserve(index.aliases.size());
    for (const BibleIndex::Alias& alias : index.aliases) aliases.append(alias.alias);
    // A longer name is tried before a shorter one that begins it; equal lengths keep their order.
    std::stable_sort(aliases.begin(), aliases.end(), [](const QString& a, const QString& b) {
        return unicode::graphemeCount(a) > unicode::graphemeCount(b);
    });
    QStringList escaped;
    escaped.reserve(aliases.size());
    // Escaping keeps a character such as a dot in an alias from acting as a pattern.
    for (const QString& alias : aliases) escaped.append(QRegularExpression::escape(alias));
    // The lookbehind stops a short alias from matching the end of a longer Korean word: 창 is not
    // found in 합창 1:1. A verse is required, so 창세기 1장 alone is not a match, while 창세기 1장 2절 is.
    // Ranges may use several dash and tilde forms or 부터.
    const QString pattern = QStringLiteral("(?<![가-힣])(?:") + escaped.join(QLatin1Char('|')) +
                            QStringLiteral(
                                ")\\s*\\d+\\s*(?:장\\s*\\d+|:\\s*\\d+)(?:\\s*절)?"
                                "(?:\\s*(?:[-~\u223C\uFF5E\u2013\u2014]|부터)\\s*\\d+\\s*절?)?");
    const QRegularExpression finder(pattern, QRegularExpression::UseUnicodePropertiesOption);
    QList<FoundReference> found;
    if (!finder.isValid()) return found;
    auto matches = finder.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        found.append({match.capturedStart(), match.capturedLength(), match.captured()});
    }
    return found;
}

// A match the finder cut short: "창 1:1-2" of "창 1:1-2:3" or of "창 1장 1절-2장 3절". Its
// canonical form would read as another passage glued to the rest, so it stays as written.
bool continuesIntoAnotherChapter(const QString& text, qsizetype end) {
    // \G ties the match to the given offset, so only what directly follows the reference counts.
    // In 창 1:1-2:3 the finder stops after the 2, and the :3 behind it is recognised here.
    static const QRegularExpression continuation(QStringLiteral("\\G\\s*(?::|장)\\s*\\d"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
    return continuation.match(text, end).hasMatch();
}

}  // namespace

// No value means that the pattern is invalid or did not match. On a match the list has one entry
// for each group, with an empty string for a group that took no part, and index 0 is the first
// group, not the whole match.
std::optional<QStringList> SermonDataService::captureGroups(const QString& text, const QString& pattern) {
    const QRegularExpression expression(pattern);
    if (!expression.isValid()) return std::nullopt;
    const auto match = expression.match(text);
    if (!match.hasMatch()) return std::nullopt;
    QStringList groups;
    for (int group = 1; group <= expression.captureCount(); ++group) groups.append(match.captured(group));
    return groups;
}

std::optional<qint64> SermonDataService::singleNumber(const QString& text, const QString& pattern) {
    const auto groups = captureGroups(text, pattern);
    if (!groups || groups->isEmpty()) return std::nullopt;
    return integer(groups->first());
}

// The numbers are not checked for order or existence: 11:5-2 gives chapter 11, first 5, last 2.
// Callers have to test them against the book.
Result<SermonDataService::BibleNumbers> SermonDataService::parseBibleNumbers(const QString& rest) {
    if (isTooLong(rest)) return std::unexpected(sermonLookupError(kTooLong));
    for (const QString& pattern : versePatterns()) {
        const auto groups = captureGroups(rest, pattern);
        if (!groups) continue;
        const auto chapter = integer(groups->value(0));
        const auto first = integer(groups->value(1));
        // A chapter or first verse too large for 64 bits ends in the general format message, while
        // an oversized last verse has its own.
        if (!chapter || !first) continue;
        const QString lastText = groups->value(2);
        if (lastText.isEmpty()) return BibleNumbers{*chapter, *first, *first};
        const auto last = integer(lastText);
        if (!last)
            return std::unexpected(sermonLookupError(QStringLiteral("절 번호가 허용 범위를 초과합니다.")));
        return BibleNumbers{*chapter, *first, *last};
    }
    return std::unexpected(sermonLookupError(kVerseFormat));
}

Result<SermonDataService::BibleSelection> SermonDataService::parseBibleSelection(const QString& rest) {
    if (isTooLong(rest)) return std::unexpected(sermonLookupError(kTooLong));
    // Verse forms come first. Any error from them is dropped and the chapter forms are tried, so
    // what finally fails is reported with the selection message.
    if (const auto numbers = parseBibleNumbers(rest))
        return BibleSelection::verses(numbers->chapter, numbers->firstVerse, numbers->lastVerse);
    for (const QString& pattern : chapterPatterns()) {
        const auto groups = captureGroups(rest, pattern);
        if (!groups) continue;
        const auto first = integer(groups->value(0));
        if (!first) continue;
        if (groups->size() < 2) return BibleSelection::chapters(*first, *first);
        const auto last = integer(groups->value(1));
        if (!last)
            return std::unexpected(sermonLookupError(QStringLiteral("장 번호가 허용 범위를 초과합니다.")));
        return BibleSelection::chapters(*first, *last);
    }
    return std::unexpected(sermonLookupError(kSelectionFormat));
}

// Returns the notations exactly as written, without checking that the passages exist. If the index
// cannot be loaded the list is empty.
QStringList SermonDataService::bibleReferences(const QString& text) {
    const auto index = bibleIndex(BibleTranslation::koreanRevised);
    if (!index) return {};
    QStringList references;
    for (const FoundReference& found : findReferences(**index, text)) references.append(found.text);
    return references;
}

// Accepts verse references only; a whole chapter such as 창세기 1장 is an error here, because the rest
// goes to parseBibleNumbers.
Result<QString> SermonDataService::canonicalBibleReference(const QString& reference) {
    const auto loaded = bibleIndex(BibleTranslation::koreanRevised);
    if (!loaded) return std::unexpected(loaded.error());
    const BibleIndex& index = **loaded;
    QString rest;
    const BibleIndex::Alias* alias = bibletext::bookAlias(index, compact(reference), &rest);
    if (!alias) return std::unexpected(sermonLookupError(QStringLiteral("성경 이름을 찾지 못했습니다.")));
    // "1:1,3" would otherwise read as verse 13.
    if (bibletext::hasCommaBetweenDigits(reference)) return std::unexpected(sermonLookupError(kVerseFormat));
    const auto numbers = parseBibleNumbers(rest);
    if (!numbers) return std::unexpected(numbers.error());
    const BibleBook& book = alias->book;
    if (numbers->firstVerse < 1 || !bibletext::coversAll(availableVerseNumbers(book, numbers->chapter),
                                                         numbers->firstVerse, numbers->lastVerse))
        return std::unexpected(sermonLookupError(kNoSuchVerse));
    const auto units =
        verseUnits(book, numbers->chapter, bibletext::numbersFrom(numbers->firstVerse, numbers->lastVerse),
                   BibleTranslation::koreanRevised, index.rawGaps, index.contentQuality);
    if (!units) return std::unexpected(units.error());
    if (units->isEmpty()) return std::unexpected(sermonLookupError(kNoSuchVerse));
    // The form names the verses that the units cover, so a request for verse 4 reads 4-5절 if its
    // unit spans both. The check for empty units above must come first.
    qint64 low = units->first().startVerse;
    qint64 high = units->first().endVerse;
    for (const BibleVerseUnit& unit : *units) {
        low = std::min(low, unit.startVerse);
        high = std::max(high, unit.endVerse);
    }
    QString form = book.name + QLatin1Char(' ') + QString::number(numbers->chapter) + QStringLiteral("장 ") +
                   QString::number(low);
    if (high != low) form += QLatin1Char('-') + QString::number(high);
    return form + QStringLiteral("절");
}

QString SermonDataService::normalizeBibleReferences(const QString& text) {
    const auto index = bibleIndex(BibleTranslation::koreanRevised);
    if (!index) return text;
    const QList<FoundReference> found = findReferences(**index, text);
    // Each match is replaced where it was found, from the last, so earlier ranges stay valid
    // and no other occurrence of the same words is touched.
    QString result = text;
    for (auto reference = found.crbegin(); reference != found.crend(); ++reference) {
        // Looks at the original text, not at result, because the offsets belong to the original
        // and what follows may already have been replaced.
        if (continuesIntoAnotherChapter(text, reference->start + reference->length)) continue;
        const auto canonical = canonicalBibleReference(reference->text);
        if (canonical) result.replace(reference->start, reference->length, *canonical);
    }
    return result;
}

// No value means that there is no service to ask. With a service whose index fails to load, the
// text comes back unchanged instead.
std::optional<QString> SermonDataService::normalizedBibleReferences(const SharedSermonDataService& shared,
                                                                    const QString& text) {
    if (!shared || !*shared) return std::nullopt;
    return (*shared)->normalizeBibleReferences(text);
}

}  // namespace vm
