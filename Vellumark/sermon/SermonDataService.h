#pragma once

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "DividaRazaderoRav/CCRecords.h"
#include "DividaRazaderoRav/PagesChurchCalendarVerse.h"
#include "Vellumark/sermon/BibleContentQuality.h"
#include "Vellumark/sermon/BibleMergedRangeRecovery.h"
#include "Vellumark/sermon/SermonRecords.h"
#include "Vellumark/sermon/SermonResourceLocation.h"

namespace vm {

class MainQueue;
struct AppServices;
class SermonDataService;
// The program's one service, or the error that kept it from starting. The shell holds it and
// replaces it after a pack install.
using SharedSermonDataService = Result<std::shared_ptr<SermonDataService>>;

// One translation as every Bible lookup reads it: the (repaired) book list, the accepted book
// names in priority order, the file's verse gaps and, when valid, the audit's verdicts.
struct BibleIndex {
    struct Alias {
        QString alias;   // in compact form
        BibleBook book;  // shares its storage with the book in `library`
    };
    BibleLibrary library;
    QList<Alias> aliases;
    BibleRawGapIndex rawGaps;
    std::optional<BibleContentQualityIndex> contentQuality;
};

// The digests and rules the Bible loader trusts: the shipped ones unless a caller says otherwise.
struct ShippedSermonData {
    // SHA-256 of the shipped revised Korean Bible file, whose audited merged verse records are
    // repaired. Empty while that file is not shipped with the program: then no file is repaired.
    static inline const QString kPinnedBibleSHA256 = QString();

    QString bibleSHA256 = kPinnedBibleSHA256;
    QString auditSHA256 = BibleContentQualityIndex::kPinnedAuditSHA256;
    QList<BibleMergedRangeRecovery::Rule> rules = BibleMergedRangeRecovery::rules();
};

// The failure of a preparation whose caller cancelled it; never cached, never shown.
struct SermonPreparationCancelledError final : ErrorBase {
    QString description() const override { return QStringLiteral("자료 준비가 취소되었습니다."); }
};

// Lets the caller of SermonDataService::prepare cancel it.
class SermonPreparation {
public:
    void cancel() { m_cancelled->store(true); }
    bool isCancelled() const { return m_cancelled->load(); }

private:
    friend class SermonDataService;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
};

// The one gateway to the Bible, responsive-reading and hymn data. Loads each resource at most
// once, keeps every outcome (failures too) for its whole life, and prepares resources on the
// thread pool so the synchronous lookups that follow find them ready. Main thread only.
class SermonDataService {
public:
    using BibleIndex = vm::BibleIndex;
    using SharedIndex = std::shared_ptr<const BibleIndex>;
    using Completion = std::function<void(VoidResult)>;

    // What a service needs of the program around it.
    struct Environment {
        ResourceBundle mainBundle;  // only a service over this bundle reads the installed pack
        QString applicationSupportDirectory;
        MainQueue* mainQueue = nullptr;
        static Environment of(AppServices& services);
    };

    using ShippedData = ShippedSermonData;

    // No step fails; the result form lets the shell report a service that could not start.
    static Result<std::shared_ptr<SermonDataService>> create(
        ResourceBundle bundle, std::optional<ResourceDataLoader> resourceDataLoader,
        bool loadsInitialResources, Environment environment);
    // The service the program shares: over the program's own folder, with the default loader,
    // without preloading. Built at first use and again after a pack install.
    static Result<std::shared_ptr<SermonDataService>> createShared(Environment environment);
    SermonDataService(ResourceBundle bundle, std::optional<ResourceDataLoader> resourceDataLoader,
                      bool loadsInitialResources, Environment environment);
    ~SermonDataService();
    SermonDataService(const SermonDataService&) = delete;
    SermonDataService& operator=(const SermonDataService&) = delete;

    const ResourceBundle& bundle() const { return m_bundle; }
    const std::optional<QString>& packDirectory() const { return m_packDirectory; }

    // Finishes with the cached outcome unless `retry`; otherwise loads on the thread pool and
    // caches the outcome, replacing any earlier one. `completion` runs once on the main thread,
    // never before this returns, and not at all when the service is gone first. A cancelled
    // preparation finishes with SermonPreparationCancelledError and caches nothing.
    // Concurrent preparations of one resource are not merged: the last to finish is kept.
    std::shared_ptr<SermonPreparation> prepare(const SermonDataResource& resource, bool retry,
                                               Completion completion);

