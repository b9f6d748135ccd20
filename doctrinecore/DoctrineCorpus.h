#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <unordered_map>

#include "doctrinecore/ContentUnits.h"
#include "doctrinecore/DoctrineEditions.h"
#include "doctrinecore/DoctrineIdentifiers.h"
#include "doctrinecore/DoctrineValues.h"
#include "doctrinecore/EditionCrosswalks.h"
#include "platform/core/Error.h"

namespace vm {

// The whole content of a data pack: every edition with its regulations, units, table of
// contents and crosswalks, in file order. Lookups that meet one identifier twice take the
// first record.
struct DoctrineCorpus {
    QList<Edition> editions;
    QList<Regulation> regulations;
    QList<ContentUnit> units;
    QList<TableOfContentsEntry> tableOfContents;
    QList<EditionCrosswalk> crosswalks;

    auto fields() const { return std::tie(editions, regulations, units, tableOfContents, crosswalks); }
    VM_DOCTRINE_VALUE_SEMANTICS(DoctrineCorpus)

    // The first unit with this identifier.
    std::optional<ContentUnit> unit(const ContentUnitID& id) const;
    // The entries, in file order, whose unit identifier names a unit of this edition.
    QList<TableOfContentsEntry> tableOfContentsFor(const EditionID& editionID) const;
    // The comparison row of the first crosswalk with this identifier, over the first unit of
    // each listed identifier (identifiers that name no unit are left out).
    std::optional<DoctrineComparisonResult> comparison(const CrosswalkID& id) const;
    // The same for one of the corpus's crosswalks, its units found through `unitIndex`
    // (`firstIndexByID` over `units`), so that many rows share one index.
    DoctrineComparisonResult comparison(const EditionCrosswalk& crosswalk,
                                        const std::unordered_map<ContentUnitID, qsizetype>& unitIndex) const;

    QJsonObject toJson() const;
    static json::JsonResult<DoctrineCorpus> fromJson(const QJsonValue& value,
                                                     const json::Path& path = QStringLiteral("root"));
    // The corpus file: one JSON object.
    QByteArray encode() const;
    // The bytes are let go as soon as they are parsed, so a caller that moves them in does not
    // hold them beside the records.
    static json::JsonResult<DoctrineCorpus> decode(QByteArray bytes);
    // `decode` without the reading one record at a time: for bytes a `Reader` already gave up on.
    // The parsed document is let go element by element as the records are made.
    static json::JsonResult<DoctrineCorpus> decodeWhole(QByteArray bytes);

    class Reader;
};

// Reads the corpus file one record at a time as its bytes come, so that neither the file nor
// the whole document of JSON values is ever held beside the records. Members other than the
// five lists are checked and passed over. A file it cannot read that way (one that fails, lacks
// a list, or is of another shape) is for `decodeWhole` to read whole: that gives the same
// corpus, or tells exactly what is wrong. The reader never takes a file that the whole read
// refuses, and it holds no records of a file it gave up on.
class DoctrineCorpus::Reader {
public:
    Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    void feed(QByteArrayView piece);
    // After the last piece: the corpus, or nothing when the file was given up on.
    std::optional<DoctrineCorpus> finish();

private:
    DoctrineCorpus m_corpus;
    json::RootArrayElements m_elements;
};

namespace doctrine_detail {
// Position of the first record of each identifier, so that lookups stay first-match when
// identifiers repeat.
template <class ID, class Record>
std::unordered_map<ID, qsizetype> firstIndexByID(const QList<Record>& records) {
    std::unordered_map<ID, qsizetype> index;
    index.reserve(static_cast<size_t>(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) index.try_emplace(records[i].id, i);
    return index;
}
}  // namespace doctrine_detail

// One finding of the corpus check; also an error value of its own.
struct CorpusValidationIssue final : ErrorBase {
    enum class Code {
        duplicateEditionID,
        duplicateRegulationID,
        duplicateUnitID,
        duplicateBlockID,
        duplicateTOCID,
        duplicateCrosswalkID,
        missingEdition,
        missingRegulation,
        invalidBlockPayload,
        missingTOCUnit,
        invalidCrosswalkReference,
        unresolvedCrosswalkClassifiedAsAddedOrDeleted,
        reviewedCrosswalkWithoutEvidence,
    };

    Code code = Code::duplicateEditionID;
    QString path;     // the bare identifier of the offending record
    QString message;  // a fixed English sentence

    CorpusValidationIssue() = default;
    CorpusValidationIssue(Code c, QString p, QString m)
        : code(c), path(std::move(p)), message(std::move(m)) {}

    QString description() const override { return message; }

    auto fields() const { return std::tie(code, path, message); }
    VM_DOCTRINE_VALUE_SEMANTICS(CorpusValidationIssue)

    QJsonObject toJson() const;
    static json::JsonResult<CorpusValidationIssue> fromJson(const QJsonValue& value,
                                                            const json::Path& path = QStringLiteral("root"));
};

template <>
struct RawValues<CorpusValidationIssue::Code> {
    static constexpr std::array<std::string_view, 13> names{
        "duplicateEditionID",
        "duplicateRegulationID",
        "duplicateUnitID",
        "duplicateBlockID",
        "duplicateTOCID",
        "duplicateCrosswalkID",
        "missingEdition",
        "missingRegulation",
        "invalidBlockPayload",
        "missingTOCUnit",
        "invalidCrosswalkReference",
        "unresolvedCrosswalkClassifiedAsAddedOrDeleted",
        "reviewedCrosswalkWithoutEvidence",
    };
};

// The integrity check every corpus passes before it is used. It reports, never repairs.
namespace CorpusValidator {
// Every issue, in the order of the check's steps; empty for a sound corpus.
QList<CorpusValidationIssue> issues(const DoctrineCorpus& corpus);
}  // namespace CorpusValidator

}  // namespace vm
