/*
 * Builds valid-by-default records and small JSON helpers that the tests combine. The builders nest
 * from the bottom up: a position goes into blocks, blocks go into a unit, and the finished records
 * go into a corpus or through `roundTrip`. They keep no state, so two calls with the same
 * arguments give equal records, and a test changes the returned copy to get an odd case.
 */
#pragma once

// Small records built in code for the doctrine core's tests.

#include <QJsonDocument>
#include <optional>
#include <ostream>

#include "doctrinecore/DoctrineCorpus.h"
#include "doctrinecore/DoctrineSearchEngine.h"

namespace vm {
// Readable ranges in test failures.
inline void PrintTo(const TextOffsetRange& range, std::ostream* out) {
    *out << "{" << range.location << ", " << range.length << "}";
}
}  // namespace vm

namespace vm::fixtures {

// Text that does not parse leaves a null document, which comes back here as an empty array. A slip
// in a test's JSON therefore looks like `[]` and not like an error.
inline QJsonValue parseJson(const char* text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Whether `json` reads as a T.
template <class T>
bool reads(const char* json) {
    return T::fromJson(parseJson(json)).has_value();
}

// Writes a record and reads it back.
template <class T>
std::optional<T> roundTrip(const T& record) {
    // The record passes through real JSON bytes, so number and text formatting are tested along
    // with the field mapping.
    const QByteArray bytes = QJsonDocument(record.toJson()).toJson(QJsonDocument::Compact);
    auto back = T::fromJson(parseJson(bytes.constData()));
    // The read error is dropped. A failed read becomes an empty optional, which never equals the
    // original record in the caller's comparison.
    return back ? std::optional<T>(*back) : std::nullopt;
}

// Qt returns object keys sorted, so expected lists must be alphabetical, whatever order the record
// writes them in.
inline QStringList keysOf(const QJsonObject& object) {
    return object.keys();
}

// The ordinal also goes into the locator, so `position(3)` gives "p. 3". The builders below pass
// different ordinals, which makes a mixed-up position show as an unequal record.
inline SourcePosition position(qint64 ordinal = 1) {
    return SourcePosition{
        OfficialSource{QStringLiteral("교리와 장정"), QStringLiteral("https://example.org/book")},
        QStringLiteral("p. %1").arg(ordinal), ordinal};
}

inline ContentBlock textBlock(const QString& id, const QString& text,
                              ContentBlockKind kind = ContentBlockKind::paragraph) {
    // Just the text payload is set, whatever `kind` says.
    return ContentBlock{ContentBlockID(id), kind, text, std::nullopt, std::nullopt, position(10)};
}

inline ContentBlock tableBlock(const QString& id, const QList<QList<QString>>& rows) {
    TableContent table;
    for (const auto& row : rows) {
        QList<TableCell> cells;
        // Rows may differ in length. Each cell starts with both spans at 1 and no header flag.
        for (const QString& text : row) cells.append(TableCell{text, 1, 1, false});
        table.rows.append(cells);
    }
    return ContentBlock{ContentBlockID(id), ContentBlockKind::table, std::nullopt, table, std::nullopt,
                        position(11)};
}

inline ContentBlock imageBlock(const QString& id, const QString& alternativeText,
                               std::optional<QString> caption) {
    return ContentBlock{ContentBlockID(id),
                        ContentBlockKind::image,
                        std::nullopt,
                        std::nullopt,
                        ImageContent{QStringLiteral("images/%1.png").arg(id), alternativeText, caption},
                        position(12)};
}

inline ContentUnit unit(const QString& id, const QString& edition, const QString& regulation,
                        QList<ContentBlock> blocks = {}, QList<HierarchyComponent> hierarchy = {}) {
    return ContentUnit{ContentUnitID(id), EditionID(edition), RegulationID(regulation), hierarchy, blocks,
                       position(2)};
}

inline Edition edition(const QString& id) {
    return Edition{EditionID(id),
                   QStringLiteral("교리와 장정 ") + id,
                   2024,
                   QStringLiteral("2024-03-01"),
                   QStringLiteral("rev-1"),
                   QStringLiteral("1.0.0")};
}

inline Regulation regulation(const QString& id, const QString& edition,
                             const QString& name = QStringLiteral("규정")) {
    return Regulation{RegulationID(id), EditionID(edition), name, {QStringLiteral("1")}};
}

inline TableOfContentsEntry tocEntry(const QString& id, const QString& unitID) {
    return TableOfContentsEntry{id, QStringLiteral("제목 ") + id, 0, ContentUnitID(unitID), position(3)};
}

inline EditionCrosswalk crosswalk(const QString& id, const QString& from, const QString& to,
                                  QList<QString> sourceUnits, QList<QString> targetUnits,
                                  ComparisonChangeSet changes, CrosswalkReviewStatus status,
                                  int evidenceCount = 0) {
    // The unit lists start empty and are filled below, because a QString does not convert to an
    // identifier implicitly.
    EditionCrosswalk c{CrosswalkID(id), EditionID(from), EditionID(to), {}, {}, changes, status, {}};
    for (const QString& u : sourceUnits) c.sourceUnitIDs.append(ContentUnitID(u));
    for (const QString& u : targetUnits) c.targetUnitIDs.append(ContentUnitID(u));
    // A count of zero or less adds no evidence; a larger count adds equal items.
    for (int i = 0; i < evidenceCount; ++i)
        c.evidence.append(CrosswalkEvidence{position(4), QStringLiteral("대조함")});
    return c;
}

}  // namespace vm::fixtures