    // Cached access; on a miss the resource is loaded here, on the calling thread, and its
    // outcome cached. A cached failure is repeated without reading again.
    Result<SharedIndex> bibleIndex(BibleTranslation translation);
    Result<QMap<qint64, ResponsiveReading>> loadedResponsiveReadings();
    Result<QMap<qint64, Hymn>> loadedHymns();
    // The numbers of the loaded readings or hymns, ascending; empty while not loaded or failed.
    QList<qint64> responsiveReadingNumbers() const;
    QList<qint64> hymnNumbers() const;
    // The hymn a query such as "새찬송가 1장" names.
    Result<Hymn> hymn(const QString& query);

    // --- Finding and reading resource files ---

    // The program's copy ("SermonData", "Resources/SermonData", the top level) always wins;
    // the pack is asked only when none exists.
    static Result<QByteArray> resourceData(const QString& name, const ResourceBundle& bundle,
                                           const std::optional<QString>& packDirectory);
    static Result<QByteArray> loadResourceData(const QString& name, const ResourceDataLoader& loader);
    template <class T>
    static Result<T> decode(const QByteArray& bytes, const QString& name);

    // A read larger than this is refused; the largest real file is a few megabytes.
    static constexpr qint64 kMaximumResourceFileBytes = 64 * 1024 * 1024;

    // --- The Bible index ---

    static Result<BibleIndex> loadBibleIndex(BibleTranslation translation, const ResourceDataLoader& loader,
                                             const ShippedData& shipped = ShippedData());
    static BibleIndex makeBibleIndex(const BibleLibrary& library, const BibleRawGapIndex& rawGaps,
                                     const std::optional<BibleContentQualityIndex>& contentQuality);
    // The form book names, typed references and hymn queries are compared in: NFC, no white
    // space or commas, one kind of dash, lower case.
    static QString compact(const QString& text);
    // Extra names of each book by its short name, as written (not compacted), in order.
    static const QHash<QString, QStringList>& extraAliasesByShort();

    // --- Verse units ---

    // One verse, or one merged span of verses, as it is shown.
    struct BibleVerseUnit {
        qint64 startVerse = 0;
        qint64 endVerse = 0;
        QString text;  // as stored (untrimmed), or the placeholder of a verse without body
        bool hasOriginalBody = false;
        QList<BibleContentQualityNotice> contentQualityNotices;  // one per covered gap, in verse order
        bool operator==(const BibleVerseUnit&) const = default;
    };

    // The verses a chapter offers, ascending: 1 to its highest key (numbers the file lacks
    // included, as far as the gap scan reaches), every key present, and its merged spans.
    static QList<qint64> availableVerseNumbers(const BibleBook& book, qint64 chapterNumber);
    // The units of the requested verses, in request order; a merged span once, where it is first
    // touched. Does not check that the numbers exist.
    static Result<QList<BibleVerseUnit>> verseUnits(
        const BibleBook& book, qint64 chapterNumber, const QList<qint64>& verseNumbers,
        BibleTranslation translation, const BibleRawGapIndex& rawGaps,
        const std::optional<BibleContentQualityIndex>& contentQuality);

    // --- Reference parsing ---

    struct BibleNumbers {
        qint64 chapter = 0;
        qint64 firstVerse = 0;
        qint64 lastVerse = 0;
        bool operator==(const BibleNumbers&) const = default;
    };
    // What the numbers after a book name select: whole chapters or verses of one chapter.
    struct BibleSelection {
        enum class Kind { chapters, verses };
        Kind kind = Kind::chapters;
        qint64 firstChapter = 0;
        qint64 lastChapter = 0;  // equals firstChapter for verses
        qint64 firstVerse = 0;   // verses only
        qint64 lastVerse = 0;
        static BibleSelection chapters(qint64 first, qint64 last) {
            return {Kind::chapters, first, last, 0, 0};
        }
        static BibleSelection verses(qint64 chapter, qint64 first, qint64 last) {
            return {Kind::verses, chapter, chapter, first, last};
        }
        bool operator==(const BibleSelection&) const = default;
    };

    // The capture groups of the first match (a group that took no part is empty); nothing when
    // the pattern does not compile or nothing matches.
    static std::optional<QStringList> captureGroups(const QString& text, const QString& pattern);
    // The first group as a decimal integer; nothing when absent, empty or out of range.
    static std::optional<qint64> singleNumber(const QString& text, const QString& pattern);
    // Read the rest after a book name (in compact form).
    static Result<BibleNumbers> parseBibleNumbers(const QString& rest);
    static Result<BibleSelection> parseBibleSelection(const QString& rest);

