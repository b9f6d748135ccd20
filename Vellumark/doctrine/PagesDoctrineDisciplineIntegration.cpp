/*
 * Builds the doctrine reader's services and runs pack imports over them. `m_packImportState` is
 * both the status shown and the lock against a second import: it goes to importing, then to
 * installed, failed or interrupted. A success also raises the reload generation, which is
 * announced before the state changes. The remaining methods give the reader's official page
 * address and wait for its saves, either through a future or by running an event loop up to a
 * limit.
 */
#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>

#include "DoctrineDisciplineUI/DoctrineReaderViewRules.h"
#include "platform/core/Cancellation.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

namespace {

// The chooser's error domain and code for a choice the person cancelled.
const QString kCocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
constexpr long long kUserCancelledError = 3072;

}  // namespace

// The order of the members matters: `m_environment` is declared first, so it already holds the
// moved value when the library store and the citation host take their queue from it. The parameter
// itself is moved from by then. In the same way `m_packStore` has to come before the data source
// that shares it.
PagesDoctrineDisciplineIntegration::PagesDoctrineDisciplineIntegration(const QString& applicationSupportDirectory,
                                                                       PreferenceStore& defaults,
                                                                       PagesCitationTransport& transport,
                                                                       DoctrineReaderEnvironment environment,
                                                                       InstallPack installPack, QObject* parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_defaults(defaults),
      // Nothing is created on disk: the store makes its folders at the first install.
      m_packStore(std::make_shared<DataPackStore>(applicationSupportDirectory + QLatin1Char('/') + kStoreFolderName,
                                                  DataPackValidator(DataPackValidator::coreVersion))),
      m_dataSource(std::make_shared<ValidatedPackDoctrineDataSource>(m_packStore)),
      m_libraryStore(std::make_shared<PagesDoctrineUserLibraryStore>(
          defaults, PagesDoctrineUserLibraryStore::kStorageKey, *m_environment.queue)),
      m_citationHost(std::make_shared<PagesDoctrineCitationHostAdapter>(transport, *m_environment.queue)),
      m_installPack(std::move(installPack)) {
    if (!m_installPack) {
        // Runs to its end on the thread pool once started; nothing stops it midway.
        m_installPack = [store = m_packStore, work = m_environment.work](const QString& folder) {
            // The task shares ownership of the store and does not refer to this object, so an
            // install that is still running when the object goes away keeps a valid store.
            return work->run([store, folder]() -> Result<QString> {
                auto installed = store->installValidatedPack(folder);
                if (!installed) return std::unexpected(installed.error());
                return installed->manifest.packVersion;
            });
        };
    }
}

PagesDoctrineDisciplineIntegration::~PagesDoctrineDisciplineIntegration() = default;

// Carries the domain and code that `recordPackSelectionFailure` looks for, so it leads to the
// cancelled state and not to a failure message.
PlatformError PagesDoctrineDisciplineIntegration::folderChoiceCancelled() {
    return PlatformError(kCocoaErrorDomain, kUserCancelledError, QStringLiteral("폴더 선택을 취소했습니다."));
}

QFuture<bool> PagesDoctrineDisciplineIntegration::installSelectedPack(const QString& folder) {
    auto answer = std::make_shared<QPromise<bool>>();
    answer->start();
    const QFuture<bool> future = answer->future();
    const auto reply = [answer](bool installed) {
        answer->addResult(installed);  // dropped when the caller cancelled
        answer->finish();
    };
    // The test and the switch are one step, so a second import can never slip in.
    if (m_packImportState.stateCase() == PagesDoctrinePackImportState::Case::importing) {
        reply(false);
        return future;
    }
    // Set before the install function is called, so the lock already holds if that call leads back
    // here.
    setPackImportState(PagesDoctrinePackImportState::of(PagesDoctrinePackImportState::Case::importing));
    // The install's own future is awaited, never the caller's: a finished install counts even
    // when the caller gave up meanwhile.
    awaitFuture<Result<QString>>(
        m_installPack(folder), *m_environment.queue, this, [this, reply](std::optional<Result<QString>> outcome) {
            // Both forms of cancellation count as interrupted: no outcome at all, and an outcome
            // whose error is a CancellationError. Other errors become a failure with their own
            // message.
            const bool cancelled = !outcome || (!outcome->has_value() && outcome->error().is<CancellationError>());
            if (cancelled) {
                setPackImportState(PagesDoctrinePackImportState::of(PagesDoctrinePackImportState::Case::interrupted));
                return reply(false);
            }
            if (!outcome->has_value()) {
                setPackImportState(
                    PagesDoctrinePackImportState::failed(PagesDoctrinePackImportErrorText::message(outcome->error())));
                return reply(false);
            }
            // Raised before the state changes, so a listener that sees the installed state already
            // reads the new generation. Listeners called directly by `reloadGenerationChanged`
            // still find the state importing, and an import started from there is refused.
            ++m_reloadGeneration;  // wraps to 0 after the largest value
            Q_EMIT reloadGenerationChanged();
            // The first star opens the optional and the second the Result; both were checked
            // above. What remains is the installed version.
            setPackImportState(PagesDoctrinePackImportState::installed(**outcome));
            reply(true);
        });
    return future;
}

void PagesDoctrineDisciplineIntegration::recordPackSelectionFailure(const Error& error) {
    // Overwriting the importing state here would release the lock while an install is still
    // running.
    if (m_packImportState.stateCase() == PagesDoctrinePackImportState::Case::importing) return;
    const auto* platform = error.as<PlatformError>();
    // The code has a meaning only within its domain, so both must match: 3072 from another domain
    // is reported as a failure.
    if (platform && platform->domain == kCocoaErrorDomain && platform->code == kUserCancelledError) {
        setPackImportState(PagesDoctrinePackImportState::of(PagesDoctrinePackImportState::Case::cancelled));
        return;
    }
    setPackImportState(PagesDoctrinePackImportState::failed(PagesDoctrinePackImportErrorText::message(error)));
}

std::optional<QUrl> PagesDoctrineDisciplineIntegration::officialPageURL() const {
    // The host is read at each call, so a changed setting takes effect without rebuilding this
    // object.
    return DoctrineRootRules::officialPageURL(m_defaults.stringValue(kOfficialSiteHostKey));
}

QFuture<void> PagesDoctrineDisciplineIntegration::waitForReaderPersistence() {
    // The pointer turns null by itself when the model is deleted, and then there is nothing left
    // to wait for.
    if (!m_reader) return finishedDoctrineOperation();
    return m_reader->waitForPersistence();
}

bool PagesDoctrineDisciplineIntegration::awaitReaderPersistence(int limitMs) {
    QFuture<void> saved = waitForReaderPersistence();
    if (saved.isFinished()) return true;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    // Connected before the future is set, so its end cannot be missed. The timer below quits the
    // same loop; a negative limit counts as 0.
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(saved);
    QTimer::singleShot(std::max(0, limitMs), &loop, &QEventLoop::quit);
    // Other events are handled while this loop runs, so unrelated slots can be called before the
    // method returns.
    if (!saved.isFinished()) loop.exec();
    // Asks the future, not which signal ended the loop, so saves that end together with the limit
    // still count as done.
    return saved.isFinished();
}

void PagesDoctrineDisciplineIntegration::setPackImportState(PagesDoctrinePackImportState state) {
    // Setting an equal state again sends no signal, so listeners hear only of real changes.
    if (m_packImportState == state) return;
    m_packImportState = std::move(state);
    Q_EMIT packImportStateChanged();
}

}  // namespace vm
