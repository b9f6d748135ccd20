/*
 * Converts content blocks, with their tables and images, to JSON and back. A block writes its
 * table and image through their own toJson, and a table does the same for its cells, so the JSON
 * nests as the values do. Reading follows the same nesting and hands the first error up, so no
 * half-read block comes out.
 */
#include "doctrinecore/ContentBlocks.h"

namespace vm {

using namespace doctrine_detail;

QJsonObject TableCell::toJson() const {
    return QJsonObject{
        {QStringLiteral("rawText"), rawText},
        {QStringLiteral("rowSpan"), rowSpan},
        {QStringLiteral("columnSpan"), columnSpan},
        {QStringLiteral("isHeader"), isHeader},
    };
}

json::JsonResult<TableCell> TableCell::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<TableCell>(value, path, [](const json::ObjectReader& r) -> json::JsonResult<TableCell> {
        VM_DOCTRINE_TRY(rawText, r.requiredString(QStringLiteral("rawText")));
        VM_DOCTRINE_TRY(rowSpan, requiredInt64(r, QStringLiteral("rowSpan")));
        VM_DOCTRINE_TRY(columnSpan, requiredInt64(r, QStringLiteral("columnSpan")));
        VM_DOCTRINE_TRY(isHeader, r.requiredBool(QStringLiteral("isHeader")));
        // Filled by position: rowSpan and columnSpan share a type, so swapping them would compile
        // and turn a cell of 2 rows by 1 column into one of 1 by 2.
        return TableCell{rawText, rowSpan, columnSpan, isHeader};
    });
}

QJsonObject TableContent::toJson() const {
    // Rows have no object of their own: a table of two rows with one cell each is written as
    // {"rows": [[cell], [cell]]}.
    return QJsonObject{{QStringLiteral("rows"),
                        writeArray(rows, [](const QList<TableCell>& row) { return writeRecords(row); })}};
}

json::JsonResult<TableContent> TableContent::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<TableContent>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<TableContent> {
            // A row is a bare array, so it is unpacked here instead of through readObject. Rows
            // are read one by one and their lengths are not compared, so they may differ.
            const auto readRow = [](const QJsonValue& row,
                                    const json::Path& rowPath) -> json::JsonResult<QList<TableCell>> {
                auto cells = json::toArray(row, rowPath);
                if (!cells)
                    return std::unexpected(cells.error());
                // rowPath is handed on so that an error in a cell can be placed within its row.
                return readArray<TableCell>(*cells, rowPath, [](const QJsonValue& v, const json::Path& p) {
                    return TableCell::fromJson(v, p);
                });
            };
            VM_DOCTRINE_TRY(rows, requiredArrayOf<QList<TableCell>>(r, QStringLiteral("rows"), readRow));
            return TableContent{rows};
        });
}

QJsonObject ImageContent::toJson() const {
    QJsonObject out{
        {QStringLiteral("resourcePath"), resourcePath},
        {QStringLiteral("alternativeText"), alternativeText},
    };
    writeOptional(out, QStringLiteral("caption"), caption, [](const QString& s) { return QJsonValue(s); });
    return out;
}

json::JsonResult<ImageContent> ImageContent::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<ImageContent>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<ImageContent> {
            VM_DOCTRINE_TRY(resourcePath, r.requiredString(QStringLiteral("resourcePath")));
            VM_DOCTRINE_TRY(alternativeText, r.requiredString(QStringLiteral("alternativeText")));
            // An absent caption is not an error; only a failed read is. What goes into the struct
            // is the inner optional.
            const auto caption = r.optionalString(QStringLiteral("caption"));
            if (!caption)
                return std::unexpected(caption.error());
            return ImageContent{resourcePath, alternativeText, *caption};
        });
}

QJsonObject ContentBlock::toJson() const {
    QJsonObject out{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("sourcePosition"), sourcePosition.toJson()},
    };
    writeOptional(out, QStringLiteral("rawText"), rawText, [](const QString& s) { return QJsonValue(s); });
    writeOptional(out, QStringLiteral("table"), table, [](const TableContent& t) { return t.toJson(); });
    writeOptional(out, QStringLiteral("image"), image, [](const ImageContent& i) { return i.toJson(); });
    return out;
}

json::JsonResult<ContentBlock> ContentBlock::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<ContentBlock>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<ContentBlock> {
            VM_DOCTRINE_TRY(id, requiredRecord<ContentBlockID>(r, QStringLiteral("id")));
            VM_DOCTRINE_TRY(kind, requiredEnum<ContentBlockKind>(r, QStringLiteral("kind")));
            // The macro unwraps the result only, so rawText, table and image are still optionals
            // below. Nothing here matches them against kind, so a caller should test the optional
            // before using a block's table or image.
            VM_DOCTRINE_TRY(rawText, r.optionalString(QStringLiteral("rawText")));
            VM_DOCTRINE_TRY(table, optionalRecord<TableContent>(r, QStringLiteral("table")));
            VM_DOCTRINE_TRY(image, optionalRecord<ImageContent>(r, QStringLiteral("image")));
            VM_DOCTRINE_TRY(sourcePosition,
                            requiredRecord<SourcePosition>(r, QStringLiteral("sourcePosition")));
            // sourcePosition comes last here though toJson names it third: braces go by position,
            // while QJsonObject finds its keys by name.
            return ContentBlock{id, kind, rawText, table, image, sourcePosition};
        });
}

}  // namespace vm
