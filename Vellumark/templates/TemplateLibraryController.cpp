#include "Vellumark/templates/TemplateLibraryController.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "platform/core/Files.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/ModalAlerts.h"

namespace vm {

namespace {

const QStringList kJsonFiles = {QStringLiteral("*.json")};
const QString kExportPanelTitle = QStringLiteral("템플릿 내보내기");
const QString kImportPanelTitle = QStringLiteral("템플릿 불러오기");

// The first button goes ahead; anything else leaves everything as it was.
Alert confirmation(const QString& message, const QString& detail, const QString& proceed) {
    return {message,
            detail,
            {{proceed, AlertButton::Role::defaultAction}, {QStringLiteral("취소"), AlertButton::Role::cancel}}};
}

}  // namespace

TemplateLibraryController::TemplateLibraryController(AppServices& services, TemplateLibraryState& state,
                                                     StatusLine& status, QObject* parent)
    : QObject(parent), m_services(services), m_state(state), m_status(status) {
    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("folders")) foldSearchTextsAhead();
    });
}

void TemplateLibraryController::fail(const QString& description) {
    m_status.setStatus(QStringLiteral("❌ ") + description);
}

void TemplateLibraryController::recordStorage(bool success) {
    m_services.diagnostics->record(DiagnosticsStore::Category::storage,
                                   success ? DiagnosticsStore::Code::success : DiagnosticsStore::Code::failure);
}

void TemplateLibraryController::foldSearchTextsAhead() {
    if (m_searchFolding) {
        m_searchFolding->takeDoneInto(m_searchIndex);
        m_searchFolding.reset();
    }
    QList<TemplateSearchEntry> unfolded;
    for (const TemplateSearchEntry& entry : TemplateLibraryRules::allTemplateEntries(m_state.folders())) {
        if (!m_searchIndex.holdsFoldOf(entry)) unfolded.append(entry);
    }
    if (unfolded.isEmpty()) return;
    m_searchFolding = std::make_unique<TemplateSearchFolding>(std::move(unfolded), TemplateSearchFolding::workerCount(),
                                                              m_launchSearchFolding);
}

// --- Persistence ---------------------------------------------------------------------------

bool TemplateLibraryController::canEditLibrary() {
    if (m_state.libraryStore && m_state.libraryStore->isWritable()) return true;
    fail(m_state.libraryIssue().value_or(TemplateLibraryError::writesBlocked().description()));
    return false;
}

TemplateLibraryController::Background TemplateLibraryController::threadPool(QObject* context) {
    return [context = QPointer<QObject>(context)](std::function<void()> work, std::function<void()> done) {
        (void)QtConcurrent::run(std::move(work)).then(QtFuture::Launch::Sync, [context, done = std::move(done)] {
            // The context's guard is looked at only back on the main thread.
            onMainThread([context, done] {
                if (context) done();
            });
        });
    };
}

TemplateLibraryController::Background TemplateLibraryController::inPlace() {
    return [](std::function<void()> work, std::function<void()> done) {
        work();
        done();
    };
}

void TemplateLibraryController::saveLibrary(std::function<void()> saved) {
    auto library = m_encoder.encode(m_state.folders(), m_services.clock->now());
    if (!library) return reportSave(std::unexpected(library.error()), {});
    save(std::move(*library), std::move(saved));
}

void TemplateLibraryController::save(ReadBackLibrary library, std::function<void()> saved) {
    // A save that waits takes the newest folders: they hold every change that came before.
    if (m_queuedSave)
        m_queuedSave->library = std::move(library);
    else
        m_queuedSave.emplace(QueuedSave{std::move(library), {}});
    if (saved) m_queuedSave->saved.append(std::move(saved));
    if (!m_saving) startQueuedSave();
}

