/*
 * Converts the manifest and its nested records to JSON and back, and the whole manifest to and
 * from bytes. Decoding parses the bytes, then passes the value to the manifest's fromJson, which
 * reads the nested records through the same helpers. A reader builds its record only after every
 * field has been read, so no half-filled record is returned. The checks here concern the form of
 * the JSON; values are not compared with each other or with files on disk.
 */
#include "doctrinecore/DataPackManifest.h"

#include <QJsonDocument>

namespace vm {

using namespace doctrine_detail;

QJsonObject CoreVersionCompatibility::toJson() const {
    QJsonObject out{{QStringLiteral("minimumInclusive"), minimumInclusive}};
    // The upper bound may be absent, so it goes through writeOptional with a converter for the
    // case where it is set, while the lower bound is written directly.
    writeOptional(out, QStringLiteral("maximumExclusive"), maximumExclusive,
                  [](const QString& s) { return QJsonValue(s); });
    return out;
}

json::JsonResult<CoreVersionCompatibility> CoreVersionCompatibility::fromJson(const QJsonValue& value,
                                                                              const json::Path& path) {
    return readObject<CoreVersionCompatibility>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<CoreVersionCompatibility> {
            VM_DOCTRINE_TRY(minimum, r.requiredString(QStringLiteral("minimumInclusive")));
            VM_DOCTRINE_TRY(maximum, r.optionalString(QStringLiteral("maximumExclusive")));
            // Both bounds stay as text: they are neither parsed as versions nor checked against
            // each other here.
            return CoreVersionCompatibility{minimum, maximum};
        });
}

QJsonObject DataPackEditionEntry::toJson() const {
    // These keys must stay the same as those in fromJson below, or a written entry could not be
    // read back.
    return QJsonObject{
        {QStringLiteral("editionID"), editionID.toJson()},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("editionYear"), editionYear},
        {QStringLiteral("officialWebPublicationDate"), officialWebPublicationDate},
        {QStringLiteral("materialRevision"), materialRevision},
        {QStringLiteral("contentRevision"), contentRevision},
        {QStringLiteral("rootUnitIDs"), writeRecords(rootUnitIDs)},
    };
}

json::JsonResult<DataPackEditionEntry> DataPackEditionEntry::fromJson(const QJsonValue& value,
                                                                      const json::Path& path) {
    return readObject<DataPackEditionEntry>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DataPackEditionEntry> {
            VM_DOCTRINE_TRY(editionID, requiredRecord<EditionID>(r, QStringLiteral("editionID")));
            VM_DOCTRINE_TRY(displayName, r.requiredString(QStringLiteral("displayName")));
            VM_DOCTRINE_TRY(editionYear, requiredInt64(r, QStringLiteral("editionYear")));
            VM_DOCTRINE_TRY(published, r.requiredString(QStringLiteral("officialWebPublicationDate")));
            VM_DOCTRINE_TRY(materialRevision, r.requiredString(QStringLiteral("materialRevision")));
            VM_DOCTRINE_TRY(contentRevision, r.requiredString(QStringLiteral("contentRevision")));
            VM_DOCTRINE_TRY(roots, requiredRecords<ContentUnitID>(r, QStringLiteral("rootUnitIDs")));
            // Filled by position. The publication date and the two revisions are adjacent strings,
            // so exchanging them would compile and put values in the wrong members.
            return DataPackEditionEntry{editionID,        displayName,     editionYear, published,
                                        materialRevision, contentRevision, roots};
        });
}

// The role is written as its name from RawValues rather than as a number, so the stored form does
// not depend on the numeric value of an enumerator.
QJsonObject DataPackFileEntry::toJson() const {
    return QJsonObject{
        {QStringLiteral("relativePath"), relativePath},
        {QStringLiteral("byteCount"), byteCount},
        {QStringLiteral("sha256"), sha256},
        {QStringLiteral("mediaType"), mediaType},
        {QStringLiteral("role"), rawValue(role)},
    };
}

