#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "DoctrineDisciplineUI/DoctrineAsync.h"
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

    void setReloadGenerationForTesting(quint64 generation) { m_reloadGeneration = generation; }

Q_SIGNALS:
    void packImportStateChanged();
    void reloadGenerationChanged();

private:
    void setPackImportState(PagesDoctrinePackImportState state);

    DoctrineReaderEnvironment m_environment;
    std::shared_ptr<DataPackStore> m_packStore;
    std::shared_ptr<ValidatedPackDoctrineDataSource> m_dataSource;
    std::shared_ptr<PagesDoctrineUserLibraryStore> m_libraryStore;
    std::shared_ptr<PagesDoctrineCitationHostAdapter> m_citationHost;
    PagesDoctrinePackImportState m_packImportState = PagesDoctrinePackImportState::of(PagesDoctrinePackImportState::Case::idle);
    quint64 m_reloadGeneration = 0;
    InstallPack m_installPack;
};

}  // namespace vm
