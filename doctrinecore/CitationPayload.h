#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "doctrinecore/ContentBlocks.h"
#include "doctrinecore/DoctrineEditions.h"
#include "doctrinecore/DoctrineIdentifiers.h"

namespace vm {

// A block of the cited passage that the text leaves out (a table, an image, an attachment).
struct ExcludedCitationBlock {
    ContentBlockID id;
    ContentBlockKind kind = ContentBlockKind::table;
    QString displayName;
    QString reason;

    auto fields() const { return std::tie(id, kind, displayName, reason); }
    VM_DOCTRINE_VALUE_SEMANTICS(ExcludedCitationBlock)

    QJsonObject toJson() const;
    static json::JsonResult<ExcludedCitationBlock> fromJson(const QJsonValue& value,
                                                            const json::Path& path = QStringLiteral("root"));
};

// The SHA-256 digest of a payload's JSON form. It offers equality and hashing only.
class CitationPayloadFingerprint {
public:
    bool operator==(const CitationPayloadFingerprint& other) const { return m_bytes == other.m_bytes; }
    friend size_t qHash(const CitationPayloadFingerprint& f, size_t seed = 0) {
        size_t h = ::qHash(f.m_bytes.size(), seed);
        for (const char byte : f.m_bytes) h = ::qHash(static_cast<quint8>(byte), h);
        return h;
    }

private:
    friend struct CitationPayload;
    explicit CitationPayloadFingerprint(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};

// Everything a document host needs to cite one passage.
struct CitationPayload {
    static constexpr qint64 currentSchemaVersion = 1;

    qint64 schemaVersion = currentSchemaVersion;
    ContentUnitID unitID;
    QString exactRawText;
    Edition edition;
    Regulation regulation;
    QList<HierarchyComponent> hierarchy;
    OfficialSource officialSource;
    QList<ExcludedCitationBlock> excludedComplexBlocks;

    auto fields() const {
        return std::tie(schemaVersion, unitID, exactRawText, edition, regulation, hierarchy, officialSource,
                        excludedComplexBlocks);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(CitationPayload)

    // The plain-text citation: the text, then edition, regulation, place, source and, when
    // blocks were left out, their list; lines joined by a line feed.
    QString renderedText() const;
    // SHA-256 of the compact JSON form with sorted keys and unescaped slashes, every text in
    // NFC: equal payloads (texts compare canonically) get equal fingerprints.
    CitationPayloadFingerprint fingerprint() const;

    QJsonObject toJson() const;
    static json::JsonResult<CitationPayload> fromJson(const QJsonValue& value,
                                                      const json::Path& path = QStringLiteral("root"));
};

}  // namespace vm
