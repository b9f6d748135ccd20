#pragma once

#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "Vellumark/templates/TemplateCapture.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryEditor.h"
#include "Vellumark/templates/TemplateLibraryRecords.h"
#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryStore.h"
#include "Vellumark/templates/TemplateLibraryWrites.h"
#include "Vellumark/templates/TemplateSearchFolding.h"
#include "platform/core/SerialJobQueue.h"

namespace vm {

struct AppServices;
class StatusLine;
class TemplateLibraryState;

// The template library's actions over the window's state: keeping the library file in step
// (load, save, reload, restore, export), importing a chosen file through a previewed plan,
// capturing the Pages selection as a template and pasting one back, and every edit of
// folders and templates. Each action reports in the status line; dialogs go through the
// desktop's file panels and alerts. No widgets. Main thread only.
class TemplateLibraryController : public QObject {
    Q_OBJECT
public:
    // Prefixes kept in `libraryIssue`; each ends with one space.
    static inline const QString kLoadIssuePrefix =
        QStringLiteral("라이브러리를 읽지 못해 원본 파일을 보존하고 저장을 중단했습니다. ");
    static inline const QString kSaveIssuePrefix =
        QStringLiteral("저장하지 못했습니다. 현재 변경은 이 창에 남아 있습니다. ");
    static inline const QString kRestoreIssuePrefix = QStringLiteral("백업을 복원하지 못했습니다. ");

    static inline const QString kReloaded = QStringLiteral("✅ 저장된 라이브러리를 다시 읽었습니다.");
    // In place of the ready line while the library is read: the window is not ready before it.
    static inline const QString kReading = QStringLiteral("템플릿 라이브러리를 읽는 중입니다…");
    static inline const QString kRestored =
        QStringLiteral("✅ 직전 정상 백업을 복원했습니다. 기존 파일도 별도로 보존했습니다.");
    static inline const QString kExported = QStringLiteral("✅ 내보내기 완료");
    // A read found what an interrupted save left, a library in neither file, and kept it: one
    // copy is named by its path; several by their number and their folder, which keeps the line
    // short enough to read whole (their paths go to the diagnostics log).
    static inline const QString kPreservedLeftoverPrefix =
        QStringLiteral("⚠️ 지난 실행에서 저장을 마치지 못한 템플릿 라이브러리를 별도로 보존했습니다: ");
    static inline const QString kPreservedLeftoversLine =
        QStringLiteral("⚠️ 지난 실행에서 저장을 마치지 못한 템플릿 라이브러리 %1개를 별도로 보존했습니다: %2");
    static QString preservedCopiesLine(const QStringList& kept);
    static inline const QString kExportFailedPrefix = QStringLiteral("❌ 내보내기 실패: ");

    static inline const QString kImportFailedPrefix = QStringLiteral("❌ 불러오기 실패: ");
    static inline const QString kImportPending =
        QStringLiteral("가져오기 영향을 확인해 주세요. 아직 라이브러리는 변경되지 않았습니다.");
    static inline const QString kImportCancelled =
        QStringLiteral("가져오기를 취소했습니다. 라이브러리는 변경되지 않았습니다.");
    static inline const QString kImportNeedsPlan = QStringLiteral(
        "선택한 충돌 처리 방식의 미리보기를 먼저 확인할 수 있어야 합니다. 다른 방식을 선택해 주세요.");
    static inline const QString kImportReplanned = QStringLiteral(
        "현재 라이브러리가 바뀌어 미리보기를 다시 계산했습니다. 내용을 다시 확인한 뒤 한 번 더 가져오기를 눌러 "
        "주세요.");
    static inline const QString kImportReplanFailedPrefix =
        QStringLiteral("현재 라이브러리 기준으로 미리보기를 갱신하지 못했습니다. ");
    static inline const QString kImportFileChangedPrefix = QStringLiteral(
        "가져오기 전에 저장된 라이브러리가 바뀌었습니다. 현재 내용을 내보낸 뒤 다시 읽어 주세요. ");
    static inline const QString kImported = QStringLiteral("✅ 가져오기 완료");

    static inline const QString kCaptureNeedsName = QStringLiteral("❌ 폴더와 템플릿 이름을 확인하세요.");
    static inline const QString kCapturing = QStringLiteral("Pages에서 선택 영역을 가져오는 중…");
    static inline const QString kCaptureAlreadyRunning =
        QStringLiteral("선택 영역을 이미 가져오는 중입니다. 완료된 뒤 다시 시도하세요.");
    static inline const QString kCaptured = QStringLiteral("✅ 템플릿을 저장했습니다.");
    static constexpr double kInsertRestoreDelay = 0.5;

