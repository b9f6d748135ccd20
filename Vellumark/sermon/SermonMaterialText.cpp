/*
 * Builds the text of hymns and responsive readings, finds a hymn's picture, and joins rendered
 * passages into one. The three query methods start from the service's cached lookups and pass a
 * load failure on unchanged; on a cache miss the lookup loads on the calling thread. combine needs
 * no service: it works only on the passages it is given.
 */
#include <QSet>
#include <algorithm>

#include "Vellumark/sermon/BibleTextLayout.h"
#include "Vellumark/sermon/SermonDataService.h"

namespace vm {

Result<QString> SermonDataService::hymnText(const QString& query) {
    const auto found = hymn(query);
    if (!found) return std::unexpected(found.error());
    QString text = QStringLiteral("[찬송가 ") + QString::number(found->number) + QStringLiteral("장] <") +
                   found->title + QLatin1Char('>');
    // Without lyrics the result is the heading line alone, with no trailing line break.
    if (!found->lyrics.isEmpty()) text += QLatin1Char('\n') + found->lyrics;
    return text;
}

Result<QString> SermonDataService::responsiveReadingText(const QString& query) {
    const auto readings = loadedResponsiveReadings();
    if (!readings) return std::unexpected(readings.error());
    const Error unknown = sermonLookupError(QStringLiteral("교독문 번호를 확인해 주세요. 예: 교독문 1번"));
    // "1,2" would otherwise read as reading 12.
    if (bibletext::hasCommaBetweenDigits(query)) return std::unexpected(unknown);
    // The pattern is anchored at both ends: "교독문 1번" compacts to "교독문1번" and gives 1, as does a
    // bare "1", while any extra text gives nothing.
    const auto number = singleNumber(compact(query), QStringLiteral("^(?:교독문)?([0-9]+)(?:번)?$"));
    // An unreadable number and a number missing from the map both become the end iterator, so one
    // test covers them.
    const auto reading = number ? readings->constFind(*number) : readings->constEnd();
    if (reading == readings->constEnd()) return std::unexpected(unknown);
    QStringList lines{QStringLiteral("[교독문 ") + QString::number(reading->number) + QStringLiteral("번] ") +
                      reading->title};
    for (const ResponsiveReading::Line& line : reading->lines) {
        // This mark stays for every kind other than the two tested below.
        QString mark = QStringLiteral("\u25D1");
        if (line.kind == QLatin1String("leader"))
            mark = QStringLiteral("\u25CF");
        else if (line.kind == QLatin1String("congregation"))
            mark = QStringLiteral("\u25CB");
        lines.append(mark + QLatin1Char(' ') + line.text);
    }
    return lines.join(QLatin1Char('\n'));
}

Result<HymnImageResource> SermonDataService::hymnImageResource(const QString& query) {
    const auto found = hymn(query);
    if (!found) return std::unexpected(found.error());
    // Padded with zeros to three digits: hymn 1 looks for "001", hymn 23 for "023".
    const QString name = QString::asprintf("%03lld", static_cast<long long>(found->number));
    // Pictures ship with the program only; a base pack never supplies them.
    for (const char* extension : {"jpg", "JPG", "jpeg", "JPEG"}) {
        // Folders vary fastest, so a "jpg" in the last folder is preferred to a "JPG" in the
        // first.
        for (const char* folder : {"HymnImages", "Resources/HymnImages", ""}) {
            if (const auto url = m_bundle.url(name, QLatin1String(extension), QLatin1String(folder)))
                return HymnImageResource{found->number, found->title, *url};
        }
    }
    return std::unexpected(sermonLookupError(QStringLiteral("찬송가 ") + QString::number(found->number) +
                                             QStringLiteral("장 사진 파일을 앱에서 찾지 못했습니다.")));
}

namespace SermonMaterialCombination {

RenderedBibleText combine(const QList<RenderedBibleText>& passages) {
    RenderedBibleText combined;
    QList<BibleContentQualityNotice> notices;
    for (const RenderedBibleText& passage : passages) {
        if (!combined.text.isEmpty()) combined.text += QStringLiteral("\n\n");
        // Measured after the separator is added: behind a first passage of 10 units the second
        // starts at 12, so its range at 3 moves to 15.
        const qint64 offset = combined.text.size();  // UTF-16 units
        combined.text += passage.text;
        for (const TextRange& range : passage.continuousVerseNumberRanges)
            combined.continuousVerseNumberRanges.append(TextRange{range.location + offset, range.length});
        for (const BibleContentQualityNotice& notice : passage.contentQualityNotices)
            if (!notices.contains(notice)) notices.append(notice);
        combined.hasActualBibleBody = combined.hasActualBibleBody || passage.hasActualBibleBody;
    }
    // Ordered by id in code-point order, which differs from UTF-16 order outside the BMP.
    std::stable_sort(notices.begin(), notices.end(),
                     [](const BibleContentQualityNotice& a, const BibleContentQualityNotice& b) {
                         // For example, U+FF01 sorts before U+1F600 here, though the latter's
                         // first UTF-16 unit, D83D, is smaller. Different notices with the same id
                         // keep the order in which they were met.
                         const auto ua = a.id().toUcs4();
                         const auto ub = b.id().toUcs4();
                         return std::lexicographical_compare(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend());
                     });
    combined.contentQualityNotices = std::move(notices);
    return combined;
}

}  // namespace SermonMaterialCombination

}  // namespace vm
