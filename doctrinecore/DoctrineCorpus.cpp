/*
 * Decodes, encodes, queries and checks a corpus of five record lists: editions, regulations,
 * units, table of contents and crosswalks. Bytes first go through Reader, which turns each list
 * element into a record as it arrives; if that gives up, decodeWhole parses the entire text and
 * either succeeds or tells the exact error. Decoding looks at single records only.
 * CorpusValidator::issues then searches across the lists for repeated IDs and broken references,
 * and collects what it finds instead of stopping at the first. Links between records are IDs,
 * resolved through sets or through maps from ID to list position.
 */
#include "doctrinecore/DoctrineCorpus.h"

#include <QSet>
#include <utility>

namespace vm {

using namespace doctrine_detail;

namespace {
// Keeps the order of `ids` and drops unknown ones without notice: with x unknown, [a, x, b] gives
// two units. `index` must have been built from this same `units` list, since it holds positions in
// it.
QList<ContentUnit> resolveUnits(const QList<ContentUnitID>& ids,
                                const std::unordered_map<ContentUnitID, qsizetype>& index,
                                const QList<ContentUnit>& units) {
    QList<ContentUnit> out;
    for (const ContentUnitID& id : ids) {
        const auto it = index.find(id);
        if (it != index.end())
            out.append(units[it->second]);
    }
    return out;
}
}  // namespace

std::optional<ContentUnit> DoctrineCorpus::unit(const ContentUnitID& id) const {
    // A scan that stops at the first match and returns a copy; for many lookups an index is the
    // better choice.
    for (const ContentUnit& candidate : units) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

QList<TableOfContentsEntry> DoctrineCorpus::tableOfContentsFor(const EditionID& editionID) const {
    // Entries are tied to an edition only through their unit, so the units of the edition are
    // gathered first. Entries keep their order, those with an unknown unit are left out, and an
    // unknown edition gives an empty list.
    QSet<ContentUnitID> unitsOfEdition;
    for (const ContentUnit& candidate : units) {
        if (candidate.editionID == editionID)
            unitsOfEdition.insert(candidate.id);
    }
    QList<TableOfContentsEntry> out;
    for (const TableOfContentsEntry& entry : tableOfContents) {
        if (unitsOfEdition.contains(entry.unitID))
            out.append(entry);
    }
    return out;
}

std::optional<DoctrineComparisonResult> DoctrineCorpus::comparison(const CrosswalkID& id) const {
    const auto crosswalk = std::find_if(crosswalks.begin(), crosswalks.end(),
                                        [&](const EditionCrosswalk& c) { return c.id == id; });
    if (crosswalk == crosswalks.end())
        return std::nullopt;
    // The index is built for this one call. Code that compares many crosswalks can build it once
    // and use the other overload.
    return comparison(*crosswalk, firstIndexByID<ContentUnitID>(units));
}

// `unitIndex` must match the present state of `units`; an index from before a change would point
// at other records.
DoctrineComparisonResult DoctrineCorpus::comparison(
    const EditionCrosswalk& crosswalk, const std::unordered_map<ContentUnitID, qsizetype>& unitIndex) const {
    return DoctrineComparisonResult(crosswalk, resolveUnits(crosswalk.sourceUnitIDs, unitIndex, units),
                                    resolveUnits(crosswalk.targetUnitIDs, unitIndex, units));
}

// The member names here must agree with fromJson, listNames, the Reader's branches and
// decodeWhole, or a written corpus cannot be read back.
QJsonObject DoctrineCorpus::toJson() const {
    return QJsonObject{
        {QStringLiteral("editions"), writeRecords(editions)},
        {QStringLiteral("regulations"), writeRecords(regulations)},
        {QStringLiteral("units"), writeRecords(units)},
        {QStringLiteral("tableOfContents"), writeRecords(tableOfContents)},
        {QStringLiteral("crosswalks"), writeRecords(crosswalks)},
    };
}

json::JsonResult<DoctrineCorpus> DoctrineCorpus::fromJson(const QJsonValue& value, const json::Path& path) {
    return readObject<DoctrineCorpus>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<DoctrineCorpus> {
            // The lists are read in a fixed order and the first failure is returned, so a document
            // with faults in two lists reports the earlier one. decodeWhole keeps the same order.
            VM_DOCTRINE_TRY(editions, requiredRecords<Edition>(r, QStringLiteral("editions")));
            VM_DOCTRINE_TRY(regulations, requiredRecords<Regulation>(r, QStringLiteral("regulations")));
            VM_DOCTRINE_TRY(units, requiredRecords<ContentUnit>(r, QStringLiteral("units")));
            VM_DOCTRINE_TRY(toc, requiredRecords<TableOfContentsEntry>(r, QStringLiteral("tableOfContents")));
            VM_DOCTRINE_TRY(crosswalks, requiredRecords<EditionCrosswalk>(r, QStringLiteral("crosswalks")));
            // The values are matched to the members by position, so this order must follow their
            // declaration.
            return DoctrineCorpus{editions, regulations, units, toc, crosswalks};
        });
}

QByteArray DoctrineCorpus::encode() const {
    return json::compactSorted(toJson());
}

namespace {

// One list of the corpus, read element by element.
template <class T>
bool readElement(QByteArrayView element, const QString& key, QList<T>& out) {
    // The array borrows the bytes of `element` without copying them, which is enough because the
    // parsing ends before this call returns.
    const auto object = json::parseObject(QByteArray::fromRawData(element.data(), element.size()));
    if (!object) return false;
    const json::Path root;
    const json::Path list = root.member(key);
    // The number of records held so far is the index of this element: with two in the list, the
    // path names element 2.
    auto record = T::fromJson(*object, list.element(out.size()));
    // The reason is dropped here. False makes the piecewise reading give up, and the whole reading
    // then finds the fault again with its message.
    if (!record) return false;
    out.append(std::move(*record));
    return true;
}

// The five lists, each required; every other member of the file is passed over.
const QSet<QString>& listNames() {
    // Used twice: to pick the lists the Reader wants and, in finish, to tell whether all of them
    // were present.
    static const QSet<QString> names{QStringLiteral("editions"), QStringLiteral("regulations"),
                                     QStringLiteral("units"), QStringLiteral("tableOfContents"),
                                     QStringLiteral("crosswalks")};
    return names;
}

}  // namespace

// The handler captures `this` and appends to m_corpus, so it is bound to the Reader object it was
// created in.
DoctrineCorpus::Reader::Reader()
    : m_elements(listNames(), [this](const QString& name, QByteArrayView element) {
          DoctrineCorpus& c = m_corpus;
          if (name == QLatin1String("editions")) return readElement(element, name, c.editions);
          if (name == QLatin1String("regulations")) return readElement(element, name, c.regulations);
          if (name == QLatin1String("units")) return readElement(element, name, c.units);
          if (name == QLatin1String("tableOfContents")) return readElement(element, name, c.tableOfContents);
          if (name == QLatin1String("crosswalks")) return readElement(element, name, c.crosswalks);
          // A name added to listNames needs a branch above; without one its elements end here and
          // count as a failure.
          return false;
      }) {}

// A failure is not returned from here; the caller learns the outcome from finish.
void DoctrineCorpus::Reader::feed(QByteArrayView piece) {
    // Records of a file given up on are let go at once: the whole read that follows needs room.
    if (!m_elements.feed(piece)) m_corpus = DoctrineCorpus();
}

// Ends the reading and hands the corpus over. A file whose elements were all read but which lacks,
// say, "crosswalks" still gives nothing, so that the whole reading can name the missing list.
std::optional<DoctrineCorpus> DoctrineCorpus::Reader::finish() {
    // Every one of the five lists; a list may be empty.
    const bool read = m_elements.finish() && m_elements.names() == listNames();
    // The verdict is already held in `read`, so letting the element reader's memory go cannot
    // change it.
    m_elements.release();
    // The records of a file given up on go before the whole read that follows.
    DoctrineCorpus corpus = std::exchange(m_corpus, DoctrineCorpus());
    if (!read) return std::nullopt;
    return corpus;
}

json::JsonResult<DoctrineCorpus> DoctrineCorpus::decode(QByteArray bytes) {
    // All bytes go in as one piece, and `bytes` is kept until the outcome is known because the
    // second reading needs them.
    Reader reader;
    reader.feed(bytes);
    if (auto corpus = reader.finish()) return std::move(*corpus);
    // Read whole, which also tells exactly what is wrong where the reading above stopped.
    return decodeWhole(std::move(bytes));
}

namespace {

// One list of a corpus document read whole, as `fromJson` reads it, taken out of the document
// and each element's JSON let go as soon as it is a record: the document shrinks as the
// records grow, instead of being held whole beside them.
template <class T>
json::JsonResult<QList<T>> takeRecords(QJsonObject& root, const json::Path& rootPath, const QString& key) {
    // Taking the member out leaves `value` as its holder instead of `root`; a missing key gives an
    // undefined value, which fails the array test below.
    QJsonValue value = root.take(key);
    if (!value.isArray()) {
        // The failure, as the object's reader tells it.
        QJsonObject member;
        // A small object with at most this one member is rebuilt so that requiredArray words the
        // error: an absent key stays absent, and a value such as 5 is told as the wrong type.
        if (!value.isUndefined()) member.insert(key, value);
        return std::unexpected(json::ObjectReader(member, rootPath).requiredArray(key).error());
    }
    QJsonArray array = value.toArray();
    // `value` shares its data with `array`. If it were kept, the first write to an element below
    // would copy the whole array, and nothing would be freed along the way.
    value = QJsonValue();
    const json::Path path = rootPath.member(key);
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // The index goes into the path, so an error names the exact element.
        auto record = T::fromJson(array.at(i), path.element(i));
        if (!record) return std::unexpected(record.error());
        out.append(std::move(*record));
        // The element is overwritten and not removed, so the size and the positions of those still
        // to come stay as the loop expects.
        array[i] = QJsonValue();
    }
    return out;
}

}  // namespace

