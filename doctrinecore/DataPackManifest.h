/*
 * Declares the records that make up a pack's manifest, with the enumerations they use. The
 * manifest holds one compatibility range, a list of editions and a list of files, and each record
 * converts itself to and from JSON. Enumerations are stored by the names listed in their RawValues
 * specializations. Each record also lists its members in fields(), next to the macro that gives it
 * value semantics.
 */
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"

namespace vm {

enum class DataPackValidationStatus { unvalidated, validated };
template <>
struct RawValues<DataPackValidationStatus> {
    // The names stand in the order of the enumerators. A new enumerator needs its name at the same
    // position and a larger array size; a size raised without a name would leave an empty entry at
    // the end.
    static constexpr std::array<std::string_view, 2> names{"unvalidated", "validated"};
};

enum class DistributionRightsStatus { unverified, approved };
template <>
struct RawValues<DistributionRightsStatus> {
    static constexpr std::array<std::string_view, 2> names{"unverified", "approved"};
};

enum class DataPackFileRole { metadata, corpus, tableOfContents, searchIndex, crosswalk, asset };
template <>
struct RawValues<DataPackFileRole> {
    // These texts are what a manifest file contains, so changing one makes manifests written
    // earlier unreadable for that role.
    static constexpr std::array<std::string_view, 6> names{"metadata",    "corpus",    "tableOfContents",
                                                           "searchIndex", "crosswalk", "asset"};
};

// The range of core versions that may read a pack; no maximum means no upper bound.
struct CoreVersionCompatibility {
    QString minimumInclusive;
    std::optional<QString> maximumExclusive;

    // std::tie holds references to the members, so the result must not outlive the record. A
    // member added to the struct has to be added here as well.
    auto fields() const { return std::tie(minimumInclusive, maximumExclusive); }
    VM_DOCTRINE_VALUE_SEMANTICS(CoreVersionCompatibility)

    QJsonObject toJson() const;
    static json::JsonResult<CoreVersionCompatibility> fromJson(const QJsonValue& value,
                                                               const json::Path& path = QStringLiteral("root"));
};

// One edition a pack carries, as the publishing step recorded it.
struct DataPackEditionEntry {
    EditionID editionID;
    QString displayName;
    qint64 editionYear = 0;
    QString officialWebPublicationDate;
    QString materialRevision;
    QString contentRevision;
    // Held as identifiers only; reading an entry does not look up the units they name.
    QList<ContentUnitID> rootUnitIDs;

    auto fields() const {
        return std::tie(editionID, displayName, editionYear, officialWebPublicationDate, materialRevision,
                        contentRevision, rootUnitIDs);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(DataPackEditionEntry)

    QJsonObject toJson() const;
    static json::JsonResult<DataPackEditionEntry> fromJson(const QJsonValue& value,
                                                           const json::Path& path = QStringLiteral("root"));
};

// One declared file of a pack folder.
struct DataPackFileEntry {
    QString relativePath;
    // Signed, so a negative value can be represented; the pack store treats one as zero when it
    // limits a copy.
    qint64 byteCount = 0;
    QString sha256;
    QString mediaType;
    DataPackFileRole role = DataPackFileRole::metadata;

    auto fields() const { return std::tie(relativePath, byteCount, sha256, mediaType, role); }
    VM_DOCTRINE_VALUE_SEMANTICS(DataPackFileEntry)

    QJsonObject toJson() const;
    static json::JsonResult<DataPackFileEntry> fromJson(const QJsonValue& value,
                                                        const json::Path& path = QStringLiteral("root"));
};

// The content of a pack's "manifest.json". Reading checks form only; the validator checks
// the values against the folder and the corpus.
struct DataPackManifest {
    // Reading a manifest does not enforce this number, so a caller has to compare schemaVersion
    // with it.
    static constexpr qint64 supportedSchemaVersion = 1;

    qint64 schemaVersion = 0;
    QString packVersion;
    QString createdAt;  // carried unchanged, never parsed
    // A default-constructed manifest starts as unvalidated and, below, unverified, so neither
    // status is claimed unless it is set explicitly.
    DataPackValidationStatus validationStatus = DataPackValidationStatus::unvalidated;
    DistributionRightsStatus distributionRights = DistributionRightsStatus::unverified;
    CoreVersionCompatibility coreCompatibility;
    QList<DataPackEditionEntry> editions;
    // A list, not a map, so one path can occur twice. When the pack store copies, the last entry
    // for a path decides the limit.
    QList<DataPackFileEntry> files;

    auto fields() const {
        return std::tie(schemaVersion, packVersion, createdAt, validationStatus, distributionRights,
                        coreCompatibility, editions, files);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(DataPackManifest)

    QJsonObject toJson() const;
    static json::JsonResult<DataPackManifest> fromJson(const QJsonValue& value,
                                                       const json::Path& path = QStringLiteral("root"));
    QByteArray encode() const;
    // Combines parsing and fromJson, so a failure may concern either the JSON syntax or a field.
    static json::JsonResult<DataPackManifest> decode(const QByteArray& bytes);
};

}  // namespace vm