void TemplateLibraryController::startQueuedSave() {
    const QueuedSave queued = std::move(*m_queuedSave);
    m_queuedSave.reset();
    TemplateLibraryStore* store = m_state.libraryStore.get();
    auto prepared = store ? store->prepareSave(queued.library)
                          : Result<TemplateLibrarySave>(std::unexpected(TemplateLibraryError::writesBlocked()));
    if (!prepared) {
        reportSave(std::unexpected(prepared.error()), queued.saved);
        return continueSaves();
    }
    m_saving = true;
    auto outcome = std::make_shared<TemplateLibrarySave::Outcome>();
    m_background([work = *prepared, outcome] { *outcome = work.run(); },
                 [this, work = *prepared, outcome, saved = queued.saved] {
                     m_saving = false;
                     if (m_state.libraryStore) m_state.libraryStore->finishSave(work, *outcome);
                     reportSave(outcome->result, saved);
                     continueSaves();
                 });
}

void TemplateLibraryController::reportSave(const VoidResult& result, const QList<std::function<void()>>& saved) {
    recordStorage(result.has_value());
    if (result) {
        m_state.setLibraryIssue(std::nullopt);
        m_state.setLibraryHasUnsavedChanges(false);
        Q_EMIT libraryFileWritten();
        for (const auto& done : saved) done();
        return;
    }
    m_state.setLibraryHasUnsavedChanges(true);
    m_state.setLibraryIssue(kSaveIssuePrefix + result.error().description());
    fail(*m_state.libraryIssue());
}

void TemplateLibraryController::continueSaves() {
    // A store that now refuses writes refuses the waiting save too; its changes stay in the
    // window, unsaved, and the status keeps the reason.
    if (m_queuedSave && !(m_state.libraryStore && m_state.libraryStore->isWritable())) m_queuedSave.reset();
    if (m_queuedSave) return startQueuedSave();
    // One at a time: an action that saves (a confirmed import) holds back those after it.
    while (!m_betweenSaves.isEmpty() && !m_saving && !m_queuedSave) m_betweenSaves.takeFirst()();
}

void TemplateLibraryController::betweenSaves(std::function<void()> action) {
    if (m_saving || m_queuedSave)
        m_betweenSaves.append(std::move(action));
    else
        action();
}

void TemplateLibraryController::writeFolderTextsAhead() {
    auto texts = std::make_shared<TemplateLibraryEncoder::FolderTexts>();
    m_background([folders = m_state.folders(), texts] { *texts = TemplateLibraryEncoder::writeAhead(folders); },
                 [this, texts] { m_encoder.adopt(std::move(*texts)); });
}

bool TemplateLibraryController::hasLibraryBackup() const {
    return m_state.libraryStore && QFileInfo::exists(m_state.libraryStore->backupURL());
}

void TemplateLibraryController::applyLoadedFolders(const QList<TemplateFolder>& folders) {
    m_state.setFolders(folders);
    m_state.setSelectedFolderID(folders.isEmpty() ? std::nullopt : std::optional<QUuid>(folders.first().id));
    m_state.setLibraryIssue(std::nullopt);
    m_state.setLibraryHasUnsavedChanges(false);
    writeFolderTextsAhead();
}

void TemplateLibraryController::loadLibrary() {
    betweenSaves([this] {
        if (!m_state.libraryStore) return;
        const auto loaded = m_state.libraryStore->load();
        recordStorage(loaded.has_value());
        if (!loaded) {
            // The window keeps what it holds; the store stays blocked, so every edit is refused.
            m_state.setLibraryIssue(kLoadIssuePrefix + loaded.error().description());
            fail(*m_state.libraryIssue());
            return;
        }
        applyLoadedFolders(*loaded);
    });
}

void TemplateLibraryController::reloadLibraryFromDisk() {
    QPointer<TemplateLibraryController> self(this);
    const auto reload = [self] {
        if (!self) return;
        self->betweenSaves([self] {
            self->loadLibrary();
            if (!self->m_state.libraryIssue()) self->m_status.setStatus(kReloaded);
        });
    };
    if (!m_state.libraryHasUnsavedChanges()) return reload();
    if (!m_services.desktop.alerts) return;
    m_services.desktop.alerts->show(
        confirmation(QStringLiteral("디스크에서 다시 읽을까요?"),
                     QStringLiteral("이 창에 남은 미저장 변경은 사라집니다. 필요한 내용은 먼저 내보내 주세요."),
                     QStringLiteral("다시 읽기")),
        [reload](int button) {
            if (button == 0) reload();
        });
}

