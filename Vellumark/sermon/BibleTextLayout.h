#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "Vellumark/sermon/SermonDataService.h"

// Pieces shared by the passage renderer and the church-calendar readings.
namespace vm::bibletext {

using VerseUnit = SermonDataService::BibleVerseUnit;

// The book of the first alias, in index order, that begins the compact reference; the rest
// of the reference after it goes to `rest`.
const BibleIndex::Alias* bookAlias(const BibleIndex& index, const QString& compactReference, QString* rest);

// The highest chapter key that reads as an integer; nothing when none does.
std::optional<qint64> highestChapterNumber(const BibleBook& book);

// Whether every number from `first` to `last` is in `available` (ascending, each once).
bool coversAll(const QList<qint64>& available, qint64 first, qint64 last);
// first, first + 1, …, last; only called for ranges `coversAll` accepted.
QList<qint64> numbersFrom(qint64 first, qint64 last);

// "3. text", or "3. [3-4절] text" for a merged span.
QString verseLine(const VerseUnit& unit);
// The lines of the units joined by newlines.
QString verseList(const QList<VerseUnit>& units);

// "[개역한글 · form]" with the name, "[form]" without.
QString heading(const QString& referenceForm, BibleTranslation translation, bool includesTranslationName);

// The notices of all units in order, the first of each id kept.
QList<BibleContentQualityNotice> firstNoticeOfEachID(const QList<VerseUnit>& units);
bool anyOriginalBody(const QList<VerseUnit>& units);

// A digit, a comma and a digit ("1:1,3"): the compact form would glue the numbers into one.
bool hasCommaBetweenDigits(const QString& typed);

}  // namespace vm::bibletext
