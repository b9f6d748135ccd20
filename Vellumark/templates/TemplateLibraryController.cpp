#include "Vellumark/templates/TemplateLibraryController.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <mutex>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "platform/core/BackgroundThreads.h"
#include "platform/core/Files.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/ModalAlerts.h"

namespace vm {

namespace {

const QStringList kJsonFiles = {QStringLiteral("*.json")};
const QString kExportPanelTitle = QStringLiteral("템플릿 내보내기");
const QString kImportPanelTitle = QStringLiteral("템플릿 불러오기");
// A job of the library file that threw instead of answering (memory ran out, say).
const QString kJobFailed = QStringLiteral("라이브러리 파일 작업 중 예기치 않은 오류가 생겼습니다.");

// The first button goes ahead; anything else leaves everything as it was.
Alert confirmation(const QString& message, const QString& detail, const QString& proceed) {
    return {message,
            detail,
            {{proceed, AlertButton::Role::defaultAction}, {QStringLiteral("취소"), AlertButton::Role::cancel}}};
}

}  // namespace

struct TemplateLibraryController::NextSave {
    std::mutex mutex;
    // Until the save job that writes it starts.
    std::optional<ReadBackLibrary> library;
    // The newest change it holds.
    quint64 upTo = 0;
};

TemplateLibraryController::TemplateLibraryController(AppServices& services, TemplateLibraryState& state,
                                                     StatusLine& status, QObject* parent)
    : QObject(parent), m_services(services), m_state(state), m_status(status), m_nextSave(std::make_shared<NextSave>()),
      m_writes(std::make_shared<TemplateLibraryWrites>()) {
    setJobMode(services.fileJobMode);
    connect(&state, &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("folders")) foldSearchTextsAhead();
    });
}

void TemplateLibraryController::fail(const QString& description) {
    m_status.setStatus(QStringLiteral("❌ ") + description);
}

void TemplateLibraryController::clearLibraryIssue() {
    // The failure line that said it is no longer true.
    if (const auto issue = m_state.libraryIssue()) m_status.endFailure(QStringLiteral("❌ ") + *issue);
    m_state.setLibraryIssue(std::nullopt);
}

void TemplateLibraryController::recordStorage(bool success) {
    m_services.diagnostics->record(DiagnosticsStore::Category::storage,
                                   success ? DiagnosticsStore::Code::success : DiagnosticsStore::Code::failure);
}

void TemplateLibraryController::foldSearchTextsAhead() {
    // A folding that had not ended leaves folds to make wherever it had not come yet.
    bool everyFolderToLook = m_searchIndex.size() == 0;
    if (m_searchFolding) {
        m_searchFolding->takeDoneInto(m_searchIndex);
        everyFolderToLook |= !m_searchFolding->isDone();
        m_searchFolding.reset();
    }
    const QList<TemplateFolder>& folders = m_state.folders();
    QList<TemplateSearchEntry> unfolded;
    if (m_searchIndex.size() == 0) {
        unfolded = allTemplateEntries();
    } else {
        // A folder whose templates are the very list folded last time holds nothing new: only the
        // folders an edit changed are looked at.
        QHash<QUuid, const QList<SavedTemplate>*> foldedBefore;
        if (!everyFolderToLook)
            for (const TemplateFolder& folder : std::as_const(m_foldedFolders))
                foldedBefore.insert(folder.id, &folder.templates);
        for (const TemplateFolder& folder : folders) {
            const auto before = foldedBefore.constFind(folder.id);
            if (before != foldedBefore.cend() && (*before)->constData() == folder.templates.constData() &&
                (*before)->size() == folder.templates.size())
                continue;
            for (const SavedTemplate& t : folder.templates) {
                TemplateSearchEntry entry{t, folder.id, folder.name};
                if (!m_searchIndex.holdsFoldOf(entry)) unfolded.append(std::move(entry));
            }
        }
    }
    m_foldedFolders = folders;
    if (unfolded.isEmpty()) return;
    m_searchFolding = std::make_unique<TemplateSearchFolding>(std::move(unfolded), TemplateSearchFolding::workerCount(),
                                                              m_launchSearchFolding);
}

// --- Persistence ---------------------------------------------------------------------------

