/*
 * Turns the edition, regulation, hierarchy and source records into JSON objects and reads them
 * back. Each writer and its reader must agree on the key names, since the two sides share no table
 * of them. A reader takes its fields one by one and builds the record only at the end, so a caller
 * gets a whole record or an error. Records nest: a source position reads its official source
 * through that type's own reader, which remembers the last accepted source per thread.
 */
#include "doctrinecore/DoctrineEditions.h"

#include <QUrl>

namespace vm {

using namespace doctrine_detail;

namespace {
// Keeps the order of the list, which matters because a hierarchy path is an ordered value.
QJsonArray writeStrings(const QList<QString>& list) {
    return writeArray(list, [](const QString& s) { return QJsonValue(s); });
}
}  // namespace

// The identifier goes out as its raw text, not its NFC key, so a decomposed Hangul spelling
// survives a round trip.
QJsonObject Edition::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("editionYear"), editionYear},
        {QStringLiteral("officialWebPublicationDate"), officialWebPublicationDate},
        {QStringLiteral("materialRevision"), materialRevision},
        {QStringLiteral("dataPackVersion"), dataPackVersion},
    };
}

json::JsonResult<Edition> Edition::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<Edition>(value, path, [](const json::ObjectReader& r) -> json::JsonResult<Edition> {
        VM_DOCTRINE_TRY(id, requiredRecord<EditionID>(r, QStringLiteral("id")));
        VM_DOCTRINE_TRY(displayName, r.requiredString(QStringLiteral("displayName")));
        VM_DOCTRINE_TRY(editionYear, requiredInt64(r, QStringLiteral("editionYear")));
        // Taken as plain text, with no check here that it is a date.
        VM_DOCTRINE_TRY(published, r.requiredString(QStringLiteral("officialWebPublicationDate")));
        VM_DOCTRINE_TRY(materialRevision, r.requiredString(QStringLiteral("materialRevision")));
        VM_DOCTRINE_TRY(dataPackVersion, r.requiredString(QStringLiteral("dataPackVersion")));
        // The braces fill members by position. Four of the six are strings, so swapping two of
        // them would still compile and silently mix up the fields.
        return Edition{id, displayName, editionYear, published, materialRevision, dataPackVersion};
    });
}

QJsonObject Regulation::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("editionID"), editionID.toJson()},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("stableHierarchyPath"), writeStrings(stableHierarchyPath)},
    };
}

json::JsonResult<Regulation> Regulation::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<Regulation>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<Regulation> {
            VM_DOCTRINE_TRY(id, requiredRecord<RegulationID>(r, QStringLiteral("id")));
            // Whether an edition with this identifier exists is not checked here, as a single
            // record cannot tell.
            VM_DOCTRINE_TRY(editionID, requiredRecord<EditionID>(r, QStringLiteral("editionID")));
            VM_DOCTRINE_TRY(displayName, r.requiredString(QStringLiteral("displayName")));
            VM_DOCTRINE_TRY(hierarchyPath,
                            requiredArrayOf<QString>(r, QStringLiteral("stableHierarchyPath"), readString));
            return Regulation{id, editionID, displayName, hierarchyPath};
        });
}

// The kind is written as its name, not its number, so the order of the names in RawValues must
// follow the enum.
QJsonObject HierarchyComponent::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("displayTitle"), displayTitle},
    };
}

json::JsonResult<HierarchyComponent> HierarchyComponent::fromJson(const QJsonValue& value,
                                                                  const json::Path& path) {
    return readObject<HierarchyComponent>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<HierarchyComponent> {
            VM_DOCTRINE_TRY(id, r.requiredString(QStringLiteral("id")));
            VM_DOCTRINE_TRY(kind, requiredEnum<HierarchyKind>(r, QStringLiteral("kind")));
            VM_DOCTRINE_TRY(displayTitle, r.requiredString(QStringLiteral("displayTitle")));
            return HierarchyComponent{id, kind, displayTitle};
        });
}

QJsonObject OfficialSource::toJson() const {
    return QJsonObject{
        {QStringLiteral("title"), title},
        {QStringLiteral("url"), url},
    };
}

json::JsonResult<OfficialSource> OfficialSource::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<OfficialSource>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<OfficialSource> {
            VM_DOCTRINE_TRY(title, r.requiredString(QStringLiteral("title")));
            VM_DOCTRINE_TRY(text, r.requiredString(QStringLiteral("url")));
            // A corpus names one of a few sources on every block: a source like the one read
            // just before is that one, already checked, and shares its texts, so a large corpus
            // holds each source once.
            thread_local OfficialSource last;
            // On a thread's first call the remembered source has an empty title and url. Without
            // the isEmpty test, an input with both empty would match it and skip the URL check
            // below.
            if (title == last.title && text == last.url && !text.isEmpty()) return last;
            // The parsed QUrl serves this test alone and is then dropped; the text itself is what
            // gets stored.
            if (text.isEmpty() || !QUrl(text, QUrl::StrictMode).isValid()) {
                return std::unexpected(json::JsonError{json::JsonError::Kind::Invalid,
                                                       r.pathOf(QStringLiteral("url")),
                                                       QStringLiteral("invalid URL string")});
            }
            // Replaced only after the check has passed, so a rejected address is never remembered.
            // Only one source is held: for blocks naming A, A, B, A, the second A is a match,
            // while the last A is checked afresh because B has taken its place.
            last = OfficialSource{title, text};
            return last;
        });
}

QJsonObject SourcePosition::toJson() const {
    return QJsonObject{
        {QStringLiteral("source"), source.toJson()},
        {QStringLiteral("locator"), locator},
        {QStringLiteral("ordinal"), ordinal},
    };
}

json::JsonResult<SourcePosition> SourcePosition::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<SourcePosition>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<SourcePosition> {
            // A source with a rejected url makes the whole position fail.
            VM_DOCTRINE_TRY(source, requiredRecord<OfficialSource>(r, QStringLiteral("source")));
            VM_DOCTRINE_TRY(locator, r.requiredString(QStringLiteral("locator")));
            VM_DOCTRINE_TRY(ordinal, requiredInt64(r, QStringLiteral("ordinal")));
            return SourcePosition{source, locator, ordinal};
        });
}

}  // namespace vm
