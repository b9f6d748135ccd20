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

#include "Vellumark/sermon/BibleContentQuality.h"
#include "Vellumark/sermon/BibleMergedRangeRecovery.h"
#include "Vellumark/sermon/SermonRecords.h"
#include "Vellumark/sermon/SermonResourceLocation.h"

namespace vm {

class MainQueue;
struct AppServices;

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

// The program's one service, or the error that kept it from starting. The shell holds it and
// replaces it after a pack install.
using SharedSermonDataService = Result<std::shared_ptr<SermonDataService>>;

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