    TemplateLibraryController(AppServices& services, TemplateLibraryState& state, StatusLine& status,
                              QObject* parent = nullptr);

    // Labels of the library file's work, for what closing waits for or loses.
    // A save that carries no edit of its own (the banner's retry).
    static inline const QString kSaveJob = QStringLiteral("변경 저장");
    static inline const QString kLoadJob = QStringLiteral("라이브러리 읽기");
    static inline const QString kRestoreJob = QStringLiteral("백업 복원");
    static inline const QString kImportJob = QStringLiteral("가져오기");
    // An edit asked for while the window's folders wait to be replaced from the file: by a load,
    // a restore or an import.
    static inline const QString kLibraryBusy =
        QStringLiteral("라이브러리 파일을 읽는 중입니다. 끝난 뒤 다시 시도하세요.");
    static inline const QString kRestoreBusy = QStringLiteral("백업을 복원하는 중입니다. 끝난 뒤 다시 시도하세요.");
    static inline const QString kImportBusy =
        QStringLiteral("가져온 템플릿을 라이브러리 파일에 저장하는 중입니다. 끝난 뒤 다시 시도하세요.");
    // A save that reached the file but not, as far as the system says, the disk.
    static inline const QString kSavedNotSafelyPrefix =
        QStringLiteral("⚠️ 저장했지만 디스크에 안전하게 기록되었는지 확인하지 못했습니다. ");

    // The library file's work (loads, restores, import confirmations and saves) runs as one job at
    // a time in the order asked, on a thread of its own so the window keeps painting; answers come
    // back on the main thread. Tests may have the jobs run at once or held until they run them.
    void setJobMode(SerialJobQueue::Mode mode);
    SerialJobQueue& jobs() { return *m_jobs; }
    // The library's texts kept for the next save.
    const TemplateLibraryEncoder& encoder() const { return m_encoder; }

    // --- Persistence -------------------------------------------------------------------
    // Whether the library may change now; when not, the status already says why.
    bool canEditLibrary();
    // Saves the window's folders; `saved` runs once the file was written, and the status is its.
    // Saves asked for before an earlier one has started go together, with the newest folders.
    void saveLibrary(std::function<void()> saved = {});
    // Whether work on the library file waits, runs, or has not answered on the main thread yet.
    bool hasLibraryJobs() const { return m_unansweredJobs > 0; }
    // The same of the jobs that write the file (saves, a restore, an import); a read holds
    // nothing the person made.
    bool hasLibraryWrites() const { return !m_unansweredWrites.isEmpty(); }
    // What the writing jobs that have not ended write, the running one first: the edits each
    // save carries, or the job's name.
    QStringList unfinishedLibraryWork() const;
    // The edits the window shows that a save failed to write and no save has written since.
    QStringList unwrittenChanges() const;
    // All the window shows that the file does not hold yet, oldest first: the edits being written
    // and those of saves that failed.
    QStringList notWrittenLibraryWork() const;
    // Each change the file owes the window, by its own number; shared with the file's jobs, and
    // with the program's end, which names what it still owes then (`logOwedAtEnd`).
    const std::shared_ptr<TemplateLibraryWrites>& writes() const { return m_writes; }
    // The window goes: the writing jobs are no longer waited for. What they leave unwritten is
    // said at the program's end, when it is known.
    void abandonLibraryWork();
    bool hasLibraryBackup() const;
    // Starts reading the library file at once, on the file's thread, while the window is still
    // being built; the next load takes what it read, and only then does the window change. Edits
    // wait for it as they wait for a load.
    void readLibraryAhead();
    void loadLibrary();
    // Loads, then runs `loaded` once the window holds the library read.
    void loadLibraryThen(std::function<void()> loaded);
    // Asks first when the window holds unsaved changes.
    void reloadLibraryFromDisk();
    // Always asks first.
    void restoreLibraryFromBackup();
    // Asks for a JSON file and writes the backup's folders to it, stamped with the time of export.
    void exportBackup(const TemplateLibraryBackup& backup, const QString& suggestedName);
    void exportFolder(const TemplateFolder& folder);
    // The sidebar's "내보내기": every folder of the window, as "Vellumark-Backup.json".
    void exportLibrary();