json::JsonResult<DataPackFileEntry> DataPackFileEntry::fromJson(const QJsonValue& value,
                                                                const json::Path& path) {
    return readObject<DataPackFileEntry>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DataPackFileEntry> {
            VM_DOCTRINE_TRY(relativePath, r.requiredString(QStringLiteral("relativePath")));
            // The count is only what the manifest declares. It is not compared with the file here,
            // and the pack store later uses it as the limit when copying that file.
            VM_DOCTRINE_TRY(byteCount, requiredInt64(r, QStringLiteral("byteCount")));
            VM_DOCTRINE_TRY(sha256, r.requiredString(QStringLiteral("sha256")));
            VM_DOCTRINE_TRY(mediaType, r.requiredString(QStringLiteral("mediaType")));
            VM_DOCTRINE_TRY(role, requiredEnum<DataPackFileRole>(r, QStringLiteral("role")));
            // The path, the digest and the media type are all strings, so only their position
            // keeps them apart.
            return DataPackFileEntry{relativePath, byteCount, sha256, mediaType, role};
        });
}

// Nested records write themselves, so a new field of an edition or file entry is added in that
// record's functions and not here.
QJsonObject DataPackManifest::toJson() const {
    return QJsonObject{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("packVersion"), packVersion},
        {QStringLiteral("createdAt"), createdAt},
        {QStringLiteral("validationStatus"), rawValue(validationStatus)},
        {QStringLiteral("distributionRights"), rawValue(distributionRights)},
        {QStringLiteral("coreCompatibility"), coreCompatibility.toJson()},
        {QStringLiteral("editions"), writeRecords(editions)},
        {QStringLiteral("files"), writeRecords(files)},
    };
}

json::JsonResult<DataPackManifest> DataPackManifest::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<DataPackManifest>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DataPackManifest> {
            // The number is read but not compared with supportedSchemaVersion, so a manifest with
            // schema version 2 still decodes if its fields have the expected form.
            VM_DOCTRINE_TRY(schemaVersion, requiredInt64(r, QStringLiteral("schemaVersion")));
            VM_DOCTRINE_TRY(packVersion, r.requiredString(QStringLiteral("packVersion")));
            VM_DOCTRINE_TRY(createdAt, r.requiredString(QStringLiteral("createdAt")));
            VM_DOCTRINE_TRY(status,
                            requiredEnum<DataPackValidationStatus>(r, QStringLiteral("validationStatus")));
            VM_DOCTRINE_TRY(rights,
                            requiredEnum<DistributionRightsStatus>(r, QStringLiteral("distributionRights")));
            VM_DOCTRINE_TRY(range,
                            requiredRecord<CoreVersionCompatibility>(r, QStringLiteral("coreCompatibility")));
            VM_DOCTRINE_TRY(editions, requiredRecords<DataPackEditionEntry>(r, QStringLiteral("editions")));
            VM_DOCTRINE_TRY(files, requiredRecords<DataPackFileEntry>(r, QStringLiteral("files")));
            // Positional again: the order must follow the members of DataPackManifest, not the
            // order in which the fields happen to be read.
            return DataPackManifest{schemaVersion, packVersion, createdAt, status,
                                    rights,        range,       editions,  files};
        });
}

QByteArray DataPackManifest::encode() const {
    // Compact output has no added whitespace. QJsonObject keeps its keys sorted, so they come out
    // in that order and not in the order listed in toJson.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

json::JsonResult<DataPackManifest> DataPackManifest::decode(const QByteArray& bytes) {
    auto value = json::parse(bytes);
    // Bytes that are not valid JSON fail here with the parser's own error, before any field is
    // looked at. Later errors start from the default path "root".
    if (!value) return std::unexpected(value.error());
    return fromJson(*value);
}

}  // namespace vm
