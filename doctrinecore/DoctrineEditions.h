#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"

namespace vm {

// One edition of the rule book.
struct Edition {
    EditionID id;
    QString displayName;
    qint64 editionYear = 0;
    QString officialWebPublicationDate;  // kept as text, never parsed
    QString materialRevision;
    QString dataPackVersion;

    auto fields() const {
        return std::tie(id, displayName, editionYear, officialWebPublicationDate, materialRevision,
                        dataPackVersion);
    }
    VM_DOCTRINE_VALUE_SEMANTICS(Edition)

    QJsonObject toJson() const;
    static json::JsonResult<Edition> fromJson(const QJsonValue& value,
                                              const json::Path& path = QStringLiteral("root"));
};

// One regulation within one edition.
struct Regulation {
    RegulationID id;
    EditionID editionID;
    QString displayName;
    QList<QString> stableHierarchyPath;  // carried and compared, never interpreted

    auto fields() const { return std::tie(id, editionID, displayName, stableHierarchyPath); }
    VM_DOCTRINE_VALUE_SEMANTICS(Regulation)

    QJsonObject toJson() const;
    static json::JsonResult<Regulation> fromJson(const QJsonValue& value,
                                                 const json::Path& path = QStringLiteral("root"));
};

enum class HierarchyKind {
    part,
    chapter,
    section,
    article,
    paragraph,
    item,
    addendum,
    appendix,
    narrative,
    custom
};
template <>
struct RawValues<HierarchyKind> {
    static constexpr std::array<std::string_view, 10> names{"part",      "chapter", "section",  "article",
                                                            "paragraph", "item",    "addendum", "appendix",
                                                            "narrative", "custom"};
};

// One level of a unit's place in the hierarchy.
struct HierarchyComponent {
    QString id;  // plain text, not an identifier type
    HierarchyKind kind = HierarchyKind::part;
    QString displayTitle;

    auto fields() const { return std::tie(id, kind, displayTitle); }
    VM_DOCTRINE_VALUE_SEMANTICS(HierarchyComponent)

    QJsonObject toJson() const;
    static json::JsonResult<HierarchyComponent> fromJson(const QJsonValue& value,
                                                         const json::Path& path = QStringLiteral("root"));
};

// An officially published source of the book's text.
struct OfficialSource {
    QString title;
    // The address exactly as the corpus gives it: shown, compared and cited in that form,
    // since a parsed URL would change the case of scheme and host and re-encode the path.
    QString url;

    auto fields() const { return std::tie(title, url); }
    VM_DOCTRINE_VALUE_SEMANTICS(OfficialSource)

    QJsonObject toJson() const;
    // A "url" the strict URL parser rejects (the empty string included) fails the reading;
    // an accepted one is kept as given.
    static json::JsonResult<OfficialSource> fromJson(const QJsonValue& value,
                                                     const json::Path& path = QStringLiteral("root"));
};

// Where an item lies in an official source.
struct SourcePosition {
    OfficialSource source;
    QString locator;
    qint64 ordinal = 0;

    auto fields() const { return std::tie(source, locator, ordinal); }
    VM_DOCTRINE_VALUE_SEMANTICS(SourcePosition)

    QJsonObject toJson() const;
    static json::JsonResult<SourcePosition> fromJson(const QJsonValue& value,
                                                     const json::Path& path = QStringLiteral("root"));
};

}  // namespace vm
