#pragma once

// What the reader's screens decide, kept apart from the widgets: the unavailable panel's
// detail and the official page's address, the comparison's labels, header and stepping, the
// names of editions and the bookmark button's label.

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "doctrinecore/DoctrineDataSources.h"
#include "doctrinecore/EditionCrosswalks.h"
#include "doctrinecore/ReaderLibraryState.h"

namespace vm {

namespace DoctrineRootRules {

inline const QString kNoApprovedText = QStringLiteral(
    "현재 검증과 배포 허가를 마친 전문 자료가 없습니다. 전문·검색·비교·인용을 아직 사용할 수 없습니다.");
inline const QString kUnreadable = QStringLiteral(
    "자료를 읽거나 검증하지 못했습니다. 잘못된 원문을 표시하지 않도록 열기를 중단했습니다. 자료 상태를 다시 "
    "확인하세요.");
// The path of the church body's page of the 2025 edition; its host is a setting.
inline const QString kOfficialPagePath =
    QStringLiteral("/combination-resources/gyoriwa-jangjeong/gyoriwa-jangjeong-2025");

// No approved full text is installed, or the installed one could not be read or checked.
QString unavailableDetail(const DoctrineDataSourceError& error);
// The official page under `host`: a bare host name (an optional port allowed), over https.
// Nothing without a host or for anything else, such as a whole address or a path.
std::optional<QUrl> officialPageURL(const std::optional<QString>& host);

}  // namespace DoctrineRootRules

namespace DoctrineCompareRules {

QString changeLabel(ComparisonChange change);
// The row shown: the index clamped into the rows; none without rows.
std::optional<qsizetype> shownRow(qint64 index, qsizetype count);
bool canStepBack(qint64 index);
bool canStepForward(qint64 index, qsizetype count);
// "3 / 12 · 수정 · 이동": the 1-based position, the count and the labels in string order.
QString header(qsizetype shown, qsizetype count, const ComparisonChangeSet& changes);

}  // namespace DoctrineCompareRules

namespace DoctrineLibraryRules {

// The display name of the first edition with that identifier, else `fallback`.
QString editionName(const QList<Edition>& editions, const std::optional<EditionID>& id,
                    const QString& fallback);
// "즐겨찾기 해제" when any bookmark names the unit, whatever its edition.
QString bookmarkLabel(const DoctrineUserLibraryState& library, const ContentUnitID& unit);

}  // namespace DoctrineLibraryRules

}  // namespace vm
