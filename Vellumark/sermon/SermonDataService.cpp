/*
 * Loads Bible indexes, responsive readings and hymns, caches the outcome of each and hands them
 * out. prepare loads on a background thread and reports through a completion, while bibleIndex,
 * loadedResponsiveReadings and loadedHymns load on the calling thread when nothing is cached. Both
 * ways run the same load and put its result in the caches through store, failures included, so a
 * failed resource stays failed until a prepare with `retry` reads it again. Background work does
 * not touch the caches; it returns its result, and the watcher's handler stores it.
 */
#include "Vellumark/sermon/SermonDataService.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include "Vellumark/pages/AppServices.h"
#include "Vellumark/sermon/BibleTextLayout.h"
#include "platform/core/BackgroundThreads.h"
#include "platform/core/MainQueue.h"

namespace vm {

SermonDataService::Environment SermonDataService::Environment::of(AppServices& services) {
    return {ResourceBundle::main(), services.environment->applicationSupportDirectory(),
            services.mainQueue.get()};
}

Result<std::shared_ptr<SermonDataService>> SermonDataService::create(
    ResourceBundle bundle, std::optional<ResourceDataLoader> resourceDataLoader, bool loadsInitialResources,
    Environment environment) {
    return std::make_shared<SermonDataService>(std::move(bundle), std::move(resourceDataLoader),
                                               loadsInitialResources, std::move(environment));
}

Result<std::shared_ptr<SermonDataService>> SermonDataService::createShared(Environment environment) {
    // Copied before the call because `environment` is moved into the same argument list, where the
    // order of evaluation is not fixed.
    ResourceBundle bundle = environment.mainBundle;
    return create(std::move(bundle), std::nullopt, false, std::move(environment));
}

SermonDataService::SermonDataService(ResourceBundle bundle,
                                     std::optional<ResourceDataLoader> resourceDataLoader,
                                     bool loadsInitialResources, Environment environment)
    : m_bundle(std::move(bundle)),
      m_environment(std::move(environment)),
      m_anchor(std::make_unique<QObject>()) {
    // Only the program's own folder reads the installed pack, as it was when the service was made.
    if (m_bundle == m_environment.mainBundle)
        m_packDirectory =
            SermonBasePack::activeDirectory(SermonBasePack::root(m_environment.applicationSupportDirectory));
    if (resourceDataLoader) {
        m_resourceDataLoader = std::move(*resourceDataLoader);
    } else {
        // Captures copies and not `this`, since prepare runs the loader on a background thread
        // that may outlast the service.
        m_resourceDataLoader = [bundle = m_bundle, pack = m_packDirectory](const QString& name) {
            return resourceData(name, bundle, pack);
        };
    }
    if (loadsInitialResources) {
        // Runs on the constructing thread, so the constructor returns only after these resources
        // are loaded. A failure is cached and not reported here.
        for (const SermonDataResource& resource : SermonDataResource::initialResources())
            store(load(resource, m_resourceDataLoader));
    }
}

SermonDataService::~SermonDataService() = default;

// --- Loading ---

namespace {

// Readings and hymns are looked up by number, so a number may occur only once per file.
template <class T>
Result<QMap<qint64, T>> indexedByUniqueNumber(const QList<T>& records, const QString& resourceName) {
    QMap<qint64, T> byNumber;
    for (const T& record : records) {
        if (byNumber.contains(record.number)) {
            return std::unexpected(sermonLookupError(resourceName + QStringLiteral(".json에 ") +
                                                     QString::number(record.number) +
                                                     QStringLiteral("번 자료가 중복되어 있습니다.")));
        }
        byNumber.insert(record.number, record);
    }
    return byNumber;
}

// The member pointer picks the record list out of the decoded library, which lets readings and
// hymns share the same path: read the bytes, decode, then index by number. The error of the first
// step that fails is passed on.
template <class Library, class Record>
Result<QMap<qint64, Record>> loadNumbered(const QString& name, const ResourceDataLoader& loader,
                                          QList<Record> Library::*records) {
    auto bytes = SermonDataService::loadResourceData(name, loader);
    if (!bytes) return std::unexpected(bytes.error());
    auto library = SermonDataService::decode<Library>(*bytes, name);
    if (!library) return std::unexpected(library.error());
    return indexedByUniqueNumber((*library).*records, name);
}

}  // namespace

// Keeps a failure inside the prepared value and does not return it separately, so store can cache
// it like a success. Uses no service state, which is what allows prepare to call it from the
// background.
SermonDataService::PreparedResource SermonDataService::load(const SermonDataResource& resource,
                                                            const ResourceDataLoader& loader) {
    switch (resource.kind) {
        case SermonDataResource::Kind::bible: {
            auto index = loadBibleIndex(resource.translation, loader);
            if (!index) return BiblePrepared{resource.translation, std::unexpected(index.error())};
            return BiblePrepared{resource.translation, std::make_shared<const BibleIndex>(std::move(*index))};
        }
        case SermonDataResource::Kind::responsiveReadings:
            return ReadingsPrepared{loadNumbered(QStringLiteral("ResponsiveReadings"), loader,
                                                 &ResponsiveReadingLibrary::readings)};
        case SermonDataResource::Kind::hymns:
            break;
    }
    return HymnsPrepared{loadNumbered(QStringLiteral("Hymns"), loader, &HymnLibrary::hymns)};
}

VoidResult SermonDataService::requireSuccess(const PreparedResource& prepared) {
    return std::visit(
        [](const auto& outcome) -> VoidResult {
            if (outcome.outcome) return {};
            return std::unexpected(outcome.outcome.error());
        },
        prepared);
}

void SermonDataService::store(PreparedResource prepared) {
    if (auto* bible = std::get_if<BiblePrepared>(&prepared))
        m_bibleIndexCache.insert(bible->translation, std::move(bible->outcome));
    else if (auto* readings = std::get_if<ReadingsPrepared>(&prepared))
        m_responsiveReadings = std::move(readings->outcome);
    else if (auto* hymns = std::get_if<HymnsPrepared>(&prepared))
        m_hymns = std::move(hymns->outcome);
}

// Nothing means no outcome has been cached yet; a cached failure comes back as a value with the
// error inside. prepare depends on that difference to repeat a failure without reading again.
std::optional<SermonDataService::PreparedResource> SermonDataService::cachedPreparedResource(
    const SermonDataResource& resource) const {
    switch (resource.kind) {
        case SermonDataResource::Kind::bible: {
            const auto found = m_bibleIndexCache.constFind(resource.translation);
            if (found == m_bibleIndexCache.constEnd()) return std::nullopt;
            return BiblePrepared{resource.translation, *found};
        }
        case SermonDataResource::Kind::responsiveReadings:
            if (!m_responsiveReadings) return std::nullopt;
            return ReadingsPrepared{*m_responsiveReadings};
        case SermonDataResource::Kind::hymns:
            break;
    }
    if (!m_hymns) return std::nullopt;
    return HymnsPrepared{*m_hymns};
}

// --- Preparing ---

std::shared_ptr<SermonPreparation> SermonDataService::prepare(const SermonDataResource& resource, bool retry,
                                                              Completion completion) {
    // The flag in this object is shared with the background work and the final handler, so a
    // cancellation is noticed both after loading and again before delivery.
    auto preparation = std::make_shared<SermonPreparation>();
    if (!retry) {
        if (auto cached = cachedPreparedResource(resource)) {
            // A cached outcome, failure included, is repeated without reading again.
            m_environment.mainQueue->post([completion = std::move(completion),
                                           outcome = requireSuccess(*cached)] { completion(outcome); },
                                          m_anchor.get());
            return preparation;
        }
    }
    using Outcome = std::optional<PreparedResource>;  // nothing: cancelled
    // The background work sees only the resource, the loader and the flag, never the service.
    const QFuture<Outcome> loading = QtConcurrent::run(
        backgroundThreads(),
        [resource, loader = m_resourceDataLoader, cancelled = preparation->m_cancelled]() -> Outcome {
            // Cancelling does not interrupt a running load; the flag is checked once it has
            // finished, and the result is then dropped.
            PreparedResource prepared = load(resource, loader);
            if (cancelled->load()) return std::nullopt;
            return prepared;
        });
    // A watcher rather than a continuation bound to the anchor: the watcher stops receiving
    // the moment it goes with the service, while a continuation may still post to an anchor
    // that is being deleted. Its answer is a posted event, so it never comes before this returns.
    auto* watcher = new QFutureWatcher<Outcome>(m_anchor.get());
    // The plain `this` holds because the watcher is a child of m_anchor and goes with the service,
    // taking this handler with it.
    auto finished = [this, watcher, cancelled = preparation->m_cancelled,
                     completion = std::move(completion)] {
        Outcome outcome = watcher->result();
        watcher->deleteLater();
        // The flag is read again because a cancellation can arrive after the background check. The
        // completion then gets the cancellation error and the cache keeps what it had.
        if (!outcome || cancelled->load()) {
            completion(std::unexpected(Error(SermonPreparationCancelledError())));
            return;
        }
        // Taken before store, which is handed the outcome by move; the completion comes last so it
        // finds the cache already filled.
        const VoidResult result = requireSuccess(*outcome);
        store(std::move(*outcome));
        completion(result);
    };
    // Connected before setFuture so that a future already finished is not missed.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, std::move(finished));
    watcher->setFuture(loading);
    return preparation;
}

// --- Synchronous access ---

Result<SermonDataService::SharedIndex> SermonDataService::bibleIndex(BibleTranslation translation) {
    const auto resource = SermonDataResource::bible(translation);
    // A cached failure counts as present and is returned without a new read. The caller gets a
    // shared pointer, so its index stays valid if a later retry replaces the cache entry.
    if (!m_bibleIndexCache.contains(translation)) store(load(resource, m_resourceDataLoader));
    return m_bibleIndexCache.value(translation);
}

Result<QMap<qint64, ResponsiveReading>> SermonDataService::loadedResponsiveReadings() {
    if (!m_responsiveReadings) store(load(SermonDataResource::responsiveReadings(), m_resourceDataLoader));
    return *m_responsiveReadings;
}

Result<QMap<qint64, Hymn>> SermonDataService::loadedHymns() {
    if (!m_hymns) store(load(SermonDataResource::hymns(), m_resourceDataLoader));
    return *m_hymns;
}

// Does not load anything: the list is empty both before loading and after a failure. Otherwise the
// numbers ascend, as QMap keeps its keys sorted.
QList<qint64> SermonDataService::responsiveReadingNumbers() const {
    if (m_responsiveReadings && *m_responsiveReadings) return (*m_responsiveReadings)->keys();
    return {};
}

QList<qint64> SermonDataService::hymnNumbers() const {
    if (m_hymns && *m_hymns) return (*m_hymns)->keys();
    return {};
}

Result<Hymn> SermonDataService::hymn(const QString& query) {
    auto hymns = loadedHymns();
    if (!hymns) return std::unexpected(hymns.error());
    // Accepts "1", "찬송가 1장" and "새찬송가1" once compact() has removed the spaces; other words around
    // the number make it fail.
    static const QRegularExpression pattern(QStringLiteral("^(?:새?찬송가)?([0-9]+)(?:장)?$"));
    const auto match = pattern.match(compact(query));
    // "1,2" would otherwise read as hymn 12.
    if (match.hasMatch() && !bibletext::hasCommaBetweenDigits(query)) {
        bool ok = false;
        const qint64 number = match.captured(1).toLongLong(&ok, 10);
        // A number too large for qint64 leaves `ok` false and ends in the same error as an unknown
        // one. Leading zeros do not matter: "007" looks up hymn 7.
        const auto found = ok ? hymns->constFind(number) : hymns->constEnd();
        if (found != hymns->constEnd()) return *found;
    }
    return std::unexpected(sermonLookupError(QStringLiteral("찬송가 번호를 확인해 주세요. 예: 찬송가 1장")));
}

}  // namespace vm