    // The reference notations in a free text, as written, in text order; always against 개역한글.
    QStringList bibleReferences(const QString& text);
    // "창세기 1장 1-3절" for "창 1:1~3"; a range touching a merged span grows to the whole span.
    Result<QString> canonicalBibleReference(const QString& reference);
    // The text with every found reference that has a canonical form replaced by it, in place.
    QString normalizeBibleReferences(const QString& text);
    // The Bible reference tool's rule: the normalised text, or nothing while the shared service
    // could not be made.
    static std::optional<QString> normalizedBibleReferences(const SharedSermonDataService& shared,
                                                            const QString& text);

    // --- Passage rendering ---

    Result<RenderedBibleText> renderedBibleText(const QString& reference, BibleTranslation translation,
                                                BibleReferenceDisplayStyle referenceStyle,
                                                bool includesTranslationName, BibleBodyDisplayStyle bodyStyle,
                                                bool includesVerseNumbersInContinuousText,
                                                BibleContinuousVerseNumberStyle continuousVerseNumberStyle);
    // The header verse: the first verse line of the passage without its number.
    Result<QString> bibleVerseText(const QString& reference, BibleTranslation translation);
    Result<QList<BibleQuickBook>> bibleQuickBooks(BibleTranslation translation);

    // --- Church-calendar readings ---

    struct ChurchCalendarFirstVerse {
        PagesChurchCalendarVerseIdentifier identifier;
        RenderedBibleText material;
    };
    // The OSIS identifiers of the 66 books of the Protestant canon to their Korean names.
    static const QHash<QString, QString>& churchCalendarKoreanBookNameByOSIS();
    // All ranges in the verse-list layout, joined by SermonMaterialCombination::combine.
    Result<RenderedBibleText> renderedBibleText(const QList<CCReadingRange>& churchCalendarRanges,
                                                BibleTranslation translation, bool includesTranslationName);
    // The first verse of the first range alone; a verse inside a merged span is refused with
    // PagesChurchCalendarTopVerseError.
    Result<ChurchCalendarFirstVerse> renderedFirstBibleVerse(
        const QList<CCReadingRange>& churchCalendarRanges, BibleTranslation translation);
    static std::optional<BibleBook> churchCalendarBook(const CCReadingRange& range,
                                                       const QList<BibleBook>& books);
    static Result<RenderedBibleText> renderedChurchCalendarRange(const CCReadingRange& range,
                                                                 const BibleIndex& index,
                                                                 BibleTranslation translation,
                                                                 bool includesTranslationName);

    // --- Hymns and responsive readings ---

    Result<QString> hymnText(const QString& query);
    Result<QString> responsiveReadingText(const QString& query);
    // The hymn's picture among the program's own files, never the pack's.
    Result<HymnImageResource> hymnImageResource(const QString& query);

private:
    struct BiblePrepared {
        BibleTranslation translation;
        Result<SharedIndex> outcome;
    };
    struct ReadingsPrepared {
        Result<QMap<qint64, ResponsiveReading>> outcome;
    };
    struct HymnsPrepared {
        Result<QMap<qint64, Hymn>> outcome;
    };
    using PreparedResource = std::variant<BiblePrepared, ReadingsPrepared, HymnsPrepared>;

    static PreparedResource load(const SermonDataResource& resource, const ResourceDataLoader& loader);
    static VoidResult requireSuccess(const PreparedResource& prepared);
    void store(PreparedResource prepared);
    std::optional<PreparedResource> cachedPreparedResource(const SermonDataResource& resource) const;

    ResourceBundle m_bundle;
    std::optional<QString> m_packDirectory;
    ResourceDataLoader m_resourceDataLoader;
    Environment m_environment;
    QHash<BibleTranslation, Result<SharedIndex>> m_bibleIndexCache;
    std::optional<Result<QMap<qint64, ResponsiveReading>>> m_responsiveReadings;
    std::optional<Result<QMap<qint64, Hymn>>> m_hymns;
    // Lives on the main thread; background results come back in its context and are dropped
    // with it.
    std::unique_ptr<QObject> m_anchor;
};

// Joins rendered passages with a blank line between them.
namespace SermonMaterialCombination {
// Ranges move with their passage; notices lose exact duplicates and are ordered by id.
RenderedBibleText combine(const QList<RenderedBibleText>& passages);
}  // namespace SermonMaterialCombination

template <class T>
Result<T> SermonDataService::decode(const QByteArray& bytes, const QString& name) {
    auto root = json::parseObject(bytes);
    if (!root) {
        return std::unexpected(sermonLookupError(
            name + QStringLiteral(".json 자료 형식을 확인하지 못했습니다: ") + root.error().description()));
    }
    auto record = T::fromJson(*root);
    if (!record) {
        return std::unexpected(sermonLookupError(
            name + QStringLiteral(".json 자료 형식을 확인하지 못했습니다: ") + record.error().description()));
    }
    return std::move(*record);
}

}  // namespace vm
