/*
 * Works out which verse numbers a chapter offers and turns chosen numbers into units of text.
 * availableVerseNumbers merges stored keys, numbers missing between them and merged spans into one
 * ascending list; callers pick from it and pass the choice to verseUnits. That method folds the
 * verses of a merged span into one unit, puts a bracketed label where a single verse is blank, and
 * attaches quality notices for recorded gaps. Both only read the book and indexes they are given.
 */
#include <algorithm>
#include <vector>

#include "Vellumark/sermon/SermonDataService.h"

namespace vm {

QList<qint64> SermonDataService::availableVerseNumbers(const BibleBook& book, qint64 chapterNumber) {
    const auto chapter = book.chapters.constFind(QString::number(chapterNumber));
    if (chapter == book.chapters.constEnd()) return {};
    std::vector<qint64> numbers;
    std::optional<qint64> highest;
    qint64 integerKeys = 0;
    for (auto verse = chapter->constBegin(); verse != chapter->constEnd(); ++verse) {
        const auto number = bibleNumberKey(verse.key());
        if (!number) continue;
        ++integerKeys;
        highest = highest ? std::max(*highest, *number) : *number;
        if (*number >= 1) numbers.push_back(*number);
    }
    // Without a single integer key the chapter offers nothing, even if spans are listed for it.
    if (!highest) return {};
    // Numbers the file lacks below its highest key are offered (as placeholders), but only as
    // far as the gap scan looks: an absurd key must not make a chapter of billions of verses.
    const qint64 limit = BibleRawGapIndex::scanLimit(integerKeys);
    // With keys 1, 2 and 5 and a limit of at least 5, this adds 1 to 5, so 3 and 4 are offered
    // too. A stored key above the limit stays in the list, but the missing numbers between the
    // limit and that key are not filled in.
    for (qint64 number = 1, last = std::min(*highest, limit); number <= last; ++number)
        numbers.push_back(number);
    if (book.verseSpans) {
        for (const BibleVerseSpan& span : *book.verseSpans) {
            // Reversed spans must be dropped here, because the loop below stops only on reaching
            // `last`.
            if (span.chapter != chapterNumber || span.endVerse < span.startVerse) continue;
            // A span longer than the limit is damaged data; it is offered up to the limit.
            const bool tooLong = quint64(span.endVerse) - quint64(span.startVerse) > quint64(limit);
            // The sum cannot overflow: it is taken only when startVerse + limit lies below
            // endVerse.
            const qint64 last = tooLong ? span.startVerse + limit : span.endVerse;
            for (qint64 verse = span.startVerse;; ++verse) {
                numbers.push_back(verse);
                if (verse == last) break;
            }
        }
    }
    // The three sources overlap, and coversAll relies on ascending numbers without repeats.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return QList<qint64>(numbers.cbegin(), numbers.cend());
}

namespace {

// The state stays `checking` when there is no quality index or it has no entry for this verse.
// blocksExport is left for the caller to set, since the answer differs between merged spans and
// single verses.
BibleContentQualityNotice noticeFor(const BibleBook& book, qint64 chapter, qint64 verse,
                                    BibleTranslation translation,
                                    const std::optional<BibleContentQualityIndex>& contentQuality) {
    BibleContentQualityNotice notice;
    notice.state = BibleContentQualityState::checking;
    notice.translation = rawValue(translation);
    if (contentQuality) {
        notice.translation = contentQuality->translation;
        notice.state = contentQuality->states.value(BibleCoordinate{book.name, chapter, verse},
                                                    BibleContentQualityState::checking);
    }
    notice.book = book.name;
    notice.chapter = chapter;
    notice.verse = verse;
    return notice;
}

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

}  // namespace

Result<QList<SermonDataService::BibleVerseUnit>> SermonDataService::verseUnits(
    const BibleBook& book, qint64 chapterNumber, const QList<qint64>& verseNumbers,
    BibleTranslation translation, const BibleRawGapIndex& rawGaps,
    const std::optional<BibleContentQualityIndex>& contentQuality) {
    const QString chapterText = QString::number(chapterNumber);
    const auto chapter = book.chapters.constFind(chapterText);
    if (chapter == book.chapters.constEnd()) {
        return std::unexpected(sermonLookupError(rawValue(translation) + QLatin1Char(' ') + book.name +
                                                 QStringLiteral("에는 ") + chapterText +
                                                 QStringLiteral("장이 없습니다.")));
    }
    QList<BibleVerseSpan> spans;
    if (book.verseSpans) {
        for (const BibleVerseSpan& span : *book.verseSpans)
            if (span.chapter == chapterNumber) spans.append(span);
    }
    const auto hasGap = [&](qint64 verse) {
        return rawGaps.kinds.contains(BibleCoordinate{book.name, chapterNumber, verse});
    };
    QList<bool> spanDone(spans.size(), false);
    QList<BibleVerseUnit> units;
    for (const qint64 verse : verseNumbers) {
        const auto span = std::find_if(spans.cbegin(), spans.cend(), [verse](const BibleVerseSpan& s) {
            return s.startVerse <= verse && verse <= s.endVerse;
        });
        if (span != spans.cend()) {
            const qsizetype spanIndex = span - spans.cbegin();
            // Asking for 3 and 4 of a merged 3-4 gives one unit, placed where 3 was asked for.
            // Asking for 4 alone gives the same whole unit, so a result can start before the first
            // number requested.
            if (spanDone[spanIndex]) continue;
            spanDone[spanIndex] = true;
            // A span's text is looked up under its first verse only. If that is blank the whole
            // call fails, unlike a blank single verse, which gets a placeholder.
            const QString stored = chapter->value(QString::number(span->startVerse));
            if (isBlank(stored)) {
                return std::unexpected(sermonLookupError(
                    rawValue(translation) + QStringLiteral(" 원본에서 ") + book.name + QLatin1Char(' ') +
                    chapterText + QStringLiteral("장 ") + QString::number(span->startVerse) +
                    QLatin1Char('-') + QString::number(span->endVerse) +
                    QStringLiteral("절 합절 본문을 찾지 못했습니다.")));
            }
            BibleVerseUnit unit{span->startVerse, span->endVerse, stored, true, {}};
            // The span's text stands for its gaps, so they never block export. The gap scan
            // records no verse beyond its limit, so a damaged, very long span is walked no
            // further than that.
            const qint64 gapLimit = BibleRawGapIndex::scanLimit(chapter->size());
            const qint64 last = std::min(span->endVerse, gapLimit);
            for (qint64 covered = std::max<qint64>(span->startVerse, 1); covered <= last; ++covered) {
                if (!hasGap(covered)) continue;
                BibleContentQualityNotice notice =
                    noticeFor(book, chapterNumber, covered, translation, contentQuality);
                notice.blocksExport = false;
                unit.contentQualityNotices.append(notice);
            }
            units.append(std::move(unit));
            continue;
        }
        BibleVerseUnit unit{verse, verse, chapter->value(QString::number(verse)), true, {}};
        std::optional<BibleContentQualityState> state;
        if (hasGap(verse)) {
            BibleContentQualityNotice notice =
                noticeFor(book, chapterNumber, verse, translation, contentQuality);
            // Only a confirmed omission lets export go on; a verse still in `checking`, as it is
            // without a quality index, blocks it.
            notice.blocksExport = notice.state != BibleContentQualityState::confirmedOmission;
            state = notice.state;
            unit.contentQualityNotices.append(notice);
        }
        if (isBlank(unit.text)) {
            // A blank verse with no recorded gap has no state, so it gets the `checking` label and
            // no notice. A gap whose text is not blank keeps that text along with its notice.
            unit.text = QLatin1Char('[') + label(state.value_or(BibleContentQualityState::checking)) +
                        QLatin1Char(']');
            unit.hasOriginalBody = false;
        }
        units.append(std::move(unit));
    }
    return units;
}

}  // namespace vm