void TemplateLibraryController::restoreLibraryFromBackup() {
    if (!m_services.desktop.alerts) return;
    QPointer<TemplateLibraryController> self(this);
    m_services.desktop.alerts->show(
        confirmation(QStringLiteral("직전 정상 백업을 복원할까요?"),
                     QStringLiteral("현재 라이브러리 파일은 별도 사본으로 보존합니다. 이 창의 미저장 변경은 "
                                    "사라지므로 필요한 내용은 먼저 내보내 주세요."),
                     QStringLiteral("백업 복원")),
        [self](int button) {
            if (!self || button != 0) return;
            self->betweenSaves([self] {
                if (!self->m_state.libraryStore) return;
                // A restore writes no diagnostics record.
                const auto restored = self->m_state.libraryStore->restoreBackup();
                if (!restored) {
                    self->m_state.setLibraryIssue(kRestoreIssuePrefix + restored.error().description());
                    self->fail(*self->m_state.libraryIssue());
                    return;
                }
                self->applyLoadedFolders(*restored);
                self->m_status.setStatus(kRestored);
                Q_EMIT self->libraryFileWritten();
            });
        });
}

void TemplateLibraryController::exportBackup(const TemplateLibraryBackup& backup, const QString& suggestedName) {
    if (!m_services.desktop.filePanels) return;
    QPointer<TemplateLibraryController> self(this);
    m_services.desktop.filePanels->saveFile(kExportPanelTitle, suggestedName, kJsonFiles,
                                            [self, folders = backup.folders](std::optional<QString> path) {
                                                if (!self || !path || path->isEmpty()) return;
                                                self->writeExport(folders, *path);
                                            });
}

void TemplateLibraryController::writeExport(const QList<TemplateFolder>& folders, const QString& path) {
    // The file carries version 1 and the time of export, whatever the backup held.
    const auto bytes = TemplateLibraryCodec::encode(folders, m_services.clock->now());
    if (!bytes) {
        m_status.setStatus(kExportFailedPrefix + bytes.error().description());
        return;
    }
    if (const auto written = Files::writeAtomically(path, *bytes); !written) {
        m_status.setStatus(kExportFailedPrefix + fileSystemError(written.error()).description());
        return;
    }
    m_status.setStatus(kExported);
}

void TemplateLibraryController::exportFolder(const TemplateFolder& folder) {
    exportBackup(TemplateLibraryBackup{1, m_services.clock->now(), {folder}},
                 TemplateLibraryRules::exportFileName(folder.name));
}

void TemplateLibraryController::exportLibrary() {
    exportBackup(TemplateLibraryBackup{1, m_services.clock->now(), m_state.folders()},
                 TemplateLibraryRules::kWholeLibraryExportName);
}

// --- Import --------------------------------------------------------------------------------

void TemplateLibraryController::importLibraryFromFile() {
    if (!canEditLibrary() || !m_services.desktop.filePanels) return;
    QPointer<TemplateLibraryController> self(this);
    m_services.desktop.filePanels->openFile(kImportPanelTitle, kJsonFiles, [self](std::optional<QString> path) {
        if (!self || !path || path->isEmpty()) return;
        self->importLibrary(*path);
    });
}

void TemplateLibraryController::importLibrary(const QString& path) {
    const auto failed = [this](const QString& description) {
        m_status.setStatus(kImportFailedPrefix + description);
    };
    // Regular files only, never more than one byte past the limit: a FIFO or a device
    // chosen in the panel is refused instead of read until it ends.
    const auto bytes = Files::readRegularFile(path, TemplateLibraryLimits::kMaxLibraryBytes);
    if (!bytes) {
        switch (bytes.error().kind) {
            case FileError::Kind::TooLarge:
                return failed(QStringLiteral("라이브러리 파일이 64 MB를 초과합니다."));
            case FileError::Kind::NotFound:
                return failed(QStringLiteral("선택한 파일을 찾지 못했습니다."));
            default:
                return failed(fileSystemError(bytes.error()).description());
        }
    }
    const auto folders = TemplateLibraryCodec::decode(*bytes, m_services.clock->now());
    if (!folders) return failed(folders.error().description());
    if (const auto prepared = prepareImported(*folders); !prepared) return failed(prepared.error().description());
    m_status.setStatus(kImportPending);
}

