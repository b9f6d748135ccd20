/*
 * Turns content units and table of contents entries into JSON objects and back, and builds the
 * title path shown for a unit. Writing hands nested values to their own toJson or to writeRecords;
 * reading goes through readObject, whose callback takes the fields one at a time from an
 * ObjectReader and builds the record only once all of them have been read. Each key is spelled in
 * both directions, so a renamed key must change in the writer and the reader together.
 */
#include "doctrinecore/ContentUnits.h"

#include <QStringList>

namespace vm {

using namespace doctrine_detail;

QString ContentUnit::hierarchyDisplayPath() const {
    return joinedDisplayTitles(hierarchy);
}

QString joinedDisplayTitles(const QList<HierarchyComponent>& hierarchy) {
    QStringList titles;
    titles.reserve(hierarchy.size());
    // An empty title still takes its place: titles "A", "" and "B" give two separators with
    // nothing between them. An empty hierarchy gives an empty string.
    for (const HierarchyComponent& component : hierarchy) titles.append(component.displayTitle);
    return titles.join(QStringLiteral(" \u203A "));
}

QJsonObject ContentUnit::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("editionID"), editionID.toJson()},
        {QStringLiteral("regulationID"), regulationID.toJson()},
        {QStringLiteral("hierarchy"), writeRecords(hierarchy)},
        {QStringLiteral("blocks"), writeRecords(blocks)},
        {QStringLiteral("sourcePosition"), sourcePosition.toJson()},
    };
}

json::JsonResult<ContentUnit> ContentUnit::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<ContentUnit>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<ContentUnit> {
            VM_DOCTRINE_TRY(id, requiredRecord<ContentUnitID>(r, QStringLiteral("id")));
            VM_DOCTRINE_TRY(editionID, requiredRecord<EditionID>(r, QStringLiteral("editionID")));
            VM_DOCTRINE_TRY(regulationID, requiredRecord<RegulationID>(r, QStringLiteral("regulationID")));
            VM_DOCTRINE_TRY(hierarchy, requiredRecords<HierarchyComponent>(r, QStringLiteral("hierarchy")));
            VM_DOCTRINE_TRY(blocks, requiredRecords<ContentBlock>(r, QStringLiteral("blocks")));
            VM_DOCTRINE_TRY(sourcePosition,
                            requiredRecord<SourcePosition>(r, QStringLiteral("sourcePosition")));
            // The values are matched to members by position, so this order must follow the
            // declaration order of ContentUnit.
            return ContentUnit{id, editionID, regulationID, hierarchy, blocks, sourcePosition};
        });
}

QJsonObject TableOfContentsEntry::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("title"), title},
        {QStringLiteral("depth"), depth},
        {QStringLiteral("unitID"), unitID.toJson()},
        {QStringLiteral("sourcePosition"), sourcePosition.toJson()},
    };
}

json::JsonResult<TableOfContentsEntry> TableOfContentsEntry::fromJson(const QJsonValue& value,
                                                                      const json::Path& path) {
    return readObject<TableOfContentsEntry>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<TableOfContentsEntry> {
            VM_DOCTRINE_TRY(id, r.requiredString(QStringLiteral("id")));
            VM_DOCTRINE_TRY(title, r.requiredString(QStringLiteral("title")));
            VM_DOCTRINE_TRY(depth, requiredInt64(r, QStringLiteral("depth")));
            VM_DOCTRINE_TRY(unitID, requiredRecord<ContentUnitID>(r, QStringLiteral("unitID")));
            VM_DOCTRINE_TRY(sourcePosition,
                            requiredRecord<SourcePosition>(r, QStringLiteral("sourcePosition")));
            // Both id and title are plain strings here, so swapping them would still compile and
            // silently exchange the two.
            return TableOfContentsEntry{id, title, depth, unitID, sourcePosition};
        });
}

}  // namespace vm
