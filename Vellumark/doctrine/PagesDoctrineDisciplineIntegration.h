#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineAsync.h"
#include "DoctrineDisciplineUI/DoctrineDisciplineModel.h"
#include "Vellumark/doctrine/PagesDoctrineCitationHostAdapter.h"
#include "Vellumark/doctrine/PagesDoctrinePackImport.h"
#include "Vellumark/doctrine/PagesDoctrineUserLibraryStore.h"
#include "doctrinecore/DataPackStore.h"
#include "doctrinecore/DoctrineDataSources.h"

namespace vm {

class PreferenceStore;

// Everything the doctrine reader needs from the program, owned in one place for the life of
// the window: the pack store under the support folder, the data source over its active pack,
// the library store in the preferences and the citation host over Pages. It also imports a
// chosen pack folder, keeps the import's state as a status line, and raises the reload counter
// after each successful install so the reader loads the new pack. A failed import changes
// neither the active pack nor the library. Main thread only.
class PagesDoctrineDisciplineIntegration final : public QObject {
    Q_OBJECT
public:
    // Installs one pack folder and answers the installed version.
    using InstallPack = std::function<QFuture<Result<QString>>(const QString& folder)>;

    static inline const QString kStoreFolderName = QStringLiteral("DoctrineDiscipline");
    // The host of the church body's web site, where the official page of the 2025 edition is;
    // a setting rather than a built-in address. Without it the reader's link is disabled.
    static inline const QString kOfficialSiteHostKey = QStringLiteral("Vellumark.doctrineDiscipline.officialSiteHost");

    // Builds the four services; reads and writes nothing. Without `installPack` a folder is
    // installed by the pack store on the environment's work queue.
    PagesDoctrineDisciplineIntegration(const QString& applicationSupportDirectory, PreferenceStore& defaults,
                                       PagesCitationTransport& transport, DoctrineReaderEnvironment environment,
                                       InstallPack installPack = {}, QObject* parent = nullptr);
    ~PagesDoctrineDisciplineIntegration() override;

    const std::shared_ptr<DataPackStore>& packStore() const { return m_packStore; }
    const std::shared_ptr<ValidatedPackDoctrineDataSource>& dataSource() const { return m_dataSource; }
    const std::shared_ptr<PagesDoctrineUserLibraryStore>& libraryStore() const { return m_libraryStore; }
    const std::shared_ptr<PagesDoctrineCitationHostAdapter>& citationHost() const { return m_citationHost; }
    // What a reader model over these services needs besides them.
    const DoctrineReaderEnvironment& readerEnvironment() const { return m_environment; }

    const PagesDoctrinePackImportState& packImportState() const { return m_packImportState; }
    quint64 reloadGeneration() const { return m_reloadGeneration; }

    // Installs the chosen folder; true when it was installed. Refused while an import runs.
    // Cancelling the future only drops its answer: an install that ran still counts.
    QFuture<bool> installSelectedPack(const QString& folder);
    // The folder chooser failed or was cancelled; ignored while an import runs.
    void recordPackSelectionFailure(const Error& error);

    // The chooser's report of a choice the person cancelled.
    static PlatformError folderChoiceCancelled();

    // The official page of the 2025 edition under the configured host; none without one.
    std::optional<QUrl> officialPageURL() const;

    // The reader shown over these services, whose saves the program waits for when it ends.
    void setReader(DoctrineDisciplineModel* model) { m_reader = model; }
    // Ends when the reader's waiting reading position and library saves have ended (at once
    // without a reader).
    QFuture<void> waitForReaderPersistence();
    // After the window closed: runs the event loop until those saves have ended, for at most
    // `limitMs`. False when the limit came first.
    bool awaitReaderPersistence(int limitMs);

    void setReloadGenerationForTesting(quint64 generation) { m_reloadGeneration = generation; }

Q_SIGNALS:
    void packImportStateChanged();
    void reloadGenerationChanged();

private:
    void setPackImportState(PagesDoctrinePackImportState state);

    DoctrineReaderEnvironment m_environment;
    PreferenceStore& m_defaults;
    std::shared_ptr<DataPackStore> m_packStore;
    std::shared_ptr<ValidatedPackDoctrineDataSource> m_dataSource;
    std::shared_ptr<PagesDoctrineUserLibraryStore> m_libraryStore;
    std::shared_ptr<PagesDoctrineCitationHostAdapter> m_citationHost;
    PagesDoctrinePackImportState m_packImportState = PagesDoctrinePackImportState::of(PagesDoctrinePackImportState::Case::idle);
    quint64 m_reloadGeneration = 0;
    InstallPack m_installPack;
    QPointer<DoctrineDisciplineModel> m_reader;
};

}  // namespace vm