TemplateLibraryResult<void> TemplateLibraryController::prepareImported(const QList<TemplateFolder>& folders) {
    if (!canEditLibrary()) return std::unexpected(TemplateLibraryError::writesBlocked());
    const ImportConflictPolicy policy = m_state.importPolicy();
    auto plan = TemplateLibraryEditor::planImport(folders, m_state.folders(), policy, QUuid::createUuid());
    if (!plan) return std::unexpected(plan.error());
    m_state.setPendingTemplateImport(std::move(*plan));
    m_state.setPendingTemplateImportPolicy(policy);
    m_state.setTemplateImportNotice(std::nullopt);
    m_state.setTemplateImportHasBlockingError(false);
    return {};
}

void TemplateLibraryController::updatePendingTemplateImportPolicy(ImportConflictPolicy policy) {
    const auto plan = m_state.pendingTemplateImport();
    if (!plan) return;
    m_state.setPendingTemplateImportPolicy(policy);
    // The same file against the library the preview was made for; confirming checks the rest.
    auto replanned = TemplateLibraryEditor::planImport(plan->incoming, plan->base, policy, plan->id);
    if (!replanned) {
        m_state.setTemplateImportNotice(QStringLiteral("‘") + ImportConflictPolicies::rawValue(policy) +
                                        QStringLiteral("’ 방식의 미리보기를 만들지 못했습니다. ") +
                                        replanned.error().description());
        m_state.setTemplateImportHasBlockingError(true);
        fail(*m_state.templateImportNotice());
        return;
    }
    m_state.setPendingTemplateImport(std::move(*replanned));
    m_state.setTemplateImportNotice(std::nullopt);
    m_state.setTemplateImportHasBlockingError(false);
}

void TemplateLibraryController::clearPendingImport() {
    m_state.setPendingTemplateImport(std::nullopt);
    m_state.setPendingTemplateImportPolicy(std::nullopt);
    m_state.setTemplateImportNotice(std::nullopt);
    m_state.setTemplateImportHasBlockingError(false);
}

void TemplateLibraryController::cancelPendingTemplateImport() {
    clearPendingImport();
    m_status.setStatus(kImportCancelled);
}

void TemplateLibraryController::confirmPendingTemplateImport() {
    // The file is checked against the last save, so a save on its way goes first.
    betweenSaves([this] { confirmImportBetweenSaves(); });
}

void TemplateLibraryController::confirmImportBetweenSaves() {
    const auto plan = m_state.pendingTemplateImport();
    if (!plan) return;
    if (!canEditLibrary()) return;
    const auto selected = m_state.pendingTemplateImportPolicy();
    if (!selected || *selected != plan->policy || m_state.templateImportHasBlockingError()) {
        m_state.setTemplateImportNotice(kImportNeedsPlan);
        m_state.setTemplateImportHasBlockingError(true);
        return;
    }
    if (plan->base != m_state.folders()) {
        // The library changed while the preview was open (a capture, say): show the new plan.
        auto replanned = TemplateLibraryEditor::planImport(plan->incoming, m_state.folders(), *selected, plan->id);
        if (!replanned) {
            m_state.setTemplateImportNotice(kImportReplanFailedPrefix + replanned.error().description());
            m_state.setTemplateImportHasBlockingError(true);
            fail(*m_state.templateImportNotice());
            return;
        }
        m_state.setPendingTemplateImport(std::move(*replanned));
        m_state.setTemplateImportNotice(kImportReplanned);
        m_state.setTemplateImportHasBlockingError(false);
        m_status.setStatus(kImportReplanned);
        return;
    }
    if (const auto unchanged = m_state.libraryStore->ensureUnchangedOnDisk(); !unchanged) {
        recordStorage(false);
        const QString notice = kImportFileChangedPrefix + unchanged.error().description();
        fail(notice);
        // The store now refuses writes; the banner keeps the reason and offers the reload.
        m_state.setLibraryIssue(notice);
        clearPendingImport();
        return;
    }
    const auto remembered = m_state.selectedFolderID();
    m_state.setFolders(plan->proposedFolders);
    const auto& folders = m_state.folders();
    const bool kept = remembered && std::any_of(folders.cbegin(), folders.cend(),
                                                [&](const TemplateFolder& f) { return f.id == *remembered; });
    if (!kept)
        m_state.setSelectedFolderID(folders.isEmpty() ? std::nullopt : std::optional<QUuid>(folders.first().id));
    m_state.setImportPolicy(plan->policy);
    clearPendingImport();
    saveLibrary([this] { m_status.setStatus(kImported); });
}

