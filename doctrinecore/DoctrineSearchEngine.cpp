#include "doctrinecore/DoctrineSearchEngine.h"

#include <algorithm>

#include "doctrinecore/DoctrineText.h"

namespace vm {

namespace {

// Writes a normalised text, and its map when asked, into buffers sized for the common case
// of one output code unit per input code unit; a longer lower-case form grows them.
class NormalizedTextWriter {
public:
    NormalizedTextWriter(qsizetype expected, QString& text, QList<qint64>* offsets, QList<qint64>* lengths)
        : m_text(text), m_offsets(offsets), m_lengths(lengths) {
        resize(expected);
    }

    void put(char16_t unit, qint64 offset, qint64 length) {
        if (m_size == m_capacity)
            resize(std::max<qsizetype>(16, m_capacity * 2));
        m_textData[m_size] = unit;
        if (m_offsets) {
            m_offsetData[m_size] = offset;
            m_lengthData[m_size] = length;
        }
        ++m_size;
    }

    // The last written code unit's stretch now ends at `end`.
    void extendLast(qint64 end) {
        if (m_offsets)
            m_lengthData[m_size - 1] = end - m_offsetData[m_size - 1];
    }

    bool allSimple() const { return m_allSimple; }
    void noteUnit(char16_t unit) { m_allSimple = m_allSimple && doctrine_text::isSimpleCodeUnit(unit); }

    void finish() { resize(m_size); }

private:
    void resize(qsizetype capacity) {
        m_capacity = capacity;
        m_text.resize(capacity);
        m_textData = reinterpret_cast<char16_t*>(m_text.data());
        if (m_offsets) {
            m_offsets->resize(capacity);
            m_lengths->resize(capacity);
            m_offsetData = m_offsets->data();
            m_lengthData = m_lengths->data();
        }
    }

    QString& m_text;
    QList<qint64>* m_offsets;
    QList<qint64>* m_lengths;
    char16_t* m_textData = nullptr;
    qint64* m_offsetData = nullptr;
    qint64* m_lengthData = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
    bool m_allSimple = true;
};

// Normalises `stored` into `text` (and the map, when `offsets` and `lengths` are given);
// tells whether every code unit of the result is simple in the sense of isSimpleCodeUnit.
bool normalize(const QString& stored, QString& text, QList<qint64>* offsets, QList<qint64>* lengths) {
    NormalizedTextWriter out(stored.size(), text, offsets, lengths);
    const char16_t* lowercase = doctrine_text::singleUnitLowercaseTable();
    bool previousWasWhitespace = false;
    const auto whitespace = [&](qsizetype offset, qsizetype length) {
        if (!previousWasWhitespace) {
            out.put(u' ', offset, length);
            previousWasWhitespace = true;
        } else {
            // A further character of the run: the run's one space now reaches past it.
            out.extendLast(offset + length);
        }
    };
    const auto other = [&](qsizetype offset, qsizetype length) {
        previousWasWhitespace = false;
        const char16_t first = stored[offset].unicode();
        if (length == 1 && (first == 0 || lowercase[first] != 0)) {
            out.put(lowercase[first], offset, length);
            out.noteUnit(lowercase[first]);
            return;
        }
        QString lowered;
        doctrine_text::appendLowercase(lowered, QStringView(stored).mid(offset, length));
        for (QChar unit : lowered) {
            out.put(unit.unicode(), offset, length);
            out.noteUnit(unit.unicode());
        }
    };

    doctrine_text::forEachCharacter(stored, whitespace, other);
    out.finish();
    return out.allSimple();
}

}  // namespace

NormalizedText::NormalizedText(const QString& stored) {
    normalize(stored, text, &originalOffsets, &originalLengths);
}

std::optional<TextOffsetRange> NormalizedText::originalRange(qint64 location, qint64 length) const {
    if (location < 0 || length <= 0 || location + length > originalOffsets.size())
        return std::nullopt;
    const qint64 last = location + length - 1;
    const qint64 start = originalOffsets[location];
    const qint64 end = originalOffsets[last] + originalLengths[last];
    return TextOffsetRange{start, end - start, TextOffsetEncoding::utf16};
}

namespace {

constexpr qint64 kExcerptContext = 24;

// The needle: the query normalised, without horizontal white space at either end, in NFC
// so that it meets the NFC form of each field.
QString needleFor(const QString& query) {
    const QString normalized = NormalizedText(query).text;
    qsizetype begin = 0;
    qsizetype end = normalized.size();
    while (begin < end && doctrine_text::isHorizontalWhitespace(normalized[begin].unicode())) ++begin;
    while (end > begin && doctrine_text::isHorizontalWhitespace(normalized[end - 1].unicode())) --end;
    return unicode::nfc(normalized.mid(begin, end - begin));
}

// Where a hit lies, before its range is known: the result without range, excerpt and
// identifier, and the field's part of the identifier.
struct FieldLocation {
    SearchResult base;
    QString identity;
};

// Collects the results of one search, field by field.
class Scan {
public:
    Scan(const QString& needle, qint64 limit) : m_needle(needle), m_limit(limit) {}

    bool full() const { return m_results.size() >= m_limit; }
    QList<SearchResult> take() { return std::move(m_results); }

