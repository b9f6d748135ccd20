#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <set>

#include "Vellumark/sermon/SermonRecords.h"

// The rules of the button pickers that choose worship material without typing: which number
// tile is highlighted, how the hymns are paged, how the books are laid out, how a click changes
// the Bible selection and which reference that selection writes into the Bible field.
namespace vm {

// The selected verses of one chapter, from the first to the last (first ≤ last).
struct BibleVerseRange {
    qint64 first = 0;
    qint64 last = 0;
    bool contains(qint64 verse) const { return first <= verse && verse <= last; }
    bool operator==(const BibleVerseRange&) const = default;
};

// Per selected chapter, its selected verses.
using BibleQuickVerseRanges = QMap<qint64, BibleVerseRange>;

// The Bible picker's selection: a book, one unbroken run of its chapters, and while a single
// chapter is selected the verses of it.
struct BibleQuickSelection {
    std::optional<QString> bookID;  // the book's `name`
    std::set<qint64> chapters;
    BibleQuickVerseRanges verseRanges;
    bool operator==(const BibleQuickSelection&) const = default;
};

// One page of the hymn picker: the numbers from `start` to `end`.
struct HymnQuickPage {
    qint64 start = 0;
    qint64 end = 0;
    bool operator==(const HymnQuickPage&) const = default;
};

namespace SermonQuickPickers {

inline constexpr qint64 kHymnPageSize = 100;

// Whether the tile of `number` is highlighted for the typed input: every numeric character of
// the input, joined in order, read as a decimal number. A numeric character other than the
// ASCII digits, a value beyond 64 bits or an input without digits highlights nothing.
bool isQuickNumberSelected(const QString& input, qint64 number);

// The pages 1, 101, 201, … up to the largest number, the last one ending at that number.
QList<HymnQuickPage> hymnQuickPages(const QList<qint64>& numbers);
// The numbers from `rangeStart` to `rangeStart` + 99, ascending; missing numbers leave no gap.
QList<qint64> visibleHymnQuickNumbers(const QList<qint64>& numbers, qint64 rangeStart);

// The books of one testament, in their order.
QList<BibleQuickBook> visibleBibleQuickBooks(const QList<BibleQuickBook>& books, BibleTestament testament);
// Rows of ⌈n / 3⌉ books: at most three rows, only the last may be shorter.
QList<QList<BibleQuickBook>> bibleQuickBookRows(const QList<BibleQuickBook>& books);
// The first book of that name among all books, whatever the testament shown.
std::optional<BibleQuickBook> selectedBibleQuickBook(const QList<BibleQuickBook>& books,
                                                     const std::optional<QString>& bookID);

// A chapter click: a selected end of the run shrinks it, one inside it becomes the only chapter,
// one outside grows the run to reach it. Verse ranges survive only while one chapter is left.
BibleQuickSelection selectingChapter(const BibleQuickSelection& selection, qint64 chapter);
// A verse click in a chapter: starts a range, removes a one-verse range it repeats, stretches
// the range to a verse outside it, or narrows it to a verse inside it.
BibleQuickSelection selectingVerse(const BibleQuickSelection& selection, qint64 verse, qint64 chapter);

// The reference the selection stands for, in the workspace's notation ("요한복음 3장 16절 ~ 18절",
// "John 3:16-18"); empty without a chapter.
QString quickSelectionReference(const BibleQuickBook& book, const BibleQuickSelection& selection,
                                BibleTranslation translation);

// The text a number tile writes into its input.
QString responsiveReadingQuery(qint64 number);  // "교독문 7번"
QString hymnQuery(qint64 number);               // "찬송가 5장"

}  // namespace SermonQuickPickers

}  // namespace vm