// --- Capture and insertion -----------------------------------------------------------------

void TemplateLibraryController::saveTemplate(const QString& name) {
    PagesBridge& bridge = *m_services.pagesBridge;
    saveTemplate(name, [&bridge](TemplateCaptureRequestGate::CopyCompletion done) {
        bridge.copySelection(std::move(done));
    });
}

void TemplateLibraryController::saveTemplate(const QString& name,
                                             const TemplateCaptureRequestGate::CopySelection& copySelection) {
    if (!canEditLibrary()) return;
    const auto request = TemplateCaptureSaveFlow::prepare(name, m_state.selectedFolderID());
    if (!request) {
        m_status.setStatus(kCaptureNeedsName);
        return;
    }
    m_status.setStatus(kCapturing);
    QPointer<TemplateLibraryController> self(this);
    const bool started = m_state.templateCaptureRequests.perform(
        copySelection, [self, request = *request](Result<PagesBridge::CopyResult> copied) {
            if (self) self->captureCompleted(request, std::move(copied));
        });
    if (!started) m_status.setStatus(kCaptureAlreadyRunning);
}

void TemplateLibraryController::captureCompleted(const TemplateCaptureSaveFlow::Request& request,
                                                 Result<PagesBridge::CopyResult> copied) {
    if (!copied) return fail(copied.error().description());
    // The library may have become read-only while the copy ran; the selection is then dropped.
    if (!canEditLibrary()) return;
    auto changed = TemplateCaptureSaveFlow::appendingCapturedTemplate(request, copied->text, copied->items,
                                                                      m_state.folders(), m_services.clock->now());
    if (!changed) return fail(changed.error().description());
    m_state.setFolders(*changed);
    m_state.setNewTemplateName(QString());
    saveLibrary([this] { m_status.setStatus(kCaptured); });
}

void TemplateLibraryController::insertTemplate(const SavedTemplate& t) {
    m_status.setStatus(t.name + QStringLiteral(" 삽입 중…"));
    QPointer<TemplateLibraryController> self(this);
    m_services.pagesBridge->paste(t.pasteboardItems, kInsertRestoreDelay, std::nullopt,
                                  [self, id = t.id, name = t.name](VoidResult pasted) {
                                      if (!self) return;
                                      // An unconfirmed paste is a failure too: no use is recorded.
                                      if (!pasted) return self->fail(pasted.error().description());
                                      self->recordTemplateUse(id);
                                      self->m_status.setStatus(QStringLiteral("✅ ") + name +
                                                               QStringLiteral(" 삽입 완료"));
                                  });
}

void TemplateLibraryController::saveProductivity() {
    TemplateProductivityStore::save(m_state.templateProductivity(), *m_services.preferences);
}

void TemplateLibraryController::recordTemplateUse(const QUuid& id) {
    TemplateProductivity productivity = m_state.templateProductivity();
    productivity.recordUse(id);
    m_state.setTemplateProductivity(productivity);
    saveProductivity();
}

}  // namespace vm
