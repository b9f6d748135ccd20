/*
 * Computes what the button pickers show and what a click does, as functions that take values and
 * return new ones. A click goes through `selectingChapter` or `selectingVerse`, which return a
 * changed copy of the selection; `quickSelectionReference` then turns that copy into the text for
 * the input field. Hymn numbers are cut into pages first, and the start of a page picks the
 * numbers to show. In the other direction, `isQuickNumberSelected` reads a number back out of
 * typed text.
 */
#include "Vellumark/sermon/SermonQuickPickers.h"

#include <algorithm>
#include <limits>

#include "platform/core/Unicode.h"

namespace vm::SermonQuickPickers {

namespace {

// A character counts as numeric by its first code point, as a person reads "²" or "٣".
bool isNumericCharacter(QStringView cluster) {
    // Conversion to UCS-4 joins surrogate pairs, so a digit outside the basic plane is judged as
    // one code point and not as two halves.
    const QList<uint> points = cluster.toUcs4();
    return !points.isEmpty() && QChar::isNumber(char32_t(points.front()));
}

// Plain ASCII decimal within 64 bits; anything else reads as no number.
std::optional<qint64> asciiDecimal(const QString& digits) {
    if (digits.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. With 922337203685477580
        // read so far, a next digit 7 gives exactly the 64-bit maximum and passes, while 8 lowers
        // the limit to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

bool isQuickNumberSelected(const QString& input, qint64 number) {
    // Text between digits is dropped, so "교독문 12번" reads as 12 and "3:16" as 316. The whole
    // cluster is appended, so a digit carrying a combining mark makes `asciiDecimal` refuse the
    // input.
    QString digits;
    for (const TextRange& cluster : unicode::graphemeClusters(input)) {
        const QStringView character = QStringView(input).mid(cluster.location, cluster.length);
        if (isNumericCharacter(character)) digits += character;
    }
    const auto value = asciiDecimal(digits);
    return value && *value == number;
}

QList<HymnQuickPage> hymnQuickPages(const QList<qint64>& numbers) {
    QList<HymnQuickPage> pages;
    if (numbers.isEmpty()) return pages;
    // The list need not be sorted. A largest number of 250 gives 1–100, 101–200 and 201–250; one
    // below 1 gives no page.
    const qint64 last = *std::max_element(numbers.cbegin(), numbers.cend());
    for (qint64 start = 1; start <= last; start += kHymnPageSize)
        pages.append({start, std::min(last, start + kHymnPageSize - 1)});
    return pages;
}

QList<qint64> visibleHymnQuickNumbers(const QList<qint64>& numbers, qint64 rangeStart) {
    QList<qint64> visible;
    for (qint64 n : numbers)
        if (rangeStart <= n && n <= rangeStart + kHymnPageSize - 1) visible.append(n);
    // The input order is not relied on, so the matches are sorted here. A number listed twice
    // appears twice.
    std::sort(visible.begin(), visible.end());
    return visible;
}

QList<BibleQuickBook> visibleBibleQuickBooks(const QList<BibleQuickBook>& books, BibleTestament testament) {
    QList<BibleQuickBook> visible;
    std::copy_if(books.cbegin(), books.cend(), std::back_inserter(visible),
                 [testament](const BibleQuickBook& book) { return book.testament == testament; });
    return visible;
}

QList<QList<BibleQuickBook>> bibleQuickBookRows(const QList<BibleQuickBook>& books) {
    QList<QList<BibleQuickBook>> rows;
    // Rounds up: 7 books give 3 per row, so rows of 3, 3 and 1. No books give a step of 0, which
    // does no harm only because the loop then never starts.
    const qsizetype perRow = (books.size() + 2) / 3;
    for (qsizetype i = 0; i < books.size(); i += perRow) rows.append(books.mid(i, perRow));
    return rows;
}

std::optional<BibleQuickBook> selectedBibleQuickBook(const QList<BibleQuickBook>& books,
                                                     const std::optional<QString>& bookID) {
    if (!bookID) return std::nullopt;
    for (const BibleQuickBook& book : books)
        if (book.name == *bookID) return book;
    return std::nullopt;
}

BibleQuickSelection selectingChapter(const BibleQuickSelection& selection, qint64 chapter) {
    BibleQuickSelection next = selection;
    // A reference into the copy, so the edits below change the result and leave the caller's
    // selection alone. From chapters 3 to 5, a click on 5 leaves 3 and 4, a click on 4 leaves only
    // 4, and a click on 8 selects 3 to 8.
    std::set<qint64>& run = next.chapters;
    if (run.contains(chapter)) {
        if (run.size() == 1)
            run.clear();
        else if (chapter == *run.begin() || chapter == *run.rbegin())
            run.erase(chapter);
        else
            run = {chapter};
    } else if (run.empty()) {
        run = {chapter};
    } else {
        // Filling everything between the ends keeps the run unbroken, which
        // `quickSelectionReference` needs because it writes only the first and last chapter.
        const qint64 low = std::min(chapter, *run.begin());
        const qint64 high = std::max(chapter, *run.rbegin());
        run.clear();
        for (qint64 c = low; c <= high; ++c) run.insert(c);
    }
    // With one chapter left only its own range stays; with none left all ranges go. `erase`
    // returns the following entry, so the loop must not advance again after it.
    if (run.size() < 2) {
        for (auto it = next.verseRanges.begin(); it != next.verseRanges.end();)
            it = run.contains(it.key()) ? std::next(it) : next.verseRanges.erase(it);
    } else {
        next.verseRanges.clear();
    }
    return next;
}

BibleQuickSelection selectingVerse(const BibleQuickSelection& selection, qint64 verse, qint64 chapter) {
    BibleQuickSelection next = selection;
    const auto found = next.verseRanges.constFind(chapter);
    if (found == next.verseRanges.constEnd()) {
        next.verseRanges.insert(chapter, {verse, verse});
        return next;
    }
    // Copied because the calls below change the map and may invalidate the iterator. From 16–18, a
    // click on 14 gives 14–18, on 20 gives 16–20, and on 16, 17 or 18 just that verse.
    const BibleVerseRange range = *found;
    if (range.first == verse && range.last == verse)
        next.verseRanges.remove(chapter);
    else if (verse < range.first)
        next.verseRanges.insert(chapter, {verse, range.last});
    else if (verse > range.last)
        next.verseRanges.insert(chapter, {range.first, verse});
    else
        next.verseRanges.insert(chapter, {verse, verse});
    return next;
}

QString quickSelectionReference(const BibleQuickBook& book, const BibleQuickSelection& selection,
                                BibleTranslation translation) {
    if (selection.chapters.empty()) return {};
    const bool latin = usesLatinReferenceForms(translation);
    const auto n = [](qint64 value) { return QString::number(value); };
    // The set is ordered, so its ends are the lowest and highest chapter. With several chapters
    // the verse ranges are ignored: "요한복음 3장 ~ 5장" or the short name with "3-5".
    const qint64 first = *selection.chapters.begin();
    const qint64 last = *selection.chapters.rbegin();
    if (selection.chapters.size() > 1) {
        return latin ? book.short_ + u' ' + n(first) + u'-' + n(last)
                     : book.name + u' ' + n(first) + QStringLiteral("장 ~ ") + n(last) + u'장';
    }
    // No range for the chapter means the whole chapter, so the reference stops after its number.
    const auto range = selection.verseRanges.constFind(first);
    if (range == selection.verseRanges.constEnd())
        return latin ? book.short_ + u' ' + n(first) : book.name + u' ' + n(first) + u'장';
    if (range->first == range->last) {
        return latin ? book.short_ + u' ' + n(first) + u':' + n(range->first)
                     : book.name + u' ' + n(first) + QStringLiteral("장 ") + n(range->first) + u'절';
    }
    return latin ? book.short_ + u' ' + n(first) + u':' + n(range->first) + u'-' + n(range->last)
                 : book.name + u' ' + n(first) + QStringLiteral("장 ") + n(range->first) +
                       QStringLiteral("절 ~ ") + n(range->last) + u'절';
}

// The number is the only numeric part of the text, so `isQuickNumberSelected` finds it again and
// lights the tile that wrote it.
QString responsiveReadingQuery(qint64 number) {
    return QStringLiteral("교독문 ") + QString::number(number) + u'번';
}

QString hymnQuery(qint64 number) {
    return QStringLiteral("찬송가 ") + QString::number(number) + u'장';
}

}  // namespace vm::SermonQuickPickers