json::JsonResult<DoctrineCorpus> DoctrineCorpus::decodeWhole(QByteArray bytes) {
    const json::Path rootPath;
    QJsonObject root;
    {
        // `value` and `object` live only inside this block; held any longer, they would share the
        // lists and keep them in memory.
        auto value = json::parse(bytes);
        // The text is not needed once parsed. The memory is really freed only if the caller moved
        // the array in, since a copy held elsewhere shares it.
        bytes = QByteArray();
        if (!value) return std::unexpected(value.error());
        auto object = json::toObject(*value, rootPath);
        if (!object) return std::unexpected(object.error());
        root = std::move(*object);
    }  // the document is held by `root` alone, so taking its lists out frees them
    // Each list is moved in as soon as it is complete. An error in a later one discards the lists
    // already read.
    DoctrineCorpus corpus;
    VM_DOCTRINE_TRY(editions, takeRecords<Edition>(root, rootPath, QStringLiteral("editions")));
    corpus.editions = std::move(editions);
    VM_DOCTRINE_TRY(regulations, takeRecords<Regulation>(root, rootPath, QStringLiteral("regulations")));
    corpus.regulations = std::move(regulations);
    VM_DOCTRINE_TRY(units, takeRecords<ContentUnit>(root, rootPath, QStringLiteral("units")));
    corpus.units = std::move(units);
    VM_DOCTRINE_TRY(toc, takeRecords<TableOfContentsEntry>(root, rootPath, QStringLiteral("tableOfContents")));
    corpus.tableOfContents = std::move(toc);
    VM_DOCTRINE_TRY(crosswalks, takeRecords<EditionCrosswalk>(root, rootPath, QStringLiteral("crosswalks")));
    corpus.crosswalks = std::move(crosswalks);
    return corpus;
}

