/*
 * Formats verse units into numbered lines and bracketed headings, and answers small questions
 * about Bible books, verse ranges and typed references. A caller checks a range with coversAll
 * before expanding it with numbersFrom, then hands the verse units built from those numbers to
 * verseList and to the helpers that gather notices and look for original text. The functions share
 * no state with one another.
 */
#include "Vellumark/sermon/BibleTextLayout.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace vm::bibletext {

const BibleIndex::Alias* bookAlias(const BibleIndex& index, const QString& compactReference, QString* rest) {
    for (const BibleIndex::Alias& alias : index.aliases) {
        // The first match wins, not the longest, so an alias that begins another one has to come
        // after it in index.aliases or the longer one is never reached.
        if (compactReference.startsWith(alias.alias)) {
            if (rest) *rest = compactReference.mid(alias.alias.size());
            // Points into index.aliases, so it is good only while the index lives and that list is
            // left unchanged.
            return &alias;
        }
    }
    return nullptr;
}

std::optional<qint64> highestChapterNumber(const BibleBook& book) {
    std::optional<qint64> highest;
    for (auto chapter = book.chapters.constBegin(); chapter != book.chapters.constEnd(); ++chapter) {
        // Keys are text, so they are compared as parsed numbers: "10" beats "9" here, though it
        // sorts before it as a string.
        if (const auto number = bibleNumberKey(chapter.key()))
            highest = highest ? std::max(*highest, *number) : *number;
    }
    return highest;
}

bool coversAll(const QList<qint64>& available, qint64 first, qint64 last) {
    if (last < first) return false;
    const auto start = std::lower_bound(available.cbegin(), available.cend(), first);
    if (start == available.cend() || *start != first) return false;
    // The numbers are ascending and unique, so the run is whole exactly when the entry
    // (last − first) places further on is `last`.
    const quint64 span = quint64(last) - quint64(first);
    // With 1, 2, 3, 5 available, a request for 2 to 5 gives span 3 and remaining 3, so it fails
    // before the iterator is moved past the end; 2 to 3 gives span 1 and finds 3 there.
    const quint64 remaining = quint64(available.cend() - start);
    return span < remaining && *(start + qsizetype(span)) == last;
}

QList<qint64> numbersFrom(qint64 first, qint64 last) {
    QList<qint64> numbers;
    if (last < first) return numbers;
    numbers.reserve(qsizetype(last - first + 1));
    // The test sits after the append and before the increment, so a range ending at the largest
    // qint64 does not overflow.
    for (qint64 number = first;; ++number) {
        numbers.append(number);
        if (number == last) break;
    }
    return numbers;
}

QString verseLine(const VerseUnit& unit) {
    QString line = QString::number(unit.startVerse) + QStringLiteral(". ");
    if (unit.endVerse != unit.startVerse)
        line += QLatin1Char('[') + QString::number(unit.startVerse) + QLatin1Char('-') +
                QString::number(unit.endVerse) + QStringLiteral("절] ");
    return line + unit.text;
}

QString verseList(const QList<VerseUnit>& units) {
    QStringList lines;
    lines.reserve(units.size());
    for (const VerseUnit& unit : units) lines.append(verseLine(unit));
    return lines.join(QLatin1Char('\n'));
}

QString heading(const QString& referenceForm, BibleTranslation translation, bool includesTranslationName) {
    if (!includesTranslationName) return QLatin1Char('[') + referenceForm + QLatin1Char(']');
    return QLatin1Char('[') + rawValue(translation) + QStringLiteral(" \u00B7 ") + referenceForm +
           QLatin1Char(']');
}

QList<BibleContentQualityNotice> firstNoticeOfEachID(const QList<VerseUnit>& units) {
    QList<BibleContentQualityNotice> notices;
    QSet<QString> seen;
    for (const VerseUnit& unit : units) {
        for (const BibleContentQualityNotice& notice : unit.contentQualityNotices) {
            const QString id = notice.id();
            if (seen.contains(id)) continue;
            seen.insert(id);
            notices.append(notice);
        }
    }
    return notices;
}

bool anyOriginalBody(const QList<VerseUnit>& units) {
    return std::any_of(units.cbegin(), units.cend(),
                       [](const VerseUnit& unit) { return unit.hasOriginalBody; });
}

bool hasCommaBetweenDigits(const QString& typed) {
    // Whitespace may stand beside the comma: compact() removes it too.
    static const QRegularExpression pattern(QStringLiteral("\\d[\\s,]*,[\\s,]*\\d"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(typed).hasMatch();
}

}  // namespace vm::bibletext