    // --- Import --------------------------------------------------------------------------
    void importLibraryFromFile();
    void importLibrary(const QString& path);
    // Plans the import of these folders under the import policy and shows it for confirming.
    TemplateLibraryResult<void> prepareImported(const QList<TemplateFolder>& folders);
    void updatePendingTemplateImportPolicy(ImportConflictPolicy policy);
    void cancelPendingTemplateImport();
    void confirmPendingTemplateImport();

    // --- Capture and insertion -----------------------------------------------------------
    // Captures the Pages selection as a template of the selected folder.
    void saveTemplate(const QString& name);
    void saveTemplate(const QString& name, const TemplateCaptureRequestGate::CopySelection& copySelection);
    // Pastes the template's items at the Pages selection; a confirmed paste counts as a use.
    void insertTemplate(const SavedTemplate& t);
    void recordTemplateUse(const QUuid& id);

    // --- Editing ---------------------------------------------------------------------------
    void createFolder();
    QString uniqueFolderName(const QString& name) const;
    void renameFolder();
    void deleteFolder();
    void renameTemplate();
    void deleteTemplate();
    void duplicateTemplate(const SavedTemplate& t, const QUuid& folderID);
    void moveTemplate(const QUuid& templateID, const QUuid& sourceFolderID, const QUuid& destinationFolderID);
    void reorderTemplate(const QUuid& templateID, const QUuid& targetID, const QUuid& folderID);
    void reorderFolder(const QUuid& folderID, const QUuid& targetFolderID);
    // True when the payload was understood and an action called, whatever its outcome.
    bool handleFolderDrop(const std::optional<QString>& payload, const QUuid& targetFolderID);
    bool handleTemplateDrop(const std::optional<QString>& payload, const QUuid& targetTemplateID,
                            const QUuid& folderID);

    // --- The screen's actions --------------------------------------------------------------
    // The entries the screen lists, reusing the folded search text between calls.
    QList<TemplateSearchEntry> visibleTemplateEntries();
    // Every template of the library, in order; made once for each change of the folders.
    const QList<TemplateSearchEntry>& allTemplateEntries();
    // The folded texts kept for the search; filled by the first search after a change.
    const TemplateSearchIndex& searchIndex() const { return m_searchIndex; }
    // Whether the texts of the library as it is now are folded, ready for the next search.
    bool searchTextsAreFolded() const { return !m_searchFolding || m_searchFolding->isDone(); }
    // Where the library's texts are folded ahead of a search; the thread pool unless a test
    // holds the work back.
    void setSearchFoldingLaunch(TemplateSearchFolding::Launch launch) { m_launchSearchFolding = std::move(launch); }
    // "기록 지우기": empties the recents, keeps the favorites, stores both.
    void clearRecentTemplates();
    void toggleTemplateFavorite(const QUuid& id);
    // The sidebar list's choice: "all", "favorites", "recent" or a folder's UUID text.
    void setTemplateSidebarSelection(const std::optional<QString>& tag);
    // A folder row's own button.
    void selectFolder(const QUuid& folderID);
    // Drops carry the dropped texts; refused while the library has an issue.
    bool dropOnFolderRow(const QStringList& texts, const QUuid& folderID);
    bool dropOnTemplateCard(const QStringList& texts, const QUuid& templateID, const QUuid& folderID);
    // Menus and buttons that open the dialogs.
    void beginNewFolder();
    void beginRenameFolder(const TemplateFolder& folder);
    void beginRenameTemplate(const SavedTemplate& t);
    // The banner's "저장 다시 시도".
    void retrySaveLibrary();
    // The search bar's shortcut button.
    void focusTemplateSearch();
    // The empty search result's "검색 초기화".
    void resetTemplateSearch();

Q_SIGNALS:
    // The store wrote the library file (a save or a restore), which may have left a backup.
    void libraryFileWritten();
    // A job of the library file has answered on the main thread, its answer handled.
    void libraryJobAnswered();
    // Changes the file owed are in it now, though the job that wrote them has not answered yet.
    void libraryChangesPlaced();

private:
    using Change = std::function<TemplateLibraryResult<QList<TemplateFolder>>(QList<TemplateFolder>)>;
    // The one road of every edit: writable check, change on a copy, whole-library check,
    // then the window and the file; `after` runs once the change reached the window.
    void edit(const Change& change, const QString& success, const std::function<void()>& after = {});
    // Hands the checked bytes to the file after the jobs asked for before; `saved` once written.
    // `changes` names the edits they carry, for what closing waits for or loses.
    void save(ReadBackLibrary library, const QStringList& changes, std::function<void()> saved);
    // One job of the library file: `work` with the store after every job asked for before it,
    // then `done` with its result on the main thread, unless the controller is gone by then.
    // A job that throws ends with a failure. A job that replaces the window's folders gives the
    // reason edits are refused until it has answered (`busy`). Answers the job's identifier.
    enum class Access { reads, writes };
    template <class T>
    quint64 runLibraryJob(const QString& label, Access access, const std::optional<QString>& busy,
                          std::function<Result<T>(TemplateLibraryStore&)> work, std::function<void(Result<T>)> done);
    // The window's state, the diagnostics and the status after a save; `saved` on success.
    // `queued`: the save waited behind other jobs, and one that blocked writes keeps its reason.
    // Whether the file was written.
    bool reportSave(const Result<TemplateLibraryStore::Saved>& result, const QList<std::function<void()>>& saved,
                    bool queued = false);
    // What a writing job calls, on the file's thread, once the file holds the changes up to a
    // number.
    std::function<void(quint64)> settlingInPlace();
    // Writes the texts of the folders just read ahead, off the main thread, for the next edit.
    void writeFolderTextsAhead();
    // Runs `work` away from the main thread (the thread pool; the file's queue where a test runs
    // the jobs), then `done` with its result on the main thread, unless the controller is gone.
    template <class T>
    void runBeside(const QString& label, std::function<T()> work, std::function<void(T)> done);
    // A plan made, with the texts written to check it, shown for confirming.
    TemplateLibraryResult<void> prepareImported(TemplateLibraryResult<TemplateImportPlan> plan,
                                                TemplateLibraryEncoder::FolderTexts texts);
    void fail(const QString& description);
    // The library holds no issue any more: the window is in step with the file.
    void clearLibraryIssue();
    void recordStorage(bool success);
    void saveProductivity();
    void clearPendingImport();
    void applyLoadedFolders(TemplateLibraryCodec::ReadLibrary library);
    void writeExport(const QList<TemplateFolder>& folders, const QString& path);
    void captureCompleted(const TemplateCaptureSaveFlow::Request& request, Result<PagesBridge::CopyResult> copied);
    // Folds the texts of the library's new and changed templates for the search on worker
    // threads, so the first keystroke after a load or an edit finds them folded. A newer
    // library replaces the unfinished work, keeping what it finished.
    void foldSearchTextsAhead();