    // Appends the hits in `stored`, left to right and never overlapping. `locate()` describes
    // the field; it is asked only when the field holds a hit.
    template <class Locate>
    void field(const QString& stored, Locate locate) {
        if (full())
            return;
        // Text made only of characters that are single code units and already in NFC is its
        // own NFC form with every code unit a character boundary; anything else is matched on
        // its NFC form, on character boundaries only, and mapped back. The normalised text
        // alone tells whether the field holds the needle; the map to the stored text is built
        // only for a field that does.
        const bool simple = normalize(stored, m_text, nullptr, nullptr);
        if (m_text.isEmpty())
            return;
        const unicode::MappedText mapped = simple ? unicode::MappedText{} : unicode::nfcWithOffsets(m_text);
        const QString& haystack = simple ? m_text : mapped.text;
        qsizetype hit = haystack.indexOf(m_needle);
        if (hit < 0)
            return;
        const NormalizedText normalized(stored);
        const FieldLocation location = locate();
        while (hit >= 0) {
            const qsizetype hitEnd = hit + m_needle.size();
            if (!simple && (!mapped.clusterStart[hit] || !mapped.clusterStart[hitEnd])) {
                hit = haystack.indexOf(m_needle, hit + 1);
                continue;
            }
            const qsizetype start = simple ? hit : mapped.sourceOffsets[hit];
            const qsizetype end = simple ? hitEnd : mapped.sourceOffsets[hitEnd];
            const auto range = normalized.originalRange(start, end - start);
            if (!range)
                return;
            append(stored, location, *range);
            if (start + std::max<qsizetype>(end - start, 1) >= normalized.text.size() || full())
                return;
            hit = haystack.indexOf(m_needle, hitEnd);
        }
    }

private:
    void append(const QString& stored, const FieldLocation& location, const TextOffsetRange& range) {
        SearchResult result = location.base;
        result.matchLocation.originalTextRange = range;
        const qint64 excerptStart = std::max<qint64>(0, range.location - kExcerptContext);
        const qint64 excerptEnd =
            std::min<qint64>(stored.size(), range.location + range.length + kExcerptContext);
        // Cut by code units: a surrogate half at either end stays as it is.
        result.excerpt = stored.mid(excerptStart, excerptEnd - excerptStart);
        result.id = result.unitID.rawValue() + QLatin1Char(':') + rawValue(result.matchLocation.kind) +
                    QLatin1Char(':') + location.identity + QLatin1Char(':') +
                    QString::number(range.location) + QLatin1Char(':') + QString::number(range.length);
        m_results.append(std::move(result));
    }

    const QString& m_needle;
    const qint64 m_limit;
    QList<SearchResult> m_results;
    QString m_text;  // reused from field to field
};

}  // namespace

QList<SearchResult> DoctrineSearchEngine::search(const QString& query, const EditionID& editionID,
                                                 qint64 limit) const {
    if (limit <= 0)
        return {};
    const QString needle = needleFor(query);
    if (needle.isEmpty())
        return {};

    const auto firstRegulation = doctrine_detail::firstIndexByID<RegulationID>(m_corpus.regulations);
    Scan scan(needle, limit);
    for (const ContentUnit& unit : m_corpus.units) {
        if (!(unit.editionID == editionID))
            continue;
        const auto locationOf = [&](SearchMatchKind kind, const SourcePosition& position) {
            FieldLocation location;
            location.base.editionID = unit.editionID;
            location.base.regulationID = unit.regulationID;
            location.base.unitID = unit.id;
            location.base.matchLocation.kind = kind;
            location.base.sourcePosition = position;
            return location;
        };

        if (const auto regulation = firstRegulation.find(unit.regulationID);
            regulation != firstRegulation.end()) {
            scan.field(m_corpus.regulations[regulation->second].displayName,
                       [&] { return locationOf(SearchMatchKind::regulationTitle, unit.sourcePosition); });
            if (scan.full())
                return scan.take();
        }
        for (const HierarchyComponent& component : unit.hierarchy) {
            scan.field(component.displayTitle, [&] {
                FieldLocation location = locationOf(SearchMatchKind::hierarchyTitle, unit.sourcePosition);
                location.base.matchLocation.hierarchyComponentID = component.id;
                location.identity = component.id;
                return location;
            });
            if (scan.full())
                return scan.take();
        }
        for (const ContentBlock& block : unit.blocks) {
            if (block.rawText) {
                scan.field(*block.rawText, [&] {
                    FieldLocation location = locationOf(SearchMatchKind::bodyText, block.sourcePosition);
                    location.base.matchLocation.blockID = block.id;
                    location.identity = block.id.rawValue();
                    return location;
                });
                if (scan.full())
                    return scan.take();
            }
            if (!block.table)
                continue;
            for (qsizetype row = 0; row < block.table->rows.size(); ++row) {
                const QList<TableCell>& cells = block.table->rows[row];
                for (qsizetype column = 0; column < cells.size(); ++column) {
                    scan.field(cells[column].rawText, [&] {
                        FieldLocation location =
                            locationOf(SearchMatchKind::tableCellText, block.sourcePosition);
                        location.base.matchLocation.blockID = block.id;
                        location.base.matchLocation.tableRow = row;
                        location.base.matchLocation.tableColumn = column;
                        location.identity = block.id.rawValue() + QLatin1Char(':') + QString::number(row) +
                                            QLatin1Char(':') + QString::number(column);
                        return location;
                    });
                    if (scan.full())
                        return scan.take();
                }
            }
        }
    }
    return scan.take();
}

}  // namespace vm
