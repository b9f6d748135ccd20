#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "doctrinecore/ContentBlocks.h"
#include "doctrinecore/DoctrineEditions.h"
#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"

namespace vm {

// The piece of the rule book the reader opens: one passage of one regulation in one edition.
// Display titles joined with " › ", none skipped, nothing trimmed.
QString joinedDisplayTitles(const QList<HierarchyComponent>& hierarchy);

struct ContentUnit {
    ContentUnitID id;
    EditionID editionID;
    RegulationID regulationID;
    QList<HierarchyComponent> hierarchy;
    QList<ContentBlock> blocks;
    SourcePosition sourcePosition;

    auto fields() const { return std::tie(id, editionID, regulationID, hierarchy, blocks, sourcePosition); }
    VM_DOCTRINE_VALUE_SEMANTICS(ContentUnit)

    // The hierarchy's display titles joined with " › ", none skipped, nothing trimmed.
    QString hierarchyDisplayPath() const;

    QJsonObject toJson() const;
    static json::JsonResult<ContentUnit> fromJson(const QJsonValue& value,
                                                  const json::Path& path = QStringLiteral("root"));
};

// One row of the flat table of contents; it belongs to the edition of the unit it names.
struct TableOfContentsEntry {
    QString id;
    QString title;
    qint64 depth = 0;  // any integer, carried unchanged
    ContentUnitID unitID;
    SourcePosition sourcePosition;

    auto fields() const { return std::tie(id, title, depth, unitID, sourcePosition); }
    VM_DOCTRINE_VALUE_SEMANTICS(TableOfContentsEntry)

    QJsonObject toJson() const;
    static json::JsonResult<TableOfContentsEntry> fromJson(const QJsonValue& value,
                                                           const json::Path& path = QStringLiteral("root"));
};

}  // namespace vm
