/*
 * Reads and writes crosswalks between two editions as JSON and builds the comparison result shown
 * for one. A crosswalk refers to its units by ID, while a result holds the units themselves, so
 * the caller resolves the IDs before constructing it. Building from a crosswalk adjusts the
 * recorded changes against the review status and the units' normalized text. Reading a stored
 * result takes its changes as they stand. Every reader stops at the first field that fails and
 * passes that error on.
 */
#include "doctrinecore/EditionCrosswalks.h"

#include "doctrinecore/DoctrineText.h"

namespace vm {

using namespace doctrine_detail;

namespace {
// Writes raw texts in the set's own iteration order, so the order of a list that was read in is
// not kept.
QJsonArray writeChanges(const ComparisonChangeSet& changes) {
    QJsonArray out;
    for (ComparisonChange change : changes) out.append(rawValue(change));
    return out;
}

// Reads the required "changes" array. One bad element fails the whole read, and repeated entries
// collapse when the list becomes a set.
json::JsonResult<ComparisonChangeSet> readChanges(const json::ObjectReader& r) {
    const auto readChange = [](const QJsonValue& v, const json::Path& p) -> json::JsonResult<ComparisonChange> {
        auto text = json::toString(v, p);
        if (!text)
            return std::unexpected(text.error());
        if (auto change = fromRawValue<ComparisonChange>(*text))
            return *change;
        // An unrecognised text is an error carrying the element's own path; it is not skipped,
        // since dropping it would silently lose a recorded change.
        return std::unexpected(json::JsonError{json::JsonError::Kind::UnknownValue, p.text(),
                                               QStringLiteral("unknown value \"%1\"").arg(*text)});
    };
    VM_DOCTRINE_TRY(list, requiredArrayOf<ComparisonChange>(r, QStringLiteral("changes"), readChange));
    return ComparisonChangeSet(list.begin(), list.end());
}

QJsonArray writeIDs(const QList<ContentUnitID>& ids) {
    return writeArray(ids, [](const ContentUnitID& id) { return id.toJson(); });
}

json::JsonResult<QList<ContentUnitID>> readIDs(const json::ObjectReader& r, const QString& key) {
    return requiredArrayOf<ContentUnitID>(r, key, &ContentUnitID::fromJson);
}

// The texts one block gives the comparison, chosen by payload and never by kind.
void appendBlockTexts(QStringList& out, const ContentBlock& block) {
    // The first payload present wins: a block with raw text contributes only that, even if it also
    // holds a table or image. A block with none of the three adds nothing.
    if (block.rawText) {
        out.append(*block.rawText);
    } else if (block.table) {
        // Cells go row by row, left to right as stored, each as a text of its own. Moving a cell
        // therefore changes the compared text, while regrouping the same cell sequence into other
        // rows does not.
        for (const auto& row : block.table->rows) {
            for (const TableCell& cell : row) out.append(cell.rawText);
        }
    } else if (block.image) {
        out.append(block.image->alternativeText);
        if (block.image->caption)
            out.append(*block.image->caption);
    }
}
}  // namespace

QJsonObject CrosswalkEvidence::toJson() const {
    return QJsonObject{
        {QStringLiteral("sourcePosition"), sourcePosition.toJson()},
        {QStringLiteral("note"), note},
    };
}

// The position is read before the note, so when both are faulty the error names the position.
json::JsonResult<CrosswalkEvidence> CrosswalkEvidence::fromJson(const QJsonValue& value,
                                                                const json::Path& path) {
    return readObject<CrosswalkEvidence>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<CrosswalkEvidence> {
            VM_DOCTRINE_TRY(sourcePosition,
                            requiredRecord<SourcePosition>(r, QStringLiteral("sourcePosition")));
            VM_DOCTRINE_TRY(note, r.requiredString(QStringLiteral("note")));
            return CrosswalkEvidence{sourcePosition, note};
        });
}

QJsonObject EditionCrosswalk::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("sourceEditionID"), sourceEditionID.toJson()},
        {QStringLiteral("targetEditionID"), targetEditionID.toJson()},
        {QStringLiteral("sourceUnitIDs"), writeIDs(sourceUnitIDs)},
        {QStringLiteral("targetUnitIDs"), writeIDs(targetUnitIDs)},
        {QStringLiteral("changes"), writeChanges(changes)},
        {QStringLiteral("reviewStatus"), rawValue(reviewStatus)},
        {QStringLiteral("evidence"), writeRecords(evidence)},
    };
}

// Checks each field by itself only: nothing here verifies that the two editions differ, that the
// ID lists are non-empty or that the IDs exist.
json::JsonResult<EditionCrosswalk> EditionCrosswalk::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<EditionCrosswalk>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<EditionCrosswalk> {
            VM_DOCTRINE_TRY(id, requiredRecord<CrosswalkID>(r, QStringLiteral("id")));
            VM_DOCTRINE_TRY(sourceEditionID, requiredRecord<EditionID>(r, QStringLiteral("sourceEditionID")));
            VM_DOCTRINE_TRY(targetEditionID, requiredRecord<EditionID>(r, QStringLiteral("targetEditionID")));
            VM_DOCTRINE_TRY(sourceUnitIDs, readIDs(r, QStringLiteral("sourceUnitIDs")));
            VM_DOCTRINE_TRY(targetUnitIDs, readIDs(r, QStringLiteral("targetUnitIDs")));
            VM_DOCTRINE_TRY(changes, readChanges(r));
            VM_DOCTRINE_TRY(reviewStatus,
                            requiredEnum<CrosswalkReviewStatus>(r, QStringLiteral("reviewStatus")));
            VM_DOCTRINE_TRY(evidence, requiredRecords<CrosswalkEvidence>(r, QStringLiteral("evidence")));
            return EditionCrosswalk{id,      sourceEditionID, targetEditionID, sourceUnitIDs, targetUnitIDs,
                                    changes, reviewStatus,    evidence};
        });
}

