/*
 * Turns the reader's bookmarks, recently opened units and last reading positions into JSON and
 * back. Writers build a QJsonObject; readers run a lambda under readObject that fetches the
 * members by key and then puts them together as one value. The library state sits on top and hands
 * its list entries and map values to the smaller types. Writer and reader agree only through their
 * key strings, so a key changed in one has to change in the other.
 */
#include "doctrinecore/ReaderLibraryState.h"

namespace vm {

using namespace doctrine_detail;

// The time has to be finite to survive the trip, because JSON has no number for infinity or NaN. A
// createdAt of 86400, one day into 2001, is written as the plain number 86400.
QJsonObject DoctrineBookmark::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("editionID"), editionID.toJson()},
        {QStringLiteral("regulationID"), regulationID.toJson()},
        {QStringLiteral("unitID"), unitID.toJson()},
        {QStringLiteral("createdAt"), createdAt},
    };
}

// Members are fetched one after another, and the first that fails ends the read with its error, so
// no half-filled bookmark gets out.
json::JsonResult<DoctrineBookmark> DoctrineBookmark::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<DoctrineBookmark>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DoctrineBookmark> {
            VM_DOCTRINE_TRY(id, requiredRecord<BookmarkID>(r, QStringLiteral("id")));
            VM_DOCTRINE_TRY(editionID, requiredRecord<EditionID>(r, QStringLiteral("editionID")));
            VM_DOCTRINE_TRY(regulationID, requiredRecord<RegulationID>(r, QStringLiteral("regulationID")));
            VM_DOCTRINE_TRY(unitID, requiredRecord<ContentUnitID>(r, QStringLiteral("unitID")));
            VM_DOCTRINE_TRY(createdAt, r.requiredDouble(QStringLiteral("createdAt")));
            // The braces fill the struct by position, so this order has to follow the declaration
            // order in the header.
            return DoctrineBookmark{id, editionID, regulationID, unitID, createdAt};
        });
}

QJsonObject DoctrineRecentItem::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("editionID"), editionID.toJson()},
        {QStringLiteral("regulationID"), regulationID.toJson()},
        {QStringLiteral("openedAt"), openedAt},
    };
}

// Unlike a bookmark, an item has no unitID key: the unit's identifier is stored under id and is
// read as a ContentUnitID.
json::JsonResult<DoctrineRecentItem> DoctrineRecentItem::fromJson(const QJsonValue& value,
                                                                  const json::Path& path) {
    return readObject<DoctrineRecentItem>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DoctrineRecentItem> {
            VM_DOCTRINE_TRY(id, requiredRecord<ContentUnitID>(r, QStringLiteral("id")));
            VM_DOCTRINE_TRY(editionID, requiredRecord<EditionID>(r, QStringLiteral("editionID")));
            VM_DOCTRINE_TRY(regulationID, requiredRecord<RegulationID>(r, QStringLiteral("regulationID")));
            VM_DOCTRINE_TRY(openedAt, r.requiredDouble(QStringLiteral("openedAt")));
            return DoctrineRecentItem{id, editionID, regulationID, openedAt};
        });
}

QJsonObject DoctrineLastReadPosition::toJson() const {
    QJsonObject out{
        {QStringLiteral("editionID"), editionID.toJson()},
        {QStringLiteral("regulationID"), regulationID.toJson()},
        {QStringLiteral("unitID"), unitID.toJson()},
    };
    writeOptional(out, QStringLiteral("blockID"), blockID,
                  [](const ContentBlockID& id) { return id.toJson(); });
    writeOptional(out, QStringLiteral("originalTextOffset"), originalTextOffset,
                  [](qint64 offset) { return QJsonValue(offset); });
    return out;
}

json::JsonResult<DoctrineLastReadPosition> DoctrineLastReadPosition::fromJson(const QJsonValue& value,
                                                                              const json::Path& path) {
    return readObject<DoctrineLastReadPosition>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DoctrineLastReadPosition> {
            VM_DOCTRINE_TRY(editionID, requiredRecord<EditionID>(r, QStringLiteral("editionID")));
            VM_DOCTRINE_TRY(regulationID, requiredRecord<RegulationID>(r, QStringLiteral("regulationID")));
            VM_DOCTRINE_TRY(unitID, requiredRecord<ContentUnitID>(r, QStringLiteral("unitID")));
            VM_DOCTRINE_TRY(blockID, optionalRecord<ContentBlockID>(r, QStringLiteral("blockID")));
            std::optional<qint64> offset;
            // A missing offset leaves the optional empty, but one that is present has to read as
            // an integer; a bad one fails the whole position instead of counting as missing.
            if (r.has(QStringLiteral("originalTextOffset"))) {
                VM_DOCTRINE_TRY(value, requiredInt64(r, QStringLiteral("originalTextOffset")));
                offset = value;
            }
            return DoctrineLastReadPosition{editionID, regulationID, unitID, blockID, offset};
        });
}

QJsonObject DoctrineUserLibraryState::toJson() const {
    return QJsonObject{
        {QStringLiteral("bookmarks"), writeRecords(bookmarks)},
        {QStringLiteral("recent"), writeRecords(recent)},
        {QStringLiteral("lastReadByEdition"),
         identifierMapToJson(lastReadByEdition,
                             [](const DoctrineLastReadPosition& p) { return p.toJson(); })},
    };
}

json::JsonResult<DoctrineUserLibraryState> DoctrineUserLibraryState::fromJson(const QJsonValue& value,
                                                                              const json::Path& path) {
    using Map = std::unordered_map<EditionID, DoctrineLastReadPosition>;
    return readObject<DoctrineUserLibraryState>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DoctrineUserLibraryState> {
            // All three members are required, so JSON without recent fails rather than reading as
            // a library with no recent items.
            VM_DOCTRINE_TRY(bookmarks, requiredRecords<DoctrineBookmark>(r, QStringLiteral("bookmarks")));
            VM_DOCTRINE_TRY(recent, requiredRecords<DoctrineRecentItem>(r, QStringLiteral("recent")));
            // The map is fetched as a raw value because its entries need their own conversion; the
            // member's path goes along so that errors are located below lastReadByEdition.
            VM_DOCTRINE_TRY(positions, r.required(QStringLiteral("lastReadByEdition")));
            VM_DOCTRINE_TRY(
                map, identifierMapFromJson<Map>(positions, r.memberPath(QStringLiteral("lastReadByEdition")),
                                                [](const QJsonValue& v, const json::Path& p) {
                                                    // Without p, fromJson would fall back to its default
                                                    // path, root, and an error would not tell which
                                                    // entry it came from.
                                                    return DoctrineLastReadPosition::fromJson(v, p);
                                                }));
            return DoctrineUserLibraryState{bookmarks, recent, map};
        });
}

}  // namespace vm