    AppServices& m_services;
    TemplateLibraryState& m_state;
    StatusLine& m_status;
    TemplateSearchIndex m_searchIndex;
    TemplateSearchFolding::Launch m_launchSearchFolding = TemplateSearchFolding::threadPool();
    std::unique_ptr<TemplateSearchFolding> m_searchFolding;
    // The folders as they were when their texts were last folded, or handed to a folding.
    QList<TemplateFolder> m_foldedFolders;
    struct AllEntries {
        QList<TemplateFolder> folders;
        QList<TemplateSearchEntry> entries;
        bool made = false;
    };
    AllEntries m_allEntries;

    TemplateLibraryEncoder m_encoder;
    SerialJobQueue::Mode m_jobMode = SerialJobQueue::Mode::thread;
    std::unique_ptr<SerialJobQueue> m_jobs;
    // Why edits are refused: one reason per job asked for that will replace the window's folders
    // and has not answered yet, in the order asked.
    QStringList m_folderReplacements;
    // Jobs asked for whose answers have not come back, and the writing ones among them.
    int m_unansweredJobs = 0;
    QSet<quint64> m_unansweredWrites;
    // The newest library to write, shared with the save job that will write it: a newer edit
    // replaces it until the job takes it.
    struct NextSave;
    std::shared_ptr<NextSave> m_nextSave;
    // Main thread only: the save job that will take `m_nextSave`'s library, what it carries and
    // what runs once it is written.
    struct SaveJob {
        quint64 id = 0;
        QStringList changes;
        QList<std::function<void()>> saved;
        // The newest change of the library it took; set on the file's thread when it starts.
        std::atomic<quint64> upTo = 0;
    };
    std::shared_ptr<SaveJob> m_nextSaveJob;
    std::shared_ptr<TemplateLibraryWrites> m_writes;
    // A read asked for ahead of the first load, until that load takes it.
    struct ReadAhead {
        std::optional<Result<TemplateLibraryCodec::ReadLibrary>> read;
        std::function<void(Result<TemplateLibraryCodec::ReadLibrary>)> taken;
    };
    std::shared_ptr<ReadAhead> m_readAhead;
};

}  // namespace vm
