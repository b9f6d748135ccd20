/*
 * Renders church-calendar reading ranges as Bible text, either whole or as just the opening verse.
 * A range first goes through checkedBook, which validates the chapters and finds the book by both
 * ID and Korean name; the verse numbers then come from availableVerseNumbers and the text from
 * verseUnits. renderedBibleText renders each range in turn and combines the parts, while
 * renderedFirstBibleVerse looks only at the first range. The first failure ends the call with an
 * error, so no partial text is returned.
 */
#include "Vellumark/sermon/BibleTextLayout.h"
#include "Vellumark/sermon/SermonDataService.h"

namespace vm {

// Maps OSIS book IDs to the Korean names that churchCalendarBook compares with both the range and
// the loaded library. The table is built once on the first call and every call returns the same
// object, which is what lets an iterator from one call be compared with constEnd() of another.
const QHash<QString, QString>& SermonDataService::churchCalendarKoreanBookNameByOSIS() {
    // clang-format off
    static const QHash<QString, QString> table{
        {u"Gen"_qs, u"창세기"_qs}, {u"Exod"_qs, u"출애굽기"_qs}, {u"Lev"_qs, u"레위기"_qs},
        {u"Num"_qs, u"민수기"_qs}, {u"Deut"_qs, u"신명기"_qs}, {u"Josh"_qs, u"여호수아"_qs},
        {u"Judg"_qs, u"사사기"_qs}, {u"Ruth"_qs, u"룻기"_qs}, {u"1Sam"_qs, u"사무엘상"_qs},
        {u"2Sam"_qs, u"사무엘하"_qs}, {u"1Kgs"_qs, u"열왕기상"_qs}, {u"2Kgs"_qs, u"열왕기하"_qs},
        {u"1Chr"_qs, u"역대상"_qs}, {u"2Chr"_qs, u"역대하"_qs}, {u"Ezra"_qs, u"에스라"_qs},
        {u"Neh"_qs, u"느헤미야"_qs}, {u"Esth"_qs, u"에스더"_qs}, {u"Job"_qs, u"욥기"_qs},
        {u"Ps"_qs, u"시편"_qs}, {u"Prov"_qs, u"잠언"_qs}, {u"Eccl"_qs, u"전도서"_qs},
        {u"Song"_qs, u"아가"_qs}, {u"Isa"_qs, u"이사야"_qs}, {u"Jer"_qs, u"예레미야"_qs},
        {u"Lam"_qs, u"예레미야애가"_qs}, {u"Ezek"_qs, u"에스겔"_qs}, {u"Dan"_qs, u"다니엘"_qs},
        {u"Hos"_qs, u"호세아"_qs}, {u"Joel"_qs, u"요엘"_qs}, {u"Amos"_qs, u"아모스"_qs},
        {u"Obad"_qs, u"오바댜"_qs}, {u"Jonah"_qs, u"요나"_qs}, {u"Mic"_qs, u"미가"_qs},
        {u"Nah"_qs, u"나훔"_qs}, {u"Hab"_qs, u"하박국"_qs}, {u"Zeph"_qs, u"스바냐"_qs},
        {u"Hag"_qs, u"학개"_qs}, {u"Zech"_qs, u"스가랴"_qs}, {u"Mal"_qs, u"말라기"_qs},
        {u"Matt"_qs, u"마태복음"_qs}, {u"Mark"_qs, u"마가복음"_qs}, {u"Luke"_qs, u"누가복음"_qs},
        {u"John"_qs, u"요한복음"_qs}, {u"Acts"_qs, u"사도행전"_qs}, {u"Rom"_qs, u"로마서"_qs},
        {u"1Cor"_qs, u"고린도전서"_qs}, {u"2Cor"_qs, u"고린도후서"_qs}, {u"Gal"_qs, u"갈라디아서"_qs},
        {u"Eph"_qs, u"에베소서"_qs}, {u"Phil"_qs, u"빌립보서"_qs}, {u"Col"_qs, u"골로새서"_qs},
        {u"1Thess"_qs, u"데살로니가전서"_qs}, {u"2Thess"_qs, u"데살로니가후서"_qs},
        {u"1Tim"_qs, u"디모데전서"_qs}, {u"2Tim"_qs, u"디모데후서"_qs}, {u"Titus"_qs, u"디도서"_qs},
        {u"Phlm"_qs, u"빌레몬서"_qs}, {u"Heb"_qs, u"히브리서"_qs}, {u"Jas"_qs, u"야고보서"_qs},
        {u"1Pet"_qs, u"베드로전서"_qs}, {u"2Pet"_qs, u"베드로후서"_qs}, {u"1John"_qs, u"요한일서"_qs},
        {u"2John"_qs, u"요한이서"_qs}, {u"3John"_qs, u"요한삼서"_qs}, {u"Jude"_qs, u"유다서"_qs},
        {u"Rev"_qs, u"요한계시록"_qs},
    };
    // clang-format on
    return table;
}

// The ID and the name in the range must agree: "Gen" with "창세기" passes, "Gen" with "출애굽기" gives
// nothing even if both books are loaded. The library book may carry the table's name as its own or
// as an alias, so the returned book's name can differ from range.bookName.
std::optional<BibleBook> SermonDataService::churchCalendarBook(const CCReadingRange& range,
                                                               const QList<BibleBook>& books) {
    const auto name = churchCalendarKoreanBookNameByOSIS().constFind(range.bookID);
    if (name == churchCalendarKoreanBookNameByOSIS().constEnd() || *name != range.bookName)
        return std::nullopt;
    for (const BibleBook& book : books) {
        if (book.name == *name || (book.aliases && book.aliases->contains(*name))) return book;
    }
    return std::nullopt;
}

namespace {

using bibletext::VerseUnit;

QString number(qint64 value) {
    return QString::number(value);
}

Error failure(const QString& message) {
    return sermonLookupError(message);
}

// Steps every calendar reading starts with: a sane chapter range, the book, and chapters
// that reach the end of the range.
Result<BibleBook> checkedBook(const CCReadingRange& range, const BibleIndex& index,
                              BibleTranslation translation) {
    const QString displayName = rawValue(translation);
    if (range.startChapter < 1 || range.endChapter < range.startChapter)
        return std::unexpected(
            failure(QStringLiteral("교회력 읽기 장 범위가 올바르지 않습니다: ") + range.bookName));
    const auto book = SermonDataService::churchCalendarBook(range, index.library.books);
    if (!book) {
        return std::unexpected(
            failure(displayName + QStringLiteral("에서 교회력 책 ID와 이름이 일치하지 않습니다: ‘") +
                    range.bookID + QStringLiteral("’ / ‘") + range.bookName + QStringLiteral("’")));
    }
    // Compares only the highest chapter, so a hole inside the range gets through;
    // renderedChurchCalendarRange catches it later, when that chapter offers no verses.
    const auto highest = bibletext::highestChapterNumber(*book);
    if (!highest || *highest < range.endChapter) {
        return std::unexpected(failure(displayName + QLatin1Char(' ') + book->name +
                                       QStringLiteral("의 교회력 읽기 장 범위가 없습니다.")));
    }
    return *book;
}

Error noBody(BibleTranslation translation, const BibleBook& book, qint64 chapter) {
    return failure(rawValue(translation) + QStringLiteral(" 원본에는 ") + book.name + QLatin1Char(' ') +
                   number(chapter) + QStringLiteral("장의 본문이 없습니다."));
}

// "개역한글 창세기 1장" followed by the ending.
Error chapterFailure(BibleTranslation translation, const BibleBook& book, qint64 chapter,
                     const QString& ending) {
    return failure(rawValue(translation) + QLatin1Char(' ') + book.name + QLatin1Char(' ') + number(chapter) +
                   ending);
}

// A range over several chapters names only the chapters, so 1:29 to 2:3 in Genesis reads "창세기
// 1장-2장". Within one chapter the verses appear only if both ends are given: 3 and 5 read "창세기 1장
// 3-5절", while a lone start or end verse leaves just "창세기 1장".
QString headingForm(const CCReadingRange& range, const BibleBook& book) {
    if (range.startChapter != range.endChapter) {
        return book.name + QLatin1Char(' ') + number(range.startChapter) + QStringLiteral("장-") +
               number(range.endChapter) + QStringLiteral("장");
    }
    if (range.startVerse && range.endVerse) {
        return book.name + QLatin1Char(' ') + number(range.startChapter) + QStringLiteral("장 ") +
               number(*range.startVerse) + QLatin1Char('-') + number(*range.endVerse) + QStringLiteral("절");
    }
    return book.name + QLatin1Char(' ') + number(range.startChapter) + QStringLiteral("장");
}

const QString kNoRanges = QStringLiteral("교회력 읽기 범위가 제공되지 않았습니다.");

}  // namespace

// Walks the chapters in order and appends each one's verses under a single heading, checking every
// chapter's range before asking for its text. The numbers are drawn from what the chapter offers,
// gaps included, so a missing verse shows up as a placeholder and not as an error.
Result<RenderedBibleText> SermonDataService::renderedChurchCalendarRange(const CCReadingRange& range,
                                                                         const BibleIndex& index,
                                                                         BibleTranslation translation,
                                                                         bool includesTranslationName) {
    const auto checked = checkedBook(range, index, translation);
    if (!checked) return std::unexpected(checked.error());
    const BibleBook& book = *checked;
    RenderedBibleText rendered;
    rendered.text = bibletext::heading(headingForm(range, book), translation, includesTranslationName);
    const bool severalChapters = range.startChapter != range.endChapter;
    QList<VerseUnit> allUnits;
    // Chapters past the first missing one are never reached, so a damaged chapter key cannot
    // make this walk long.
    for (qint64 c = range.startChapter; c <= range.endChapter; ++c) {
        const QList<qint64> available = availableVerseNumbers(book, c);
        if (available.isEmpty()) return std::unexpected(noBody(translation, book, c));
        // The range's own verses apply only at its two ends. For 1:29 to 2:3, with 31 verses in
        // chapter 1, the first pass covers 29 to 31 and the second runs from the first verse
        // offered in chapter 2 up to 3.
        const qint64 first =
            c == range.startChapter && range.startVerse ? *range.startVerse : available.first();
        const qint64 last = c == range.endChapter && range.endVerse ? *range.endVerse : available.last();
        if (first < 1 || last < 1 || last < first || last > available.last())
            return std::unexpected(chapterFailure(
                translation, book, c, QStringLiteral("장의 교회력 읽기 절 범위가 올바르지 않습니다.")));
        // Has to come before numbersFrom, which reserves room for the whole range: once this
        // passes, the range is no longer than the list of offered verses.
        if (!bibletext::coversAll(available, first, last))
            return std::unexpected(
                chapterFailure(translation, book, c, QStringLiteral("장의 교회력 읽기 절 범위가 없습니다.")));
        // A merged span that crosses either end of the range comes back whole, so the text can
        // hold verses just outside it.
        const auto units = verseUnits(book, c, bibletext::numbersFrom(first, last), translation,
                                      index.rawGaps, index.contentQuality);
        if (!units) return std::unexpected(units.error());
        rendered.text += QStringLiteral("\n\n");
        if (severalChapters)
            rendered.text +=
                QLatin1Char('[') + book.name + QLatin1Char(' ') + number(c) + QStringLiteral("장]\n");
        rendered.text += bibletext::verseList(*units);
        allUnits += *units;
        if (c == range.endChapter) break;  // no step past the largest integer
    }
    // Done once over all chapters, so a notice id met in two chapters is still listed once.
    rendered.contentQualityNotices = bibletext::firstNoticeOfEachID(allUnits);
    rendered.hasActualBibleBody = bibletext::anyOriginalBody(allUnits);
    return rendered;
}

Result<RenderedBibleText> SermonDataService::renderedBibleText(
    const QList<CCReadingRange>& churchCalendarRanges, BibleTranslation translation,
    bool includesTranslationName) {
    if (churchCalendarRanges.isEmpty()) return std::unexpected(failure(kNoRanges));
    // Fetched once for all ranges; the shared pointer held here keeps that index alive until the
    // parts are combined.
    const auto index = bibleIndex(translation);
    if (!index) return std::unexpected(index.error());
    QList<RenderedBibleText> parts;
    for (const CCReadingRange& range : churchCalendarRanges) {
        auto part = renderedChurchCalendarRange(range, **index, translation, includesTranslationName);
        if (!part) return std::unexpected(part.error());
        parts.append(std::move(*part));
    }
    return SermonMaterialCombination::combine(parts);
}

// Returns the text of the range's opening verse without number or heading. The end of the range is
// validated as well, so a range with a bad end fails here even though its last verse is not shown.
Result<SermonDataService::ChurchCalendarFirstVerse> SermonDataService::renderedFirstBibleVerse(
    const QList<CCReadingRange>& churchCalendarRanges, BibleTranslation translation) {
    if (churchCalendarRanges.isEmpty()) return std::unexpected(failure(kNoRanges));
    const CCReadingRange& range = churchCalendarRanges.first();
    const auto loaded = bibleIndex(translation);
    if (!loaded) return std::unexpected(loaded.error());
    const BibleIndex& index = **loaded;
    const auto checked = checkedBook(range, index, translation);
    if (!checked) return std::unexpected(checked.error());
    const BibleBook& book = *checked;

    const QList<qint64> startAvailable = availableVerseNumbers(book, range.startChapter);
    if (startAvailable.isEmpty()) return std::unexpected(noBody(translation, book, range.startChapter));
    // No start verse means verse 1, whereas the full rendering starts at the first verse the
    // chapter offers.
    const qint64 verse = range.startVerse.value_or(1);
    if (verse < 1 || !startAvailable.contains(verse))
        return std::unexpected(chapterFailure(translation, book, range.startChapter,
                                              QStringLiteral("장의 교회력 시작 절을 찾지 못했습니다.")));
    const QList<qint64> endAvailable = availableVerseNumbers(book, range.endChapter);
    if (endAvailable.isEmpty()) return std::unexpected(noBody(translation, book, range.endChapter));
    const qint64 endVerse = range.endVerse.value_or(endAvailable.last());
    // A default end comes from the list itself, so only an end given by the range needs the check.
    if (range.endVerse && (endVerse < 1 || !endAvailable.contains(endVerse)))
        return std::unexpected(chapterFailure(translation, book, range.endChapter,
                                              QStringLiteral("장의 교회력 끝 절을 찾지 못했습니다.")));
    // Verse numbers can be compared only inside one chapter: 1:29 to 2:3 is in order although 3 is
    // less than 29.
    if (range.startChapter == range.endChapter && endVerse < verse)
        return std::unexpected(
            failure(QStringLiteral("교회력 읽기 절 범위가 올바르지 않습니다: ") + range.bookName));

    const auto units =
        verseUnits(book, range.startChapter, {verse}, translation, index.rawGaps, index.contentQuality);
    if (!units) return std::unexpected(units.error());
    if (units->size() != 1)
        return std::unexpected(failure(QStringLiteral("선택한 교회력 시작 절의 본문을 찾지 못했습니다.")));
    const VerseUnit& unit = units->first();
    // A merged verse is never cut down to one verse.
    if (unit.startVerse != unit.endVerse) {
        return std::unexpected(Error(PagesChurchCalendarTopVerseError::combinedVerseSpan(
            book.name, range.startChapter, unit.startVerse, unit.endVerse)));
    }
    ChurchCalendarFirstVerse result;
    // The ID is the range's but the name is the loaded book's, which may differ from
    // range.bookName when the match was made by alias.
    result.identifier = {range.bookID, book.name, range.startChapter, verse};
    result.material.text = unit.text;
    result.material.contentQualityNotices = bibletext::firstNoticeOfEachID(*units);
    result.material.hasActualBibleBody = unit.hasOriginalBody;
    return result;
}

}  // namespace vm
