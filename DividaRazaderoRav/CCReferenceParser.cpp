/*
 * Turns a Korean lectionary notation such as "요한복음 3:16-18" into book ids and chapter and verse
 * ranges. parse() splits the notation into alternatives; for each, parseAlternative() separates
 * the book from the numbers, drops parenthesised parts and reads the comma-separated rest from
 * left to right. A current chapter carries over from part to part, so their order matters. The
 * first failure ends the whole parse with an error instead of a partial list. The book table and
 * compiled patterns are built once and shared.
 */
#include "DividaRazaderoRav/CCReferenceParser.h"

#include <QRegularExpression>

#include "DividaRazaderoRav/CCCalendarError.h"
#include "platform/core/Unicode.h"

using namespace Qt::StringLiterals;

namespace vm {

namespace CCBibleBooks {

// Keys must be in precomposed (NFC) form, since osisID() normalises the name it looks up but not
// the table.
const QHash<QString, QString>& koreanToOSIS() {
    static const QHash<QString, QString> map = [] {
        static constexpr std::pair<const char16_t*, const char*> books[] = {
            {u"창세기", "Gen"},
            {u"출애굽기", "Exod"},
            {u"레위기", "Lev"},
            {u"민수기", "Num"},
            {u"신명기", "Deut"},
            {u"여호수아", "Josh"},
            {u"사사기", "Judg"},
            {u"룻기", "Ruth"},
            {u"사무엘상", "1Sam"},
            {u"사무엘하", "2Sam"},
            {u"열왕기상", "1Kgs"},
            {u"열왕기하", "2Kgs"},
            {u"역대상", "1Chr"},
            {u"역대하", "2Chr"},
            {u"에스라", "Ezra"},
            {u"느헤미야", "Neh"},
            {u"에스더", "Esth"},
            {u"욥기", "Job"},
            {u"시편", "Ps"},
            {u"잠언", "Prov"},
            {u"전도서", "Eccl"},
            {u"아가", "Song"},
            {u"이사야", "Isa"},
            {u"예레미야", "Jer"},
            {u"예레미야애가", "Lam"},
            {u"에스겔", "Ezek"},
            {u"다니엘", "Dan"},
            {u"호세아", "Hos"},
            {u"요엘", "Joel"},
            {u"아모스", "Amos"},
            {u"오바댜", "Obad"},
            {u"요나", "Jonah"},
            {u"미가", "Mic"},
            {u"나훔", "Nah"},
            {u"하박국", "Hab"},
            {u"스바냐", "Zeph"},
            {u"학개", "Hag"},
            {u"스가랴", "Zech"},
            {u"말라기", "Mal"},
            {u"마태복음", "Matt"},
            {u"마가복음", "Mark"},
            {u"누가복음", "Luke"},
            {u"요한복음", "John"},
            {u"사도행전", "Acts"},
            {u"로마서", "Rom"},
            {u"고린도전서", "1Cor"},
            {u"고린도후서", "2Cor"},
            {u"갈라디아서", "Gal"},
            {u"에베소서", "Eph"},
            {u"빌립보서", "Phil"},
            {u"골로새서", "Col"},
            {u"데살로니가전서", "1Thess"},
            {u"데살로니가후서", "2Thess"},
            {u"디모데전서", "1Tim"},
            {u"디모데후서", "2Tim"},
            {u"디도서", "Titus"},
            {u"빌레몬서", "Phlm"},
            {u"히브리서", "Heb"},
            {u"야고보서", "Jas"},
            {u"베드로전서", "1Pet"},
            {u"베드로후서", "2Pet"},
            {u"요한일서", "1John"},
            {u"요한이서", "2John"},
            {u"요한삼서", "3John"},
            {u"유다서", "Jude"},
            {u"요한계시록", "Rev"},
        };
        QHash<QString, QString> m;
        for (const auto& [korean, osis] : books)
            m.insert(QString::fromUtf16(korean), QString::fromLatin1(osis));
        return m;
    }();
    return map;
}

// Matches full book names only, without trimming or abbreviations; an unlisted name gives nullopt,
// which the parser reports as an unknown book.
std::optional<QString> osisID(const QString& koreanName) {
    const auto& map = koreanToOSIS();
    const auto it = map.constFind(unicode::nfc(koreanName));
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

}  // namespace CCBibleBooks

// For an unknown book the text is the book name; for a notation error it is the whole notation.
// That case breaks out of the switch to the shared return below.
QString CCReferenceError::description() const {
    const QString detail = cc::genericErrorDescription("DividaRazaderoRav.CCReferenceError", static_cast<int>(kind));
    switch (kind) {
        case Kind::unknownBook: return describedFailure(u"알 수 없는 성경 책 이름입니다: "_s + text, detail);
        case Kind::invalidNotation: break;
    }
    return describedFailure(u"성서일과 본문 표기를 읽지 못했습니다: "_s + text, detail);
}

namespace CCReferenceParser {

namespace {

using Groups = QList<std::optional<QString>>;

// The notation's patterns, with the platform's regular-expression meaning: \d and \s are
// Unicode classes, and (*ANY) keeps "." from matching any line break, not only "\n".
QRegularExpression pattern(const QString& source) {
    return QRegularExpression(u"(*ANY)"_s + source, QRegularExpression::UseUnicodePropertiesOption);
}
struct Patterns {
    // The lazy first group ends at the first whitespace that is followed by a digit: "요한복음 3:16"
    // splits into "요한복음" and "3:16".
    QRegularExpression bookAndRest = pattern(uR"(^(.+?)\s+(\d.*)$)"_s);
    QRegularExpression parenthesisedPart = pattern(uR"(\([^()]*\))"_s);
    QRegularExpression chapterLabel = pattern(uR"(^(\d+):$)"_s);
    QRegularExpression wholeChapters = pattern(uR"(^(\d+)(?:[~–-](\d+))?$)"_s);
    // Groups are start chapter, start verse, start letter, end chapter, end verse, end letter.
    // "3:16b-4:2" gives 3, 16, "b", 4, 2 and an empty letter; in "16" the start chapter and the
    // last three are unset.
    QRegularExpression verses = pattern(uR"(^(?:(\d+):)?(\d+)([a-c]?)(?:[~–-](?:(\d+):)?(\d+)([a-c]?))?$)"_s);
};
const Patterns& patterns() {
    static const Patterns compiled;
    return compiled;
}

// The groups of the first match, group 1 first, only when that match spans the whole text.
std::optional<Groups> captures(const QRegularExpression& re, const QString& text) {
    if (!re.isValid())
        return std::nullopt;
    const auto match = re.match(text);
    // "$" also matches before a final line break, so the end position is checked as well.
    if (!match.hasMatch() || match.capturedStart(0) != 0 || match.capturedEnd(0) != text.size()) {
        return std::nullopt;
    }
    Groups groups;
    for (int i = 1; i <= re.captureCount(); ++i) {
        // Keeps a group that took no part apart from one that matched empty text; the callers
        // treat them differently.
        if (match.capturedStart(i) < 0) {
            groups.append(std::nullopt);
        } else {
            groups.append(match.captured(i));
        }
    }
    return groups;
}

// ASCII digits that fit a signed 64-bit integer; anything else (other scripts' digits, too
// many digits) does not convert.
std::optional<qint64> integer(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    for (QChar c : *text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Overflow clears ok: 9223372036854775808, one above the maximum, gives nullopt.
    const qint64 value = text->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The letter group is empty when a verse has no letter and unset when there is no range end;
// neither counts as partial.
bool isPartialLetter(const std::optional<QString>& group) {
    return group && !group->isEmpty();
}

void addNotice(QStringList& notices, const QString& notice) {
    if (!notices.contains(notice))
        notices.append(notice);
}

std::expected<CCReadingAlternative, CCReferenceError> parseAlternative(const QString& piece,
                                                                       const QString& wholeNotation) {
    // The error carries the whole notation, not just the failing alternative.
    const auto invalid = [&] { return std::unexpected(CCReferenceError::invalidNotation(wholeNotation)); };

    CCReadingAlternative alternative;
    alternative.originalNotation = piece.trimmed();

    const auto head = captures(patterns().bookAndRest, alternative.originalNotation);
    if (!head || !(*head)[0] || !(*head)[1])
        return invalid();
    const QString bookName = *(*head)[0];
    const QString rest = *(*head)[1];

    const auto bookID = CCBibleBooks::osisID(bookName);
    if (!bookID)
        return std::unexpected(CCReferenceError::unknownBook(bookName));

    // "3:1-5(6-8)" keeps 3:1-5 and gains a notice. Removal comes before the comma split so that
    // commas inside parentheses create no parts.
    if (rest.contains(u'(')) {
        if (rest.count(u'(') != rest.count(u')'))
            return invalid();
        addNotice(alternative.notices, QString::fromUtf16(kParenthesisNotice));
    }
    // One pass: innermost parenthesised parts go; anything left over was nested or stray.
    QString body = rest;
    body.replace(patterns().parenthesisedPart, QString());
    // "((6))" is balanced but leaves "()" after the single pass, so nesting is refused; a lone ")"
    // also ends here.
    if (body.contains(u'(') || body.contains(u')'))
        return invalid();

    std::optional<qint64> currentChapter;
    const auto addRange = [&](qint64 startChapter, std::optional<qint64> startVerse, qint64 endChapter,
                              std::optional<qint64> endVerse, bool partial) {
        alternative.ranges.append(
            CCReadingRange{*bookID, bookName, startChapter, startVerse, endChapter, endVerse, partial});
        // Later bare verses belong to the chapter where this range ended: in "3:16-4:2, 5" the
        // last part is 4:5.
        currentChapter = endChapter;
    };

    for (const QString& rawPart : body.split(u',')) {
        const QString part = rawPart.trimmed();
        // Removing parentheses can leave an empty part, as in "3:1, (5)".
        if (part.isEmpty())
            continue;

        // A label adds no range, only the chapter for what follows: "3:, 5" reads as 3:5.
        if (const auto label = captures(patterns().chapterLabel, part)) {
            if (const auto chapter = integer((*label)[0])) {
                currentChapter = *chapter;
                continue;
            }
        }

        // With no chapter known yet, a bare number is a chapter: "시편 23" is the whole of chapter
        // 23, while the 8 in "3:1-5, 8" is verse 8.
        if (!currentChapter) {
            if (const auto chapters = captures(patterns().wholeChapters, part)) {
                if (const auto start = integer((*chapters)[0])) {
                    const qint64 end = integer((*chapters)[1]).value_or(*start);
                    if (*start < 1 || end < *start)
                        return invalid();
                    addRange(*start, std::nullopt, end, std::nullopt, false);
                    continue;
                }
            }
        }

        const auto groups = captures(patterns().verses, part);
        if (!groups)
            return invalid();
        const auto startChapter = integer((*groups)[0]) ? integer((*groups)[0]) : currentChapter;
        if (!startChapter)
            return invalid();
        const auto startVerse = integer((*groups)[1]);
        if (!startVerse)
            return invalid();
        // A missing end falls back to the start: "3:16" ends at 3:16, and "3:16-18" stays in
        // chapter 3.
        const qint64 endChapter = integer((*groups)[3]).value_or(*startChapter);
        const qint64 endVerse = integer((*groups)[4]).value_or(*startVerse);
        if (*startChapter < 1 || *startVerse < 1 || endChapter < 1 || endVerse < 1)
            return invalid();
        // Verses are compared only within one chapter, so "3:16-4:2" passes and "3:16-12" does
        // not.
        if (endChapter < *startChapter || (endChapter == *startChapter && endVerse < *startVerse))
            return invalid();
        const bool partial = isPartialLetter((*groups)[2]) || isPartialLetter((*groups)[5]);
        if (partial)
            addNotice(alternative.notices, QString::fromUtf16(kPartialVerseNotice));
        addRange(*startChapter, *startVerse, endChapter, endVerse, partial);
    }

    // Reached with no ranges when the text held only labels or empty parts, such as "요한복음 3:".
    if (alternative.ranges.isEmpty())
        return invalid();
    return alternative;
}

}  // namespace

// The separator includes its spaces, and each piece must name its own book: "시편 23 혹은 시편 24:1-5"
// gives two alternatives. An empty notation still yields one empty piece and fails, so a
// successful result has at least one alternative.
std::expected<QList<CCReadingAlternative>, CCReferenceError> parse(const QString& notation) {
    QList<CCReadingAlternative> alternatives;
    for (const QString& piece : notation.split(u" 혹은 "_s)) {
        auto alternative = parseAlternative(piece, notation);
        if (!alternative)
            return std::unexpected(alternative.error());
        alternatives.append(std::move(*alternative));
    }
    return alternatives;
}

}  // namespace CCReferenceParser
}  // namespace vm
