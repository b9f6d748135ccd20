/*
 * Converts search hits to JSON and back in nested layers: a text range lies in a match location,
 * which lies in a search result. Readers fetch their members by key under readObject and hand
 * nested records to the type concerned, so one bad value deep inside fails the whole hit. Apart
 * from the kind, the members of a location may be missing; those of a range or a result are
 * required.
 */
#include "doctrinecore/SearchResults.h"

namespace vm {

using namespace doctrine_detail;

// Location 4 with length 2 covers code units 4 and 5. The encoding is written by name, as utf16,
// and not as the enum's number.
QJsonObject TextOffsetRange::toJson() const {
    return QJsonObject{
        {QStringLiteral("location"), location},
        {QStringLiteral("length"), length},
        {QStringLiteral("encoding"), rawValue(encoding)},
    };
}

json::JsonResult<TextOffsetRange> TextOffsetRange::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<TextOffsetRange>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<TextOffsetRange> {
            VM_DOCTRINE_TRY(location, requiredInt64(r, QStringLiteral("location")));
            VM_DOCTRINE_TRY(length, requiredInt64(r, QStringLiteral("length")));
            VM_DOCTRINE_TRY(encoding, requiredEnum<TextOffsetEncoding>(r, QStringLiteral("encoding")));
            // Location and length have the same type, so swapping them here would compile
            // unnoticed. Whether the range fits its text cannot be checked at this point, as the
            // text is not at hand.
            return TextOffsetRange{location, length, encoding};
        });
}

QJsonObject SearchMatchLocation::toJson() const {
    QJsonObject out{{QStringLiteral("kind"), rawValue(kind)}};
    writeOptional(out, QStringLiteral("blockID"), blockID,
                  [](const ContentBlockID& id) { return id.toJson(); });
    writeOptional(out, QStringLiteral("originalTextRange"), originalTextRange,
                  [](const TextOffsetRange& range) { return range.toJson(); });
    writeOptional(out, QStringLiteral("hierarchyComponentID"), hierarchyComponentID,
                  [](const QString& id) { return QJsonValue(id); });
    writeOptional(out, QStringLiteral("tableRow"), tableRow, [](qint64 row) { return QJsonValue(row); });
    writeOptional(out, QStringLiteral("tableColumn"), tableColumn,
                  [](qint64 column) { return QJsonValue(column); });
    return out;
}

json::JsonResult<SearchMatchLocation> SearchMatchLocation::fromJson(const QJsonValue& value,
                                                                    const json::Path& path) {
    // The result has two layers: an error for a bad value and an empty optional for a missing key.
    // Without tableRow the read goes on with an empty row; with a tableRow that toInt64 refuses,
    // it stops.
    const auto optionalInt64 = [](const json::ObjectReader& r,
                                  const QString& key) -> json::JsonResult<std::optional<qint64>> {
        if (!r.has(key))
            return std::optional<qint64>{};
        VM_DOCTRINE_TRY(number, toInt64(r.object().value(key), r.memberPath(key)));
        return std::optional<qint64>(number);
    };
    // The lambda captures by reference to reach optionalInt64, which works because readObject
    // returns the finished result while that local still exists.
    return readObject<SearchMatchLocation>(
        value, path, [&](const json::ObjectReader& r) -> json::JsonResult<SearchMatchLocation> {
            VM_DOCTRINE_TRY(kind, requiredEnum<SearchMatchKind>(r, QStringLiteral("kind")));
            VM_DOCTRINE_TRY(blockID, optionalRecord<ContentBlockID>(r, QStringLiteral("blockID")));
            VM_DOCTRINE_TRY(range, optionalRecord<TextOffsetRange>(r, QStringLiteral("originalTextRange")));
            VM_DOCTRINE_TRY(componentID, r.optionalString(QStringLiteral("hierarchyComponentID")));
            VM_DOCTRINE_TRY(tableRow, optionalInt64(r, QStringLiteral("tableRow")));
            VM_DOCTRINE_TRY(tableColumn, optionalInt64(r, QStringLiteral("tableColumn")));
            // The kind is not matched against the optionals: a tableCellText hit without a row or
            // column still reads, so code that looks up the cell has to test both.
            return SearchMatchLocation{kind, blockID, range, componentID, tableRow, tableColumn};
        });
}

QJsonObject SearchResult::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("editionID"), editionID.toJson()},
        {QStringLiteral("regulationID"), regulationID.toJson()},
        {QStringLiteral("unitID"), unitID.toJson()},
        {QStringLiteral("matchLocation"), matchLocation.toJson()},
        {QStringLiteral("excerpt"), excerpt},
        {QStringLiteral("sourcePosition"), sourcePosition.toJson()},
    };
}

json::JsonResult<SearchResult> SearchResult::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<SearchResult>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<SearchResult> {
            VM_DOCTRINE_TRY(id, r.requiredString(QStringLiteral("id")));
            VM_DOCTRINE_TRY(editionID, requiredRecord<EditionID>(r, QStringLiteral("editionID")));
            VM_DOCTRINE_TRY(regulationID, requiredRecord<RegulationID>(r, QStringLiteral("regulationID")));
            VM_DOCTRINE_TRY(unitID, requiredRecord<ContentUnitID>(r, QStringLiteral("unitID")));
            // The location object is required even when it has little to say; one with only a
            // kind, such as regulationTitle, is enough.
            VM_DOCTRINE_TRY(matchLocation,
                            requiredRecord<SearchMatchLocation>(r, QStringLiteral("matchLocation")));
            VM_DOCTRINE_TRY(excerpt, r.requiredString(QStringLiteral("excerpt")));
            VM_DOCTRINE_TRY(sourcePosition,
                            requiredRecord<SourcePosition>(r, QStringLiteral("sourcePosition")));
            return SearchResult{id, editionID, regulationID, unitID, matchLocation, excerpt, sourcePosition};
        });
}

}  // namespace vm