bool TemplateLibraryController::canEditLibrary() {
    // A load, restore or import on its way would put other folders in the window under the edit.
    if (!m_folderReplacements.isEmpty()) {
        fail(m_folderReplacements.first());
        return false;
    }
    if (m_state.libraryStore && m_state.libraryStore->isWritable()) return true;
    fail(m_state.libraryIssue().value_or(TemplateLibraryError::writesBlocked().description()));
    return false;
}

void TemplateLibraryController::setJobMode(SerialJobQueue::Mode mode) {
    m_jobMode = mode;
    m_jobs = std::make_unique<SerialJobQueue>(mode);
}

template <class T>
quint64 TemplateLibraryController::runLibraryJob(const QString& label, Access access,
                                                 const std::optional<QString>& busy,
                                                 std::function<Result<T>(TemplateLibraryStore&)> work,
                                                 std::function<void(Result<T>)> done) {
    if (busy) m_folderReplacements.append(*busy);
    ++m_unansweredJobs;
    const QPointer<QObject> owner(this);
    // Main thread only. The identifier is known once the job is queued; a job run in place has
    // answered by then.
    struct Ticket {
        quint64 id = 0;
        bool answered = false;
    };
    auto ticket = std::make_shared<Ticket>();
    ticket->id = m_jobs->enqueue(label, [store = m_state.libraryStore, owner, replaces = busy.has_value(), ticket,
                                         work = std::move(work), done = std::move(done), this] {
        Result<T> result = std::unexpected(TemplateLibraryError::writesBlocked());
        try {
            if (store) result = work(*store);
        } catch (const std::exception& e) {
            logTechnicalDetail(QStringLiteral("template library job failed: %1").arg(QString::fromLocal8Bit(e.what())));
            result = std::unexpected(AppError(kJobFailed));
        } catch (...) {
            result = std::unexpected(AppError(kJobFailed));
        }
        onMainThread(owner, [this, replaces, done, ticket, result = std::move(result)] {
            if (replaces) m_folderReplacements.removeFirst();
            done(result);
            --m_unansweredJobs;
            ticket->answered = true;
            m_unansweredWrites.remove(ticket->id);
            Q_EMIT libraryJobAnswered();
        });
    });
    if (access == Access::writes && !ticket->answered) m_unansweredWrites.insert(ticket->id);
    return ticket->id;
}

namespace {

// What a save writes, for the wait at closing: its edits, or that it saves the window.
QStringList saveLabels(const QStringList& changes) {
    return changes.isEmpty() ? QStringList{TemplateLibraryController::kSaveJob} : changes;
}

void appendNew(QStringList& list, const QStringList& more) {
    for (const QString& item : more) {
        if (!list.contains(item)) list.append(item);
    }
}

}  // namespace

std::function<void(quint64)> TemplateLibraryController::settlingInPlace() {
    // Settled the moment the file holds them: a program that ends before the answer knows, and
    // the window hears of it before the job's last steps (the folder's sync) end.
    return [writes = m_writes, owner = QPointer<QObject>(this), this](quint64 upTo) {
        writes->placed(upTo);
        onMainThread(owner, [this] { Q_EMIT libraryChangesPlaced(); });
    };
}

void TemplateLibraryController::saveLibrary(std::function<void()> saved) {
    auto library = m_encoder.encode(m_state.folders(), m_services.clock->now());
    if (!library) return (void)reportSave(std::unexpected(library.error()), {});
    save(std::move(*library), {}, std::move(saved));
}

