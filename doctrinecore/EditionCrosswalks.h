#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <set>

#include "doctrinecore/ContentUnits.h"
#include "doctrinecore/DoctrineEditions.h"
#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"

namespace vm {

enum class ComparisonChange { modified, added, deleted, moved, renumbered, split, merged, reviewRequired };
template <>
struct RawValues<ComparisonChange> {
    static constexpr std::array<std::string_view, 8> names{
        "modified", "added", "deleted", "moved", "renumbered", "split", "merged", "reviewRequired"};
};

enum class CrosswalkReviewStatus { reviewed, reviewRequired };
template <>
struct RawValues<CrosswalkReviewStatus> {
    static constexpr std::array<std::string_view, 2> names{"reviewed", "reviewRequired"};
};

// A set of changes; its JSON is an array whose order means nothing.
using ComparisonChangeSet = std::set<ComparisonChange>;

// Evidence that a crosswalk was checked against the official publication.
struct CrosswalkEvidence {
    SourcePosition sourcePosition;
    QString note;

    auto fields() const { return std::tie(sourcePosition, note); }
    VM_DOCTRINE_VALUE_SEMANTICS(CrosswalkEvidence)

    QJsonObject toJson() const;
    static json::JsonResult<CrosswalkEvidence> fromJson(const QJsonValue& value,
                                                        const json::Path& path = QStringLiteral("root"));
};

// A prepared mapping from units of one edition to units of another, with its classification.
struct EditionCrosswalk {
    CrosswalkID id;
    EditionID sourceEditionID;
    EditionID targetEditionID;
    QList<ContentUnitID> sourceUnitIDs;
    QList<ContentUnitID> targetUnitIDs;
    ComparisonChangeSet changes;
    CrosswalkReviewStatus reviewStatus = CrosswalkReviewStatus::reviewRequired;
    QList<CrosswalkEvidence> evidence;

    auto fields() const {
        return std::tie(id, sourceEditionID, targetEditionID, sourceUnitIDs, targetUnitIDs, changes,
                        reviewStatus, evidence);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(EditionCrosswalk)

    QJsonObject toJson() const;
    static json::JsonResult<EditionCrosswalk> fromJson(const QJsonValue& value,
                                                       const json::Path& path = QStringLiteral("root"));
};

// One row of an edition comparison, keyed by its crosswalk's identifier.
struct DoctrineComparisonResult {
    CrosswalkID id;
    QList<ContentUnit> sourceUnits;
    QList<ContentUnit> targetUnits;
    ComparisonChangeSet changes;
    CrosswalkReviewStatus reviewStatus = CrosswalkReviewStatus::reviewRequired;
    QList<CrosswalkEvidence> evidence;

    DoctrineComparisonResult() = default;
    DoctrineComparisonResult(CrosswalkID id, QList<ContentUnit> sourceUnits, QList<ContentUnit> targetUnits,
                             ComparisonChangeSet changes, CrosswalkReviewStatus reviewStatus,
                             QList<CrosswalkEvidence> evidence);
    // A row of `crosswalk` over units the caller resolved, used as given. An unreviewed row
    // gains `reviewRequired`; `modified` is dropped when both sides read the same once white
    // space is collapsed (under canonical equivalence).
    DoctrineComparisonResult(const EditionCrosswalk& crosswalk, QList<ContentUnit> sourceUnits,
                             QList<ContentUnit> targetUnits);

    auto fields() const { return std::tie(id, sourceUnits, targetUnits, changes, reviewStatus, evidence); }
    VM_DOCTRINE_VALUE_SEMANTICS(DoctrineComparisonResult)

    QJsonObject toJson() const;
    static json::JsonResult<DoctrineComparisonResult> fromJson(const QJsonValue& value,
                                                               const json::Path& path = QStringLiteral("root"));

private:
    // The text of the units' blocks as the comparison sees it: every block's text by payload,
    // joined with single spaces, every white-space run collapsed to one space, no space at
    // either end.
    static QString whitespaceNormalizedText(const QList<ContentUnit>& units);
};

}  // namespace vm
