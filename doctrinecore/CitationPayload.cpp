/*
 * Writes a citation payload as JSON, reads it back, renders it as plain text and hashes it. The
 * hash is taken from toJson's output and not from renderedText, so a new label in the text leaves
 * fingerprints alone, while a renamed or added JSON key changes them. Reading requires the keys
 * that writing puts out, so the two must change together.
 */
#include "doctrinecore/CitationPayload.h"

#include "doctrinecore/ContentUnits.h"
#include "platform/core/Encoding.h"

namespace vm {

using namespace doctrine_detail;

QJsonObject ExcludedCitationBlock::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id.toJson()},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("reason"), reason},
    };
}

json::JsonResult<ExcludedCitationBlock> ExcludedCitationBlock::fromJson(const QJsonValue& value,
                                                                        const json::Path& path) {
    return readObject<ExcludedCitationBlock>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<ExcludedCitationBlock> {
            VM_DOCTRINE_TRY(id, requiredRecord<ContentBlockID>(r, QStringLiteral("id")));
            VM_DOCTRINE_TRY(kind, requiredEnum<ContentBlockKind>(r, QStringLiteral("kind")));
            VM_DOCTRINE_TRY(displayName, r.requiredString(QStringLiteral("displayName")));
            VM_DOCTRINE_TRY(reason, r.requiredString(QStringLiteral("reason")));
            return ExcludedCitationBlock{id, kind, displayName, reason};
        });
}

// exactRawText goes first and unaltered, and may itself hold line feeds, so the first line of the
// result is not always the whole passage.
QString CitationPayload::renderedText() const {
    QStringList lines{
        exactRawText,
        QStringLiteral("판본: ") + edition.displayName,
        QStringLiteral("규정: ") + regulation.displayName,
        QStringLiteral("위치: ") + joinedDisplayTitles(hierarchy),
        QStringLiteral("공식 출처: ") + officialSource.title + QStringLiteral(" \u2014 ") + officialSource.url,
    };
    // With nothing left out, this line is dropped altogether. Two blocks named A and B with
    // reasons x and y give "인용 제외: A (x), B (y)"; their id and kind do not appear.
    if (!excludedComplexBlocks.isEmpty()) {
        QStringList items;
        for (const ExcludedCitationBlock& block : excludedComplexBlocks)
            items.append(block.displayName + QStringLiteral(" (") + block.reason + QLatin1Char(')'));
        lines.append(QStringLiteral("인용 제외: ") + items.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {
// Every text of a JSON value in NFC, so that payloads equal under canonical equivalence
// write the same bytes.
QJsonValue withNFCTexts(const QJsonValue& value) {
    // For example, 가 spelled as U+1100 U+1161 becomes the single U+AC00, which takes three bytes
    // in UTF-8 where the pair takes six.
    if (value.isString()) return unicode::nfc(value.toString());
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& element : value.toArray()) out.append(withNFCTexts(element));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        // Held in a local so that begin() and end() belong to one object. Keys are copied as they
        // are; only the values are normalised.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) out.insert(it.key(), withNFCTexts(it.value()));
        return out;
    }
    // Numbers, booleans and null have no text to normalise.
    return value;
}
}  // namespace

CitationPayloadFingerprint CitationPayload::fingerprint() const {
    // Texts are normalised before they are serialised, and on a copy, so the payload keeps its own
    // spelling. List order counts: the same hierarchy components in another order give other bytes
    // to hash.
    return CitationPayloadFingerprint(sha256(json::compactSorted(withNFCTexts(toJson()))));
}

QJsonObject CitationPayload::toJson() const {
    return QJsonObject{
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("unitID"), unitID.toJson()},
        {QStringLiteral("exactRawText"), exactRawText},
        {QStringLiteral("edition"), edition.toJson()},
        {QStringLiteral("regulation"), regulation.toJson()},
        {QStringLiteral("hierarchy"), writeRecords(hierarchy)},
        {QStringLiteral("officialSource"), officialSource.toJson()},
        {QStringLiteral("excludedComplexBlocks"), writeRecords(excludedComplexBlocks)},
    };
}

json::JsonResult<CitationPayload> CitationPayload::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<CitationPayload>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<CitationPayload> {
            // The number read is kept in place of currentSchemaVersion, so it enters the
            // fingerprint unchanged.
            VM_DOCTRINE_TRY(schemaVersion, requiredInt64(r, QStringLiteral("schemaVersion")));
            VM_DOCTRINE_TRY(unitID, requiredRecord<ContentUnitID>(r, QStringLiteral("unitID")));
            VM_DOCTRINE_TRY(text, r.requiredString(QStringLiteral("exactRawText")));
            VM_DOCTRINE_TRY(edition, requiredRecord<Edition>(r, QStringLiteral("edition")));
            VM_DOCTRINE_TRY(regulation, requiredRecord<Regulation>(r, QStringLiteral("regulation")));
            VM_DOCTRINE_TRY(hierarchy, requiredRecords<HierarchyComponent>(r, QStringLiteral("hierarchy")));
            VM_DOCTRINE_TRY(source, requiredRecord<OfficialSource>(r, QStringLiteral("officialSource")));
            VM_DOCTRINE_TRY(
                excluded, requiredRecords<ExcludedCitationBlock>(r, QStringLiteral("excludedComplexBlocks")));
            return CitationPayload{schemaVersion, unitID,    text,   edition,
                                   regulation,    hierarchy, source, excluded};
        });
}

}  // namespace vm