void TemplateLibraryController::save(ReadBackLibrary library, const QStringList& changes,
                                     std::function<void()> saved) {
    // The window holds the change from now on: the file owes it until a write settles it.
    const quint64 number = m_writes->add(saveLabels(changes));
    // Refused at once while writes are blocked (a retry, say), with that reason.
    if (!m_state.libraryStore || !m_state.libraryStore->isWritable()) {
        m_writes->failed(number);
        return (void)reportSave(std::unexpected(TemplateLibraryError::writesBlocked()), {});
    }
    {
        std::lock_guard lock(m_nextSave->mutex);
        // A save that has not started takes the newest folders: they hold every change before them.
        const bool joins = m_nextSave->library.has_value() && m_nextSaveJob;
        m_nextSave->library = std::move(library);
        m_nextSave->upTo = number;
        if (joins) {
            appendNew(m_nextSaveJob->changes, changes);
            if (saved) m_nextSaveJob->saved.append(std::move(saved));
            m_jobs->relabel(m_nextSaveJob->id, saveLabels(m_nextSaveJob->changes).join(QStringLiteral(", ")));
            return;
        }
    }
    auto job = std::make_shared<SaveJob>();
    job->changes = changes;
    if (saved) job->saved.append(std::move(saved));
    m_nextSaveJob = job;
    job->id = runLibraryJob<TemplateLibraryStore::Saved>(
        saveLabels(changes).join(QStringLiteral(", ")), Access::writes, std::nullopt,
        [next = m_nextSave, writes = m_writes, placed = settlingInPlace(), job](
            TemplateLibraryStore& store) -> Result<TemplateLibraryStore::Saved> {
            std::optional<ReadBackLibrary> library;
            {
                std::lock_guard lock(next->mutex);
                library = std::exchange(next->library, std::nullopt);
                job->upTo = next->upTo;
            }
            auto saved = store.save(*library, [placed, upTo = job->upTo.load()] { placed(upTo); });
            if (!saved) writes->failed(job->upTo);
            writes->ended(job->upTo);
            return saved;
        },
        [this, job](const Result<TemplateLibraryStore::Saved>& result) {
            if (m_nextSaveJob == job) m_nextSaveJob.reset();
            // A job that threw never reached its own settling.
            if (!result && job->upTo) m_writes->failed(job->upTo);
            m_writes->ended(job->upTo);
            reportSave(result, job->saved, true);
        });
}

bool TemplateLibraryController::reportSave(const Result<TemplateLibraryStore::Saved>& result,
                                           const QList<std::function<void()>>& saved, bool queued) {
    recordStorage(result.has_value());
    if (result) {
        // The whole window went to the file, the edits of saves that failed before with it.
        clearLibraryIssue();
        m_state.setLibraryHasUnsavedChanges(false);
        Q_EMIT libraryFileWritten();
        for (const auto& done : saved) done();
        // The new library is the file's; whether it is on the disk itself is not known.
        if (result->notSafelyOnDisk) m_status.setStatus(kSavedNotSafelyPrefix + result->notSafelyOnDisk->description());
        return true;
    }
    m_state.setLibraryHasUnsavedChanges(true);
    // A save asked for before an earlier one blocked writes keeps the earlier reason.
    const auto* library = result.error().as<TemplateLibraryError>();
    if (queued && library && library->kind == TemplateLibraryError::Kind::writesBlocked && m_state.libraryIssue()) {
        fail(*m_state.libraryIssue());
        return false;
    }
    m_state.setLibraryIssue(kSaveIssuePrefix + result.error().description());
    fail(*m_state.libraryIssue());
    return false;
}

QStringList TemplateLibraryController::unfinishedLibraryWork() const {
    return TemplateLibraryWrites::labels(m_writes->writing());
}

QStringList TemplateLibraryController::unwrittenChanges() const {
    return TemplateLibraryWrites::labels(
        TemplateLibraryWrites::inState(m_writes->owed(), TemplateLibraryWrites::State::failed));
}

QStringList TemplateLibraryController::notWrittenLibraryWork() const {
    return TemplateLibraryWrites::labels(m_writes->owed());
}

void TemplateLibraryController::abandonLibraryWork() {
    if (hasLibraryWrites()) m_jobs->abandon();
}

template <class T>
void TemplateLibraryController::runBeside(const QString& label, std::function<T()> work, std::function<void(T)> done) {
    auto result = std::make_shared<std::optional<T>>();
    auto compute = [work = std::move(work), result] { *result = work(); };
    auto answer = [done = std::move(done), result] { done(std::move(**result)); };
    const QPointer<QObject> owner(this);
    if (m_jobMode == SerialJobQueue::Mode::thread) {
        // Beside the file's jobs, not among them: the next save need not wait for it.
        (void)QtConcurrent::run(backgroundThreads(), std::move(compute))
            .then(QtFuture::Launch::Sync, [owner, answer] { onMainThread(owner, answer); });
        return;
    }
    m_jobs->enqueue(label, [owner, compute, answer] {
        compute();
        onMainThread(owner, answer);
    });
}

void TemplateLibraryController::writeFolderTextsAhead() {
    runBeside<TemplateLibraryEncoder::FolderTexts>(
        QStringLiteral("write ahead"),
        [folders = m_state.folders()] { return TemplateLibraryEncoder::writeAhead(folders); },
        [this](TemplateLibraryEncoder::FolderTexts texts) { m_encoder.adopt(std::move(texts)); });
}

