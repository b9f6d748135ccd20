/*
 * Turns reader state into the decisions and words the screens show: which panel text a failed load
 * gets, whether a link can be offered, which comparison row is current and how it is titled, and
 * what an edition or bookmark is called. The functions keep no state and work from their arguments
 * and the header's constants. In the comparison, shownRow yields a zero-based row and header
 * expects one, adding 1 itself, so a raw index should be clamped before it is titled.
 */
#include "DoctrineDisciplineUI/DoctrineReaderViewRules.h"

#include <algorithm>

namespace vm {

// ---- Root view -----------------------------------------------------------------------------

QString DoctrineRootRules::unavailableDetail(const DoctrineDataSourceError& error) {
    // The outer switch has no default, so a compiler that warns about unhandled enumerators can
    // point out a new case. packError is consulted only under dataPack.
    switch (error.errorCase) {
        case DoctrineDataSourceError::Case::notLoaded:
        case DoctrineDataSourceError::Case::missingCorpusFile:
            return kNoApprovedText;
        case DoctrineDataSourceError::Case::dataPack:
            switch (error.packError.errorCase) {
                case DataPackError::Case::missingManifest:
                case DataPackError::Case::notValidated:
                case DataPackError::Case::distributionRightsNotApproved:
                case DataPackError::Case::noActivePack:
                    return kNoApprovedText;
                // A pack error not listed above is reported as unreadable, not as missing
                // approval.
                default:
                    return kUnreadable;
            }
        case DoctrineDataSourceError::Case::invalidCorpus:
        case DoctrineDataSourceError::Case::malformedCorpus:
            break;
    }
    return kUnreadable;
}

std::optional<QUrl> DoctrineRootRules::officialPageURL(const std::optional<QString>& host) {
    if (!host) return std::nullopt;
    const QString name = host->trimmed();
    // Only a host (and port) is taken: whatever else the value holds could send the link to
    // another page or scheme.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('@')) ||
        name.contains(QLatin1Char('?')) || name.contains(QLatin1Char('#')) ||
        name.contains(QLatin1Char('\\')))
        return std::nullopt;
    // StrictMode rejects malformed text instead of repairing it. Validity alone does not guarantee
    // a host, hence the second test.
    QUrl url(QStringLiteral("https://") + name, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // The path is set last and from the constant, so the setting decides only host and port.
    url.setPath(kOfficialPagePath);
    return url;
}

// ---- Compare screen ------------------------------------------------------------------------

QString DoctrineCompareRules::changeLabel(ComparisonChange change) {
    switch (change) {
        case ComparisonChange::modified:
            return QStringLiteral("수정");
        case ComparisonChange::added:
            return QStringLiteral("신설");
        case ComparisonChange::deleted:
            return QStringLiteral("삭제");
        case ComparisonChange::moved:
            return QStringLiteral("이동");
        case ComparisonChange::renumbered:
            return QStringLiteral("번호 변경");
        case ComparisonChange::split:
            return QStringLiteral("분할");
        case ComparisonChange::merged:
            return QStringLiteral("병합");
        case ComparisonChange::reviewRequired:
            return QStringLiteral("확인 필요");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<qsizetype> DoctrineCompareRules::shownRow(qint64 index, qsizetype count) {
    if (count <= 0) return std::nullopt;
    // With 12 rows, index 15 gives 11 and -3 gives 0. The empty case must leave first: std::clamp
    // is undefined when its upper bound, here -1, is below its lower one.
    return qsizetype(std::clamp<qint64>(index, 0, count - 1));
}

bool DoctrineCompareRules::canStepBack(qint64 index) {
    return index > 0;
}

// With 12 rows, index 10 can step and 11 cannot.
bool DoctrineCompareRules::canStepForward(qint64 index, qsizetype count) {
    return index + 1 < count;
}

QString DoctrineCompareRules::header(qsizetype shown, qsizetype count, const ComparisonChangeSet& changes) {
    QStringList labels;
    // The labels are compared as UCS-4 because QString's own comparison goes by UTF-16 units,
    // which puts surrogate pairs before U+E000 to U+FFFF.
    for (ComparisonChange change : changes) labels.append(changeLabel(change));
    // In the order of the labels' code points, not of the cases.
    std::sort(labels.begin(), labels.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    // Row 2 of 12 reads "3 / 12"; without labels no separator follows.
    QStringList parts{QStringLiteral("%1 / %2").arg(shown + 1).arg(count)};
    parts.append(labels);
    return parts.join(QStringLiteral(" · "));
}

// ---- Library -------------------------------------------------------------------------------

QString DoctrineLibraryRules::editionName(const QList<Edition>& editions, const std::optional<EditionID>& id,
                                          const QString& fallback) {
    // A missing identifier and an unknown one both end in the fallback.
    if (!id) return fallback;
    for (const Edition& edition : editions) {
        if (edition.id == *id) return edition.displayName;
    }
    return fallback;
}

QString DoctrineLibraryRules::bookmarkLabel(const DoctrineUserLibraryState& library,
                                            const ContentUnitID& unit) {
    const bool marked =
        std::any_of(library.bookmarks.cbegin(), library.bookmarks.cend(),
                    [&unit](const DoctrineBookmark& bookmark) { return bookmark.unitID == unit; });
    return marked ? QStringLiteral("즐겨찾기 해제") : QStringLiteral("즐겨찾기");
}

}  // namespace vm