QJsonObject CorpusValidationIssue::toJson() const {
    return QJsonObject{
        {QStringLiteral("code"), rawValue(code)},
        {QStringLiteral("path"), path},
        {QStringLiteral("message"), message},
    };
}

json::JsonResult<CorpusValidationIssue> CorpusValidationIssue::fromJson(const QJsonValue& value,
                                                                        const json::Path& path) {
    return readObject<CorpusValidationIssue>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<CorpusValidationIssue> {
            // Reads what toJson wrote for the code; a text that matches no code fails the whole
            // issue instead of falling back to a default.
            VM_DOCTRINE_TRY(code, requiredEnum<Code>(r, QStringLiteral("code")));
            VM_DOCTRINE_TRY(issuePath, r.requiredString(QStringLiteral("path")));
            VM_DOCTRINE_TRY(message, r.requiredString(QStringLiteral("message")));
            return CorpusValidationIssue(code, issuePath, message);
        });
}

namespace CorpusValidator {

namespace {
using Code = CorpusValidationIssue::Code;

// Table of contents entries have plain text IDs and the other records typed ones; the two
// overloads let reportDuplicates treat both alike.
QString idText(const QString& id) {
    return id;
}
template <class Tag>
QString idText(const StableDoctrineIdentifier<Tag>& id) {
    return id.rawValue();
}

// The first record of an identifier passes; every later one is reported under that identifier.
template <class Record>
void reportDuplicates(QList<CorpusValidationIssue>& issues, const QList<Record>& records, Code code,
                      const QString& message) {
    QSet<decltype(Record::id)> seen;
    for (const Record& record : records) {
        // A set that did not grow already held the ID. For a, b, a, a this reports a twice, once
        // for each repeat.
        const qsizetype before = seen.size();
        seen.insert(record.id);
        if (seen.size() == before)
            issues.append({code, idText(record.id), message});
    }
}

// A table or image block may carry rawText as well, but not the other's payload. The remaining
// kinds need rawText and neither of the two; an empty text counts as present.
bool payloadMatchesKind(const ContentBlock& block) {
    switch (block.kind) {
        case ContentBlockKind::table:
            return block.table.has_value() && !block.image.has_value();
        case ContentBlockKind::image:
            return block.image.has_value() && !block.table.has_value();
        default:
            return block.rawText.has_value() && !block.table.has_value() && !block.image.has_value();
    }
}
}  // namespace

// An empty result means the corpus passed. The checks go on after a fault, so one record can
// appear under several codes.
QList<CorpusValidationIssue> issues(const DoctrineCorpus& corpus) {
    QList<CorpusValidationIssue> out;
    // Both sets are filled before any reference is tested, so records may refer to others that
    // stand later in their list.
    QSet<EditionID> editionIDs;
    for (const Edition& edition : corpus.editions) editionIDs.insert(edition.id);
    QSet<ContentUnitID> unitIDs;
    for (const ContentUnit& unit : corpus.units) unitIDs.insert(unit.id);

    reportDuplicates(out, corpus.editions, Code::duplicateEditionID, QStringLiteral("Duplicate edition ID."));
    reportDuplicates(out, corpus.regulations, Code::duplicateRegulationID,
                     QStringLiteral("Duplicate regulation ID."));
    reportDuplicates(out, corpus.units, Code::duplicateUnitID, QStringLiteral("Duplicate unit ID."));
    reportDuplicates(out, corpus.tableOfContents, Code::duplicateTOCID, QStringLiteral("Duplicate TOC ID."));
    reportDuplicates(out, corpus.crosswalks, Code::duplicateCrosswalkID,
                     QStringLiteral("Duplicate crosswalk ID."));

    // A regulation without its edition is reported here, and units pointing at it are still tested
    // below.
    for (const Regulation& regulation : corpus.regulations) {
        if (!editionIDs.contains(regulation.editionID)) {
            out.append({Code::missingEdition, regulation.id.rawValue(),
                        QStringLiteral("Regulation refers to a missing edition.")});
        }
    }

    // If a regulation ID is repeated, units are judged against its first record; the repeat itself
    // was reported above.
    const auto firstRegulation = firstIndexByID<RegulationID>(corpus.regulations);
    // Declared outside the loop because block IDs must be unique over the whole corpus, not just
    // within one unit.
    QSet<ContentBlockID> blockIDs;
    for (const ContentUnit& unit : corpus.units) {
        const QString unitPath = unit.id.rawValue();
        // The check of the regulation follows all the same, so a unit with both references broken
        // gives two issues.
        if (!editionIDs.contains(unit.editionID)) {
            out.append({Code::missingEdition, unitPath, QStringLiteral("Unit refers to a missing edition.")});
        }
        const auto regulation = firstRegulation.find(unit.regulationID);
        if (regulation == firstRegulation.end()) {
            // Its blocks are not examined either.
            out.append(
                {Code::missingRegulation, unitPath, QStringLiteral("Unit refers to a missing regulation.")});
            // The block IDs of this unit are not recorded either, so a clash with them shows up
            // only once the regulation is there.
            continue;
        }
        // Shares its code with the case above; the message tells them apart. Here the blocks are
        // still examined.
        if (!(corpus.regulations[regulation->second].editionID == unit.editionID)) {
            out.append(
                {Code::missingRegulation, unitPath, QStringLiteral("Unit and regulation editions differ.")});
        }
        for (const ContentBlock& block : unit.blocks) {
            const qsizetype before = blockIDs.size();
            blockIDs.insert(block.id);
            if (blockIDs.size() == before) {
                out.append({Code::duplicateBlockID, block.id.rawValue(),
                            QStringLiteral("Block ID is not globally unique.")});
            }
            if (!payloadMatchesKind(block)) {
                out.append({Code::invalidBlockPayload, block.id.rawValue(),
                            QStringLiteral("Block payload does not match its kind.")});
            }
        }
    }

    for (const TableOfContentsEntry& entry : corpus.tableOfContents) {
        if (!unitIDs.contains(entry.unitID)) {
            out.append(
                {Code::missingTOCUnit, entry.id, QStringLiteral("TOC entry refers to a missing unit.")});
        }
    }

    // As with regulations, a repeated unit ID stands for its first record.
    const auto firstUnit = firstIndexByID<ContentUnitID>(corpus.units);
    const auto unitsBelongTo = [&](const QList<ContentUnitID>& ids, const EditionID& edition) {
        // An empty list passes, so a crosswalk with units on one side alone, as for added or
        // deleted content, is not faulted for the empty side.
        return std::all_of(ids.begin(), ids.end(), [&](const ContentUnitID& id) {
            const auto it = firstUnit.find(id);
            return it != firstUnit.end() && corpus.units[it->second].editionID == edition;
        });
    };
    for (const EditionCrosswalk& crosswalk : corpus.crosswalks) {
        const QString crosswalkPath = crosswalk.id.rawValue();
        // Four conditions lead to one issue, so a crosswalk with three unknown units is reported
        // once under this code.
        const bool sound = editionIDs.contains(crosswalk.sourceEditionID) &&
                           editionIDs.contains(crosswalk.targetEditionID) &&
                           unitsBelongTo(crosswalk.sourceUnitIDs, crosswalk.sourceEditionID) &&
                           unitsBelongTo(crosswalk.targetUnitIDs, crosswalk.targetEditionID);
        if (!sound) {
            out.append({Code::invalidCrosswalkReference, crosswalkPath,
                        QStringLiteral("Crosswalk edition or unit ownership is invalid.")});
        }
        // Having no counterpart counts as added or deleted only after a review. Until then a
        // crosswalk that lists either change is refused, even if it lists others beside it.
        if (crosswalk.reviewStatus == CrosswalkReviewStatus::reviewRequired &&
            (crosswalk.changes.contains(ComparisonChange::added) ||
             crosswalk.changes.contains(ComparisonChange::deleted))) {
            out.append({Code::unresolvedCrosswalkClassifiedAsAddedOrDeleted, crosswalkPath,
                        QStringLiteral(
                            "Unreviewed unmatched content must remain reviewRequired, not added/deleted.")});
            // Nothing is missed by going on, as the test below concerns reviewed crosswalks only.
            continue;
        }
        // Evidence only has to be present, as its content is not looked at here; crosswalks with
        // another status may lack it.
        if (crosswalk.reviewStatus == CrosswalkReviewStatus::reviewed && crosswalk.evidence.isEmpty()) {
            out.append({Code::reviewedCrosswalkWithoutEvidence, crosswalkPath,
                        QStringLiteral("Reviewed crosswalk requires source evidence.")});
        }
    }
    return out;
}

}  // namespace CorpusValidator

}  // namespace vm