bool TemplateLibraryController::hasLibraryBackup() const {
    return m_state.libraryStore && QFileInfo::exists(m_state.libraryStore->backupURL());
}

void TemplateLibraryController::applyLoadedFolders(TemplateLibraryCodec::ReadLibrary library) {
    // The window's unsaved edits give way to the file, as the person chose.
    m_writes->forgetFailed();
    const QList<TemplateFolder>& folders = library.folders;
    // The texts the file holds are those of the next save for every folder that stays as it is;
    // only a file in another form is written ahead, off the main thread, for the next edit.
    const bool kept = !library.texts.isEmpty() || folders.isEmpty();
    m_encoder.adopt(std::move(library.texts));
    m_state.setFolders(folders);
    m_state.setSelectedFolderID(folders.isEmpty() ? std::nullopt : std::optional<QUuid>(folders.first().id));
    clearLibraryIssue();
    m_state.setLibraryHasUnsavedChanges(false);
    if (!kept) writeFolderTextsAhead();
}

void TemplateLibraryController::loadLibrary() {
    loadLibraryThen({});
}

void TemplateLibraryController::readLibraryAhead() {
    if (!m_state.libraryStore || m_readAhead) return;
    auto ahead = std::make_shared<ReadAhead>();
    m_readAhead = ahead;
    // The window's folders are replaced only when the load takes the read.
    m_folderReplacements.append(kLibraryBusy);
    m_state.setReadingLibrary(true);
    runLibraryJob<TemplateLibraryCodec::ReadLibrary>(
        kLoadJob, Access::reads, std::nullopt, [](TemplateLibraryStore& store) { return store.loadWithTexts(); },
        [ahead](Result<TemplateLibraryCodec::ReadLibrary> library) {
            if (ahead->taken) return ahead->taken(std::move(library));
            ahead->read = std::move(library);
        });
}

QString TemplateLibraryController::preservedCopiesLine(const QStringList& kept) {
    if (kept.size() == 1) return kPreservedLeftoverPrefix + kept.first();
    logTechnicalDetail(QStringLiteral("template library: copies kept at the start: %1").arg(kept.join(u' ')));
    return kPreservedLeftoversLine.arg(kept.size()).arg(QFileInfo(kept.first()).absolutePath());
}

void TemplateLibraryController::loadLibraryThen(std::function<void()> loaded) {
    if (!m_state.libraryStore) return;
    m_state.setReadingLibrary(true);
    if (m_status.status() == StatusLine::kInitial) m_status.setStatus(kReading);
    auto apply = [this, loaded](Result<TemplateLibraryCodec::ReadLibrary> library) {
        // The ready line, once it is true; a line said meanwhile stands.
        if (m_status.status() == kReading) m_status.setStatus(StatusLine::kInitial);
        recordStorage(library.has_value());
        if (!library) {
            // The window keeps what it holds; the store stays blocked, so every edit is refused.
            m_state.setLibraryIssue(kLoadIssuePrefix + library.error().description());
            m_state.setReadingLibrary(false);
            fail(*m_state.libraryIssue());
            return;
        }
        applyLoadedFolders(std::move(*library));
        m_state.setReadingLibrary(false);
        if (loaded) loaded();
        // Said once, when the read that kept it has come in: only the log knew of it otherwise.
        if (const QStringList kept = m_state.libraryStore->takePreservedCopies(); !kept.isEmpty())
            m_status.setStatus(preservedCopiesLine(kept));
    };
    if (const auto ahead = std::exchange(m_readAhead, nullptr)) {
        const auto taken = [this, apply](Result<TemplateLibraryCodec::ReadLibrary> library) {
            m_folderReplacements.removeOne(kLibraryBusy);
            apply(std::move(library));
        };
        if (ahead->read) return taken(std::move(*ahead->read));
        ahead->taken = taken;
        return;
    }
    runLibraryJob<TemplateLibraryCodec::ReadLibrary>(
        kLoadJob, Access::reads, kLibraryBusy, [](TemplateLibraryStore& store) { return store.loadWithTexts(); },
        apply);
}

