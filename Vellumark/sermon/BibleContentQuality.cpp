/*
 * Finds the verses missing from a decoded Bible file and accepts an audit only when it explains
 * exactly those verses. BibleRawGapIndex scans the chapters and records gaps by coordinate;
 * loadIfValid then checks the audit file's hash, decodes it, matches it to the Bible file and
 * turns its findings into states. The gap index must be built first, from the same unmodified
 * library, because each finding is looked up in it. Gaps and states share BibleCoordinate as their
 * hash key, so its equality and hash must agree. A failed check yields no index at all, never a
 * partial one.
 */
#include "Vellumark/sermon/BibleContentQuality.h"

#include <limits>

#include "platform/core/Encoding.h"

namespace vm {

// Book names compare by canonical equivalence, so a Hangul name in composed syllables equals the
// same name in conjoining jamo.
bool BibleCoordinate::operator==(const BibleCoordinate& other) const {
    return chapter == other.chapter && verse == other.verse && unicode::canonicallyEqual(book, other.book);
}

size_t qHash(const BibleCoordinate& coordinate, size_t seed) {
    // Has to follow operator==: if equal names were hashed by their raw UTF-16 units, they could
    // get different hashes and QHash lookups would miss.
    return ::qHashMulti(seed, unicode::canonicalHash(coordinate.book), coordinate.chapter, coordinate.verse);
}

// loadIfValid compares these spellings with the audit's findingKind, so changing one rejects
// audits written with the old word.
QString rawValue(BibleGapKind kind) {
    return kind == BibleGapKind::internalMissingKey ? QStringLiteral("internalMissingKey")
                                                    : QStringLiteral("blankBody");
}

std::optional<qint64> bibleNumberKey(const QString& key) {
    qsizetype i = 0;
    bool negative = false;
    if (i < key.size() && (key[i] == QLatin1Char('+') || key[i] == QLatin1Char('-'))) {
        negative = key[i] == QLatin1Char('-');
        ++i;
    }
    // An empty key or a lone sign has no digits and is not a number.
    if (i == key.size()) return std::nullopt;
    // Accumulate towards the negative side, which holds one more value than the positive.
    qint64 value = 0;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    for (; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, digit 8 passes and gives exactly kMin; for digit 9 the bound
        // truncates to -922337203685477579, so the key is refused.
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 fits only with a minus sign; negating kMin would overflow.
        if (value == kMin) return std::nullopt;
        value = -value;
    }
    return value;
}

BibleRawGapIndex::BibleRawGapIndex(const BibleLibrary& library) {
    for (const BibleBook& book : library.books) {
        for (auto chapter = book.chapters.constBegin(); chapter != book.chapters.constEnd(); ++chapter) {
            const auto chapterNumber = bibleNumberKey(chapter.key());
            // A chapter key that is not an integer is skipped, so its verses yield no gaps.
            if (!chapterNumber) continue;
            const BibleChapter& verses = chapter.value();
            std::optional<qint64> highest;
            // Counts only keys that read as integers; it sets how far the scan may go when the
            // highest number is out of proportion.
            qint64 integerKeys = 0;
            for (auto verse = verses.constBegin(); verse != verses.constEnd(); ++verse) {
                if (const auto number = bibleNumberKey(verse.key())) {
                    ++integerKeys;
                    highest = highest ? std::max(*highest, *number) : *number;
                }
            }
            // A chapter whose keys are all below 1 has no range to scan.
            if (!highest || *highest < 1) continue;
            // Keys 1, 2 and 5 scan 1 to 5 and report 3 and 4. Keys 1, 2 and 999999999 stop at
            // max(1000, 2 * 3 + 32) = 1000 and report 3 to 1000.
            const qint64 last = std::min(*highest, scanLimit(integerKeys));
            for (qint64 number = 1; number <= last; ++number) {
                // Looks up the plain decimal spelling, so a key such as "01" raises the highest
                // number but does not count as verse 1.
                const auto found = verses.constFind(QString::number(number));
                const BibleCoordinate coordinate{book.name, *chapterNumber, number};
                if (found == verses.constEnd())
                    kinds.insert(coordinate, BibleGapKind::internalMissingKey);
                else if (found.value().trimmed().isEmpty())
                    kinds.insert(coordinate, BibleGapKind::blankBody);
            }
        }
    }
}

namespace {

struct AuditResource {
    QString resourceID;
    QString translation;
    QString sha256;
    qint64 decodedRecordCount = 0;
};

// One audited verse. The fields from bookIndex to verse, and jsonPointer, sit in a nested
// "coordinate" object in the JSON and are flattened here.
struct AuditFinding {
    QString resourceID;
    QString findingKind;
    qint64 bookIndex = 0;
    QString bookName;
    QString bookShort;
    qint64 chapter = 0;
    qint64 verse = 0;
    QString jsonPointer;
    QString classification;
    QString decisionStatus;
    bool directlyVerified = false;
};

struct AuditCatalog {
    qint64 schemaVersion = 0;
    QString artifactType;
    // Starts at the value loadIfValid refuses, so a catalog passes only after the file itself has
    // said false.
    bool containsBibleBodyText = true;
    QList<AuditResource> resources;
    QList<AuditFinding> findings;
};

// Every key is required and typed; one bad value rejects the whole file.
bool readString(const json::ObjectReader& reader, const char* key, QString& out) {
    auto value = reader.requiredString(QLatin1String(key));
    if (value) out = *value;
    return value.has_value();
}
bool readInteger(const json::ObjectReader& reader, const char* key, qint64& out) {
    auto value = reader.requiredInteger(QLatin1String(key));
    if (value) out = *value;
    return value.has_value();
}
bool readBool(const json::ObjectReader& reader, const char* key, bool& out) {
    auto value = reader.requiredBool(QLatin1String(key));
    if (value) out = *value;
    return value.has_value();
}

// Reads an array of objects through readOne. It stops at the first bad element and may leave
// earlier ones in out, so callers must drop the result on false, as decodeCatalog does.
template <class T>
bool readObjects(const json::ObjectReader& reader, const char* key, QList<T>& out,
                 bool (*readOne)(const json::ObjectReader&, T&)) {
    auto array = reader.requiredArray(QLatin1String(key));
    if (!array) return false;
    for (const QJsonValue& element : *array) {
        if (!element.isObject()) return false;
        T value;
        if (!readOne(json::ObjectReader(element.toObject()), value)) return false;
        out.append(std::move(value));
    }
    return true;
}

bool readResource(const json::ObjectReader& r, AuditResource& out) {
    return readString(r, "resourceID", out.resourceID) && readString(r, "translation", out.translation) &&
           readString(r, "sha256", out.sha256) &&
           readInteger(r, "decodedRecordCount", out.decodedRecordCount);
}

bool readFinding(const json::ObjectReader& r, AuditFinding& out) {
    auto coordinate = r.requiredObject(QStringLiteral("coordinate"));
    if (!coordinate) return false;
    // Two readers are in use from here: c for keys inside the coordinate, r for keys beside it.
    const json::ObjectReader c(*coordinate);
    return readString(r, "resourceID", out.resourceID) && readString(r, "findingKind", out.findingKind) &&
           readInteger(c, "bookIndex", out.bookIndex) && readString(c, "bookName", out.bookName) &&
           readString(c, "bookShort", out.bookShort) && readInteger(c, "chapter", out.chapter) &&
           readInteger(c, "verse", out.verse) && readString(c, "jsonPointer", out.jsonPointer) &&
           readString(r, "classification", out.classification) &&
           readString(r, "decisionStatus", out.decisionStatus) &&
           readBool(r, "directlyVerified", out.directlyVerified);
}

std::optional<AuditCatalog> decodeCatalog(const QByteArray& bytes) {
    auto root = json::parseObject(bytes);
    if (!root) return std::nullopt;
    const json::ObjectReader r(*root);
    AuditCatalog catalog;
    if (!readInteger(r, "schemaVersion", catalog.schemaVersion) ||
        !readString(r, "artifactType", catalog.artifactType) ||
        !readBool(r, "containsBibleBodyText", catalog.containsBibleBodyText) ||
        !readObjects<AuditResource>(r, "resources", catalog.resources, &readResource) ||
        !readObjects<AuditFinding>(r, "findings", catalog.findings, &readFinding))
        return std::nullopt;
    return catalog;
}

// Maps a finding to a state, or to nothing for a combination it does not know, which makes
// loadIfValid reject the whole audit. A confirmed finding also needs directlyVerified; without it,
// the finding matches neither branch.
std::optional<BibleContentQualityState> stateOf(const AuditFinding& finding) {
    if (finding.decisionStatus == QLatin1String("confirmed") && finding.directlyVerified) {
        if (finding.classification == QLatin1String("intentionalOmission"))
            return BibleContentQualityState::confirmedOmission;
        if (finding.classification == QLatin1String("conversionLoss") ||
            finding.classification == QLatin1String("sourceDamage"))
            return BibleContentQualityState::missingMaterial;
        return std::nullopt;
    }
    if (finding.decisionStatus == QLatin1String("provisional") &&
        finding.classification == QLatin1String("unverified"))
        return BibleContentQualityState::checking;
    return std::nullopt;
}

}  // namespace

std::optional<BibleContentQualityIndex> BibleContentQualityIndex::loadIfValid(
    const QString& resourceID, const QByteArray& sourceData, const BibleLibrary& library,
    const BibleRawGapIndex& rawGaps, const ResourceDataLoader& resourceDataLoader,
    const QString& pinnedAuditSHA256) {
    const auto bytes = resourceDataLoader(kResourceName);
    if (!bytes) return std::nullopt;
    // The hash covers the raw bytes and is checked before parsing, so an unpinned file never
    // reaches the JSON decoder. Without a pinned hash no audit is accepted.
    if (pinnedAuditSHA256.isEmpty() || sha256Hex(*bytes) != pinnedAuditSHA256) return std::nullopt;
    const auto catalog = decodeCatalog(*bytes);
    if (!catalog) return std::nullopt;
    // The hash fixes which file this is; these checks fix that its format is the one read here and
    // that it declares no Bible text.
    if (catalog->schemaVersion != 1 ||
        catalog->artifactType != QLatin1String("bible_content_quality_audit") ||
        catalog->containsBibleBodyText)
        return std::nullopt;

    const AuditResource* resource = nullptr;
    for (const AuditResource& candidate : catalog->resources) {
        if (candidate.resourceID == resourceID) {
            resource = &candidate;
            break;
        }
    }
    // Ties the audit to one exact Bible file. sourceData must be the bytes as loaded, since even a
    // whitespace change alters the hash, and the record count must equal the library's verseCount.
    if (!resource || !unicode::canonicallyEqual(resource->translation, library.translation) ||
        sha256Hex(sourceData) != resource->sha256 || resource->decodedRecordCount != library.verseCount)
        return std::nullopt;

    BibleContentQualityIndex index;
    for (const AuditFinding& finding : catalog->findings) {
        // Findings about other resources are passed over and cannot cause a rejection here.
        if (finding.resourceID != resourceID) continue;
        // Must come before at(), which requires an index within the list.
        if (finding.bookIndex < 0 || finding.bookIndex >= library.books.size()) return std::nullopt;
        const BibleBook& book = library.books.at(finding.bookIndex);
        // The index alone could point at the wrong book if the order changed, so both names have
        // to agree as well.
        if (!unicode::canonicallyEqual(book.name, finding.bookName) ||
            !unicode::canonicallyEqual(book.short_, finding.bookShort))
            return std::nullopt;
        if (finding.chapter < 1 || finding.verse < 1) return std::nullopt;
        // The pointer is rebuilt from the numbers and must match exactly: book index 0, chapter 3,
        // verse 16 gives "/books/0/chapters/3/16".
        const QString pointer = QStringLiteral("/books/%1/chapters/%2/%3")
                                    .arg(finding.bookIndex)
                                    .arg(finding.chapter)
                                    .arg(finding.verse);
        if (finding.jsonPointer != pointer) return std::nullopt;
        const BibleCoordinate coordinate{book.name, finding.chapter, finding.verse};
        const auto gap = rawGaps.kinds.constFind(coordinate);
        // A finding must name a gap the scan really found, and of the same kind; a blank verse
        // reported as a missing key is refused.
        if (gap == rawGaps.kinds.constEnd() || rawValue(gap.value()) != finding.findingKind)
            return std::nullopt;
        const auto state = stateOf(finding);
        // A second finding for the same verse is refused rather than overwriting the first; the
        // size comparison below relies on this.
        if (!state || index.states.contains(coordinate)) return std::nullopt;
        index.states.insert(coordinate, *state);
    }
    // Every state names a gap and no gap twice, so equal sizes mean equal sets.
    if (index.states.size() != rawGaps.kinds.size()) return std::nullopt;
    index.translation = library.translation;
    return index;
}

}  // namespace vm
