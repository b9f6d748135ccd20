#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "doctrinecore/DoctrineEditions.h"
#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"

namespace vm {

enum class TextOffsetEncoding { utf16 };
template <>
struct RawValues<TextOffsetEncoding> {
    static constexpr std::array<std::string_view, 1> names{"utf16"};
};

// A stretch of a field's stored text, in UTF-16 code units.
struct TextOffsetRange {
    qint64 location = 0;
    qint64 length = 0;
    TextOffsetEncoding encoding = TextOffsetEncoding::utf16;

    // The encoding has one value, so location and length decide.
    auto fields() const { return std::tie(location, length, encoding); }
    VM_DOCTRINE_VALUE_SEMANTICS(TextOffsetRange)

    QJsonObject toJson() const;
    static json::JsonResult<TextOffsetRange> fromJson(const QJsonValue& value,
                                                      const json::Path& path = QStringLiteral("root"));
};

enum class SearchMatchKind { bodyText, hierarchyTitle, regulationTitle, tableCellText };
template <>
struct RawValues<SearchMatchKind> {
    static constexpr std::array<std::string_view, 4> names{"bodyText", "hierarchyTitle", "regulationTitle",
                                                           "tableCellText"};
};

// Which field holds a hit, and where in its stored text.
struct SearchMatchLocation {
    SearchMatchKind kind = SearchMatchKind::bodyText;
    std::optional<ContentBlockID> blockID;
    std::optional<TextOffsetRange> originalTextRange;
    std::optional<QString> hierarchyComponentID;
    std::optional<qint64> tableRow;
    std::optional<qint64> tableColumn;  // index in the row's list of cells; spans are not counted

    auto fields() const {
        return std::tie(kind, blockID, originalTextRange, hierarchyComponentID, tableRow, tableColumn);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(SearchMatchLocation)

    QJsonObject toJson() const;
    static json::JsonResult<SearchMatchLocation> fromJson(const QJsonValue& value,
                                                          const json::Path& path = QStringLiteral("root"));
};

// One hit of the full-text search.
struct SearchResult {
    QString id;
    EditionID editionID;
    RegulationID regulationID;
    ContentUnitID unitID;
    SearchMatchLocation matchLocation;
    QString excerpt;
    SourcePosition sourcePosition;

    auto fields() const {
        return std::tie(id, editionID, regulationID, unitID, matchLocation, excerpt, sourcePosition);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(SearchResult)

    QJsonObject toJson() const;
    static json::JsonResult<SearchResult> fromJson(const QJsonValue& value,
                                                   const json::Path& path = QStringLiteral("root"));
};

}  // namespace vm
