#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "doctrinecore/DoctrineEditions.h"
#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"

namespace vm {

enum class ContentBlockKind {
    heading,
    narrative,
    article,
    paragraph,
    listItem,
    table,
    image,
    addendum,
    note,
    attachment
};
template <>
struct RawValues<ContentBlockKind> {
    static constexpr std::array<std::string_view, 10> names{"heading",  "narrative", "article", "paragraph",
                                                            "listItem", "table",     "image",   "addendum",
                                                            "note",     "attachment"};
};

// One cell of a table; spans are kept as stored, without default or bound.
struct TableCell {
    QString rawText;
    qint64 rowSpan = 0;
    qint64 columnSpan = 0;
    bool isHeader = false;

    auto fields() const { return std::tie(rawText, rowSpan, columnSpan, isHeader); }
    VM_DOCTRINE_VALUE_SEMANTICS(TableCell)

    QJsonObject toJson() const;
    static json::JsonResult<TableCell> fromJson(const QJsonValue& value,
                                                const json::Path& path = QStringLiteral("root"));
};

// Rows top to bottom, each its cells left to right; rows may differ in length.
struct TableContent {
    QList<QList<TableCell>> rows;

    auto fields() const { return std::tie(rows); }
    VM_DOCTRINE_VALUE_SEMANTICS(TableContent)

    QJsonObject toJson() const;
    static json::JsonResult<TableContent> fromJson(const QJsonValue& value,
                                                   const json::Path& path = QStringLiteral("root"));
};

// An image file of the data pack, by its path relative to the pack's root.
struct ImageContent {
    QString resourcePath;
    QString alternativeText;
    std::optional<QString> caption;

    auto fields() const { return std::tie(resourcePath, alternativeText, caption); }
    VM_DOCTRINE_VALUE_SEMANTICS(ImageContent)

    QJsonObject toJson() const;
    static json::JsonResult<ImageContent> fromJson(const QJsonValue& value,
                                                   const json::Path& path = QStringLiteral("root"));
};

// One block of a unit's body. Reading does not tie the payloads to the kind; the corpus
// check reports a block whose payloads do not match it.
struct ContentBlock {
    ContentBlockID id;
    ContentBlockKind kind = ContentBlockKind::paragraph;
    std::optional<QString> rawText;
    std::optional<TableContent> table;
    std::optional<ImageContent> image;
    SourcePosition sourcePosition;

    auto fields() const { return std::tie(id, kind, rawText, table, image, sourcePosition); }
    VM_DOCTRINE_VALUE_SEMANTICS(ContentBlock)

    QJsonObject toJson() const;
    static json::JsonResult<ContentBlock> fromJson(const QJsonValue& value,
                                                   const json::Path& path = QStringLiteral("root"));
};

}  // namespace vm