void TemplateLibraryController::reloadLibraryFromDisk() {
    QPointer<TemplateLibraryController> self(this);
    const auto reload = [self] {
        if (!self) return;
        self->loadLibraryThen([self] { self->m_status.setStatus(kReloaded); });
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
            if (!self || button != 0 || !self->m_state.libraryStore) return;
            // A restore writes no diagnostics record. Once in place, as a save is, it settles every
            // change before it: the person gave the window's unsaved edits up for the backup.
            const quint64 number = self->m_writes->add({kRestoreJob});
            self->runLibraryJob<TemplateLibraryCodec::ReadLibrary>(
                kRestoreJob, Access::writes, kRestoreBusy,
                [writes = self->m_writes, placed = self->settlingInPlace(), number](TemplateLibraryStore& store) {
                    auto restored = store.restoreBackupWithTexts([placed, number] { placed(number); });
                    writes->ended(number);
                    return restored;
                },
                [self, number](Result<TemplateLibraryCodec::ReadLibrary> restored) {
                    if (!self) return;
                    self->m_writes->ended(number);
                    // A restore that failed before the file took the backup's bytes leaves the
                    // window as it was.
                    if (!restored) self->m_writes->drop(number);
                    if (!restored) {
                        self->m_state.setLibraryIssue(kRestoreIssuePrefix + restored.error().description());
                        self->fail(*self->m_state.libraryIssue());
                        return;
                    }
                    self->applyLoadedFolders(std::move(*restored));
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

namespace {

// A chosen file read as an import reads it: regular files only, never more than one byte past
// the limit (a FIFO or a device chosen in the panel is refused instead of read until it ends),
// then decoded; the reason in Korean when it cannot be.
Result<QList<TemplateFolder>> readImported(const QString& path, const QDateTime& now) {
    const auto bytes = Files::readRegularFile(path, TemplateLibraryLimits::kMaxLibraryBytes);
    if (!bytes) {
        switch (bytes.error().kind) {
            case FileError::Kind::TooLarge:
                return std::unexpected(AppError(QStringLiteral("라이브러리 파일이 64 MB를 초과합니다.")));
            case FileError::Kind::NotFound:
                return std::unexpected(AppError(QStringLiteral("선택한 파일을 찾지 못했습니다.")));
            default:
                return std::unexpected(fileSystemError(bytes.error()));
        }
    }
    return TemplateLibraryCodec::decode(*bytes, now);
}

}  // namespace

void TemplateLibraryController::importLibrary(const QString& path) {
    // A large file takes a while to read and to plan: both happen away from the window's thread,
    // against the library as it is now, and the preview comes when they are done.
    struct Read {
        Result<QList<TemplateFolder>> folders;
        std::optional<TemplateLibraryResult<TemplateImportPlan>> plan;
        TemplateLibraryEncoder::FolderTexts texts;
    };
    const QList<TemplateFolder> base = m_state.folders();
    const ImportConflictPolicy policy = m_state.importPolicy();
    runBeside<Read>(
        kImportJob,
        [path, now = m_services.clock->now(), base, policy, encoder = m_encoder]() mutable {
            Read read{readImported(path, now), std::nullopt, {}};
            if (read.folders) {
                read.plan = TemplateLibraryEditor::planImport(*read.folders, base, policy, QUuid::createUuid(), &encoder);
                read.texts = encoder.keptTexts();
            }
            return read;
        },
        [this, base, policy](Read read) {
            const auto failed = [this](const QString& description) {
                m_status.setStatus(kImportFailedPrefix + description);
            };
            if (!read.folders) return failed(read.folders.error().description());
            // A library or a policy changed meanwhile is planned again, against what is there now.
            const bool planned = read.plan && base == m_state.folders() && policy == m_state.importPolicy();
            const auto prepared = planned ? prepareImported(std::move(*read.plan), std::move(read.texts))
                                          : prepareImported(*read.folders);
            if (!prepared) return failed(prepared.error().description());
            m_status.setStatus(kImportPending);
        });
}

TemplateLibraryResult<void> TemplateLibraryController::prepareImported(const QList<TemplateFolder>& folders) {
    if (!canEditLibrary()) return std::unexpected(TemplateLibraryError::writesBlocked());
    TemplateLibraryEncoder encoder = m_encoder;
    auto plan = TemplateLibraryEditor::planImport(folders, m_state.folders(), m_state.importPolicy(),
                                                  QUuid::createUuid(), &encoder);
    return prepareImported(std::move(plan), encoder.keptTexts());
}

TemplateLibraryResult<void> TemplateLibraryController::prepareImported(TemplateLibraryResult<TemplateImportPlan> plan,
                                                                       TemplateLibraryEncoder::FolderTexts texts) {
    if (!canEditLibrary()) return std::unexpected(TemplateLibraryError::writesBlocked());
    if (!plan) return std::unexpected(plan.error());
    // The texts written to check the plan are those of the save that confirms it.
    m_encoder.adopt(std::move(texts));
    const ImportConflictPolicy policy = plan->policy;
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
    TemplateLibraryEncoder encoder = m_encoder;
    auto replanned = TemplateLibraryEditor::planImport(plan->incoming, plan->base, policy, plan->id, &encoder);
    if (!replanned) {
        m_state.setTemplateImportNotice(QStringLiteral("‘") + ImportConflictPolicies::rawValue(policy) +
                                        QStringLiteral("’ 방식의 미리보기를 만들지 못했습니다. ") +
                                        replanned.error().description());
        m_state.setTemplateImportHasBlockingError(true);
        fail(*m_state.templateImportNotice());
        return;
    }
    m_encoder.adopt(encoder.keptTexts());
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
        TemplateLibraryEncoder encoder = m_encoder;
        auto replanned =
            TemplateLibraryEditor::planImport(plan->incoming, m_state.folders(), *selected, plan->id, &encoder);
        if (!replanned) {
            m_state.setTemplateImportNotice(kImportReplanFailedPrefix + replanned.error().description());
            m_state.setTemplateImportHasBlockingError(true);
            fail(*m_state.templateImportNotice());
            return;
        }
        m_encoder.adopt(encoder.keptTexts());
        m_state.setPendingTemplateImport(std::move(*replanned));
        m_state.setTemplateImportNotice(kImportReplanned);
        m_state.setTemplateImportHasBlockingError(false);
        m_status.setStatus(kImportReplanned);
        return;
    }
    clearPendingImport();
    auto library = m_encoder.encode(plan->proposedFolders, m_services.clock->now());
    // The file is checked and, when no other writer changed it, written in the same job: nothing
    // can come between. A library that cannot be written is checked all the same and stays in
    // the window, unsaved.
    struct Imported {
        Result<TemplateLibraryStore::Saved> saved;
    };
    const quint64 number = m_writes->add({kImportJob});
    runLibraryJob<Imported>(
        kImportJob, Access::writes, kImportBusy,
        [library, writes = m_writes, placed = settlingInPlace(), number](TemplateLibraryStore& store) -> Result<Imported> {
            // Refused before writing: the window never takes the import.
            if (auto unchanged = store.ensureUnchangedOnDisk(); !unchanged) {
                writes->drop(number);
                return std::unexpected(unchanged.error());
            }
            if (!library) {
                writes->failed(number);
                return Imported{std::unexpected(library.error())};
            }
            Imported imported{store.save(*library, [placed, number] { placed(number); })};
            if (!imported.saved) writes->failed(number);
            writes->ended(number);
            return imported;
        },
        [this, number, proposed = plan->proposedFolders, policy = plan->policy](const Result<Imported>& imported) {
            if (!imported) m_writes->drop(number);
            else if (!imported->saved) m_writes->failed(number);
            m_writes->ended(number);
            if (!imported) {
                recordStorage(false);
                const QString notice = kImportFileChangedPrefix + imported.error().description();
                fail(notice);
                // The store now refuses writes; the banner keeps the reason and offers the reload.
                m_state.setLibraryIssue(notice);
                return;
            }
            const auto remembered = m_state.selectedFolderID();
            m_state.setFolders(proposed);
            const bool kept = remembered && std::any_of(proposed.cbegin(), proposed.cend(), [&](const TemplateFolder& f) {
                                  return f.id == *remembered;
                              });
            if (!kept)
                m_state.setSelectedFolderID(proposed.isEmpty() ? std::nullopt
                                                               : std::optional<QUuid>(proposed.first().id));
            m_state.setImportPolicy(policy);
            reportSave(imported->saved, {[this] { m_status.setStatus(kImported); }});
        });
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
    // The library may have become read-only while the copy ran; the edit then drops the selection.
    const QDateTime now = m_services.clock->now();
    edit(
        [&](const QList<TemplateFolder>& folders) {
            return TemplateCaptureSaveFlow::appendingCapturedTemplate(request, copied->text, copied->items, folders,
                                                                      now);
        },
        kCaptured, [this] { m_state.setNewTemplateName(QString()); });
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
