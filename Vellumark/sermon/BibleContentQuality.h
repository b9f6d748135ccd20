#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <algorithm>
#include <functional>
#include <optional>

#include "Vellumark/sermon/SermonRecords.h"

namespace vm {

// Reads a sermon resource file by its name without ".json"; callable from any thread.
using ResourceDataLoader = std::function<Result<QByteArray>(const QString& name)>;

// A verse by the book's name as the Bible file spells it; the key of gaps and audit states.
struct BibleCoordinate {
    QString book;
    qint64 chapter = 0;
    qint64 verse = 0;
    bool operator==(const BibleCoordinate& other) const;
};
size_t qHash(const BibleCoordinate& coordinate, size_t seed = 0);

// How a verse is missing from a Bible file.
enum class BibleGapKind { internalMissingKey, blankBody };
QString rawValue(BibleGapKind kind);

// The verse gaps a Bible file has as decoded: a missing record below a chapter's highest
// verse number, or a record whose text is blank.
struct BibleRawGapIndex {
    QHash<BibleCoordinate, BibleGapKind> kinds;

    BibleRawGapIndex() = default;
    explicit BibleRawGapIndex(const BibleLibrary& library);

    // A damaged file may name an absurd verse number ("999999999"), which would make the scan
    // and the list of available verse numbers hold a billion entries. Neither goes past the
    // larger of a ceiling that no real chapter reaches (the longest, Psalm 119, has 176
    // verses) and twice the chapter's number of verse keys plus a margin, so time and memory
    // follow the keys present while every real chapter is covered to its highest verse.
    static constexpr qint64 kVerseCeiling = 1000;
    static constexpr qint64 kScanMargin = 32;
    static constexpr qint64 scanLimit(qint64 verseKeys) {
        return std::max(kVerseCeiling, 2 * verseKeys + kScanMargin);
    }
};

// The audit's verdict for every gap of one Bible file.
struct BibleContentQualityIndex {
    QString translation;
    QHash<BibleCoordinate, BibleContentQualityState> states;

    // SHA-256 of the shipped audit file. Empty while the audit file is not shipped with the
    // program: then no audit is trusted and every gap shows as being checked.
    static inline const QString kPinnedAuditSHA256 = QString();
    static inline const QString kResourceName = QStringLiteral("BibleContentQuality");

    // The index when the audit file is the pinned one and agrees with this Bible file in every
    // detail; nothing otherwise, silently.
    static std::optional<BibleContentQualityIndex> loadIfValid(
        const QString& resourceID, const QByteArray& sourceData, const BibleLibrary& library,
        const BibleRawGapIndex& rawGaps, const ResourceDataLoader& resourceDataLoader,
        const QString& pinnedAuditSHA256 = kPinnedAuditSHA256);
};

// Reads an integer key: an optional sign and ASCII digits within 64 bits, nothing else.
std::optional<qint64> bibleNumberKey(const QString& key);

}  // namespace vm