// Stores its arguments unchanged. Adjusting the changes is left to the constructor that takes a
// crosswalk.
DoctrineComparisonResult::DoctrineComparisonResult(CrosswalkID id_, QList<ContentUnit> sourceUnits_,
                                                   QList<ContentUnit> targetUnits_,
                                                   ComparisonChangeSet changes_,
                                                   CrosswalkReviewStatus reviewStatus_,
                                                   QList<CrosswalkEvidence> evidence_)
    : id(std::move(id_)),
      sourceUnits(std::move(sourceUnits_)),
      targetUnits(std::move(targetUnits_)),
      changes(std::move(changes_)),
      reviewStatus(reviewStatus_),
      evidence(std::move(evidence_)) {}

// Delegates first, so the body works on the members; the unit parameters have been moved from by
// then and must not be read. The changes are a copy, which leaves the crosswalk itself untouched.
DoctrineComparisonResult::DoctrineComparisonResult(const EditionCrosswalk& crosswalk,
                                                   QList<ContentUnit> sourceUnits_,
                                                   QList<ContentUnit> targetUnits_)
    : DoctrineComparisonResult(crosswalk.id, std::move(sourceUnits_), std::move(targetUnits_),
                               crosswalk.changes, crosswalk.reviewStatus, crosswalk.evidence) {
    // Keeps the set in step with the status: a crosswalk still awaiting review carries the change
    // even if its own list omitted it.
    if (reviewStatus == CrosswalkReviewStatus::reviewRequired)
        changes.insert(ComparisonChange::reviewRequired);
    // Drops "modified" when the two sides differ only in white space, block boundaries or
    // canonically equivalent spelling. For example, blocks "Move" and "out" on one side equal a
    // single block "Move  out" on the other. A difference in case still counts. Two sides without
    // any text also compare equal, so the change is dropped there too.
    if (changes.contains(ComparisonChange::modified) &&
        unicode::canonicallyEqual(whitespaceNormalizedText(sourceUnits),
                                  whitespaceNormalizedText(targetUnits))) {
        changes.erase(ComparisonChange::modified);
    }
}

// Flattens the units' texts in order into one string, with single spaces between words and none at
// either end.
QString DoctrineComparisonResult::whitespaceNormalizedText(const QList<ContentUnit>& units) {
    QStringList texts;
    for (const ContentUnit& unit : units) {
        for (const ContentBlock& block : unit.blocks) appendBlockTexts(texts, block);
    }
    // The joining space keeps the last word of one text apart from the first of the next; surplus
    // spaces from empty texts collapse below.
    const QString joined = texts.join(QLatin1Char(' '));
    QString out;
    out.reserve(joined.size());
    // A space is owed rather than written at once. With " a \n b ", the leading space is ignored
    // because the output is still empty, the middle run leaves one space before "b", and the
    // trailing one is never written, giving "a b".
    bool pendingSpace = false;
    doctrine_text::forEachCharacter(
        joined, [&](qsizetype, qsizetype) { pendingSpace = !out.isEmpty(); },
        [&](qsizetype offset, qsizetype length) {
            if (pendingSpace)
                out.append(QLatin1Char(' '));
            pendingSpace = false;
            // Copies the whole character, so combining marks stay with their base; the canonical
            // comparison deals with differing forms later.
            out.append(QStringView(joined).mid(offset, length));
        });
    return out;
}

QJsonObject DoctrineComparisonResult::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("sourceUnits"), writeRecords(sourceUnits)},
        {QStringLiteral("targetUnits"), writeRecords(targetUnits)},
        {QStringLiteral("changes"), writeChanges(changes)},
        {QStringLiteral("reviewStatus"), rawValue(reviewStatus)},
        {QStringLiteral("evidence"), writeRecords(evidence)},
    };
}

// Uses the memberwise constructor, so a stored result comes back with exactly the changes it was
// written with, and "modified" is not tested again against the units.
json::JsonResult<DoctrineComparisonResult> DoctrineComparisonResult::fromJson(const QJsonValue& value,
                                                                              const json::Path& path) {
    return readObject<DoctrineComparisonResult>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DoctrineComparisonResult> {
            VM_DOCTRINE_TRY(id, requiredRecord<CrosswalkID>(r, QStringLiteral("id")));
            VM_DOCTRINE_TRY(sourceUnits, requiredRecords<ContentUnit>(r, QStringLiteral("sourceUnits")));
            VM_DOCTRINE_TRY(targetUnits, requiredRecords<ContentUnit>(r, QStringLiteral("targetUnits")));
            VM_DOCTRINE_TRY(changes, readChanges(r));
            VM_DOCTRINE_TRY(reviewStatus,
                            requiredEnum<CrosswalkReviewStatus>(r, QStringLiteral("reviewStatus")));
            VM_DOCTRINE_TRY(evidence, requiredRecords<CrosswalkEvidence>(r, QStringLiteral("evidence")));
            return DoctrineComparisonResult(id, sourceUnits, targetUnits, changes, reviewStatus, evidence);
        });
}

}  // namespace vm
