/*
 * Drives the template library's load, save, retry, restore, reload and export through the
 * controller, then checks the window's state, the status line and the files. Two set-ups are used:
 * ControllerScene, whose file access can be told to fail or to hold another writer's content, and
 * LiveLibrary, which works on real files in a temporary folder. Alerts and file panels are
 * answered by scripts that must be queued before the action that opens them; an unscripted one
 * counts as cancelled. Work left on the queue has to be drained with runUntilIdle before its
 * results are checked.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "tests/support/FileFaults.h"
#include "platform/core/Files.h"
#include "tests/Vellumark/templates/TemplateControllerScene.h"

using namespace vm;
using namespace vm::test;
using Code = DiagnosticsStore::Code;
using Controller = TemplateLibraryController;

namespace {

// The expected reasons come from the errors themselves, so a change of wording there does not
// break the tests below, which care about which reason is shown.
const QString kWritesBlocked = TemplateLibraryError::writesBlocked().description();
const QString kChangedOnDisk = TemplateLibraryError::changedOnDisk().description();

// One row of the table: act brings the scene to its end state, and the remaining fields say what
// must then hold. The name becomes part of the gtest test name, so it may hold only ASCII letters
// and digits and must not repeat.
struct StateCase {
    const char* name;
    std::function<void(ControllerScene&)> act;
    // Empty means that no issue may be left standing, which is also how the rows show that an
    // earlier failure was cleared.
    std::optional<QString> issue;
    bool unsaved;
    QString status;
    bool writable;
    // The codes are compared in order and in full, so an action that must record nothing is proved
    // by the absence of an extra entry.
    QList<Code> diagnostics;
};

class LibraryStateTest : public ::testing::TestWithParam<StateCase> {};

// Issue, unsaved flag, status, writability and diagnostics after each road through the
// persistence actions.
TEST_P(LibraryStateTest, ActionsLeaveTheWindowInTheirState) {
    const StateCase& c = GetParam();
    ControllerScene s;
    c.act(s);
    // Actions may leave work on the queue, so it is drained before the checks. Rows that look at
    // results inside act drain it themselves first.
    s.t.queue().runUntilIdle();
    EXPECT_EQ(s.state.libraryIssue(), c.issue);
    EXPECT_EQ(s.state.libraryHasUnsavedChanges(), c.unsaved);
    EXPECT_EQ(s.status.status(), c.status);
    EXPECT_EQ(s.state.libraryStore->isWritable(), c.writable);
    EXPECT_EQ(s.storageCodes(), c.diagnostics);
}

// The reason given for a read that fails through failingReads. The rows put the load prefix in
// front of it.
const QString kReadFailure = QStringLiteral("read ") + kLibraryPath;

// Rows that call the scene's own loadLibrary start from two stored folders, 주일 and 수요; those that
// call the controller's loadLibrary directly start without them. A failure shows the same text
// twice: plain as the issue, and after the cross mark as the status.
INSTANTIATE_TEST_SUITE_P(
    Roads, LibraryStateTest,
    ::testing::Values(
        StateCase{"FirstStartLoadsOneEmptyFolder",
                  [](ControllerScene& s) {
                      s.controller->loadLibrary();
                      // shape writes a folder as its name with the template names in brackets, so
                      // this stands for one folder holding no templates.
                      EXPECT_EQ(shape(s.state.folders()), QStringLiteral("내 템플릿[]"));
                      EXPECT_EQ(s.state.selectedFolderID(), s.state.folders().first().id);
                  },
                  std::nullopt, false, StatusLine::kInitial, true, {Code::success}},
        StateCase{"UnreadableFileBlocksAndEveryEditRepeatsWhy",
                  [](ControllerScene& s) {
                      // The fault is set before the first load, so the window never receives any
                      // folders. Failed reads are keyed by the full library path.
                      s.fs.failingReads.insert(kLibraryPath);
                      s.controller->loadLibrary();
                      EXPECT_TRUE(s.state.folders().isEmpty());
                      s.state.setNewFolderName(QStringLiteral("새 폴더"));
                      // With the library unread, the new folder is refused instead of being added
                      // to an empty list. The refusal repeats the load issue in the status and
                      // records no second diagnostic.
                      s.controller->createFolder();
                      EXPECT_TRUE(s.state.folders().isEmpty());
                  },
                  Controller::kLoadIssuePrefix + kReadFailure, false,
                  QStringLiteral("❌ ") + Controller::kLoadIssuePrefix + kReadFailure, false, {Code::failure}},
        StateCase{"RuleBreakingSaveKeepsTheChangeAndStaysWritable",
                  [](ControllerScene& s) {
                      s.loadLibrary();
                      auto folders = s.state.folders();
                      // Copying the first folder repeats both its ID and its name, which the save
                      // rejects. The content is at fault here and not the file, so the store stays
                      // writable and a corrected library can still be saved.
                      folders.append(folders.first());  // a repeated folder
                      s.state.setFolders(folders);
                      s.controller->saveLibrary();
                      // The rejected list stays in the window exactly as it was, duplicate
                      // included, so the user's change is not lost.
                      EXPECT_EQ(s.state.folders(), folders);
                  },
                  Controller::kSaveIssuePrefix +
                      QStringLiteral("폴더의 ID 또는 이름이 중복됩니다. 원본 백업을 확인해 주세요."),
                  true,
                  QStringLiteral("❌ ") + Controller::kSaveIssuePrefix +
                      QStringLiteral("폴더의 ID 또는 이름이 중복됩니다. 원본 백업을 확인해 주세요."),
                  true, (QList<Code>{Code::success, Code::failure})},
        StateCase{"FailedWriteThenSuccessfulSaveClearsTheIssue",
                  [](ControllerScene& s) {
                      s.loadLibrary();
                      // Failed writes are keyed by the bare file name, unlike failed reads.
                      s.fs.failingWrites = {QStringLiteral("TemplateLibrary.json")};
                      s.state.setNewFolderName(QStringLiteral("새 폴더"));
                      s.controller->createFolder();
                      EXPECT_TRUE(s.state.libraryHasUnsavedChanges());
                      // The store is still writable after a plain write failure, so removing the
                      // fault is enough for the retry to succeed. The diagnostics then read
                      // success, failure, success.
                      s.fs.failingWrites.clear();
                      s.controller->retrySaveLibrary();
                      // The folder made during the failed save reaches the file through the retry,
                      // without being created again.
                      EXPECT_EQ(shape(s.fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 새 폴더[]"));
                  },
                  std::nullopt, false, QStringLiteral("✅ 변경 내용을 저장했습니다."), true,
                  (QList<Code>{Code::success, Code::failure, Code::success})},
        StateCase{"AnotherWriterBlocksAndTheNextEditIsRefused",
                  [](ControllerScene& s) {
                      s.loadLibrary();
                      s.writeFromElsewhere();
                      s.state.setNewFolderName(QStringLiteral("새 폴더"));
                      // This first edit is added to the window, and its save then finds that the
                      // file was changed by someone else. That blocks the store.
                      s.controller->createFolder();
                      s.state.setNewFolderName(QStringLiteral("또 다른 폴더"));
                      // The second edit meets a store that is already blocked, so it never enters
                      // the window and adds no diagnostic. The issue keeps naming the change on
                      // disk.
                      s.controller->createFolder();
                      EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 새 폴더[]"));
                      // The other writer's content must survive both edits.
                      EXPECT_EQ(shape(s.fileFolders()), QStringLiteral("다른 곳[]"));
                  },
                  Controller::kSaveIssuePrefix + kChangedOnDisk, true,
                  QStringLiteral("❌ ") + Controller::kSaveIssuePrefix + kChangedOnDisk, false,
                  (QList<Code>{Code::success, Code::failure})},
        StateCase{"RetryWhileBlockedShowsTheNewReason",
                  [](ControllerScene& s) {
                      s.loadLibrary();
                      s.writeFromElsewhere();
                      s.controller->saveLibrary();
                      // Unlike an edit, a retry does go to the store again. It is therefore
                      // recorded as a further failure, and the reason moves from the changed file
                      // to the blocked writes.
                      s.controller->retrySaveLibrary();
                  },
                  Controller::kSaveIssuePrefix + kWritesBlocked, true,
                  QStringLiteral("❌ ") + Controller::kSaveIssuePrefix + kWritesBlocked, false,
                  (QList<Code>{Code::success, Code::failure, Code::failure})},
        StateCase{"RestoreWithoutBackupBlocksAndRecordsNothing",
                  [](ControllerScene& s) {
                      s.loadLibrary();
                      // Restoring asks for confirmation first, so the agreement has to be scripted
                      // before the call.
                      s.t.alerts().answerNext(AlertButton::Role::defaultAction);
                      s.controller->restoreLibraryFromBackup();
                  },
                  Controller::kRestoreIssuePrefix + QStringLiteral("복원할 정상 백업 파일이 없습니다."), false,
                  QStringLiteral("❌ ") + Controller::kRestoreIssuePrefix +
                      QStringLiteral("복원할 정상 백업 파일이 없습니다."),
                  false, {Code::success}},
        StateCase{"ReloadAfterABlockedSaveReturnsToTheFile",
                  [](ControllerScene& s) {
                      s.loadLibrary();
                      s.writeFromElsewhere();
                      s.controller->saveLibrary();
                      // The failed save left unsaved changes, so the reload will ask. Without this
                      // answer it would count as cancelled and the window would keep its old
                      // folders.
                      s.t.alerts().answerNext(AlertButton::Role::defaultAction);
                      s.controller->reloadLibraryFromDisk();
                      // The confirmed reload finishes on the queue, and the two checks below need
                      // its result.
                      s.t.queue().runUntilIdle();
                      EXPECT_EQ(shape(s.state.folders()), QStringLiteral("다른 곳[]"));
                      // 90 is the number behind the ID of the other writer's folder. The selection
                      // must move to it, since the folders shown before are gone.
                      EXPECT_EQ(s.state.selectedFolderID(), uuidFor(90));
                  },
                  std::nullopt, false, Controller::kReloaded, true,
                  (QList<Code>{Code::success, Code::failure, Code::success})},
        StateCase{"ReloadOfAnUnreadableFileKeepsItsOwnStatus",
                  [](ControllerScene& s) {
                      s.loadLibrary();
                      // Set after a good load, so this reload fails while the window still holds
                      // folders. Nothing is unsaved, so no alert comes up.
                      s.fs.failingReads.insert(kLibraryPath);
                      s.controller->reloadLibraryFromDisk();
                      // A failed reload leaves the loaded folders in view, but the store is no
                      // longer writable, and the status tells of the failure instead of a finished
                      // reload.
                      EXPECT_EQ(s.state.folders(), twoFolders());
                  },
                  Controller::kLoadIssuePrefix + kReadFailure, false,
                  QStringLiteral("❌ ") + Controller::kLoadIssuePrefix + kReadFailure, false,
                  (QList<Code>{Code::success, Code::failure})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryAlerts, ReloadAsksOnlyWithUnsavedChangesAndCancelKeepsEverything) {
    ControllerScene s;
    s.loadLibrary();
    s.controller->reloadLibraryFromDisk();
    // Nothing was unsaved, so the reload went ahead without a question.
    EXPECT_TRUE(s.t.alerts().shown.isEmpty());
    EXPECT_EQ(s.status.status(), Controller::kReloaded);

    s.fs.failingWrites = {QStringLiteral("TemplateLibrary.json")};
    s.state.setNewFolderName(QStringLiteral("새 폴더"));
    s.controller->createFolder();
    // Kept for comparison at the end: a cancelled reload must not replace the message about the
    // failed save.
    const QString failedStatus = s.status.status();
    s.controller->reloadLibraryFromDisk();  // unscripted: answered as Escape, "취소"
    s.t.queue().runUntilIdle();
    // One alert in total, because the first reload raised none. It is an ASSERT since first() on
    // an empty list would be invalid.
    ASSERT_EQ(s.t.alerts().shown.size(), 1);
    const Alert& alert = s.t.alerts().shown.first();
    EXPECT_EQ(alert.message, QStringLiteral("디스크에서 다시 읽을까요?"));
    EXPECT_EQ(alert.detail, QStringLiteral("이 창에 남은 미저장 변경은 사라집니다. 필요한 내용은 먼저 내보내 주세요."));
    EXPECT_EQ(alert.buttons.first().title, QStringLiteral("다시 읽기"));
    EXPECT_EQ(alert.buttons.last().title, QStringLiteral("취소"));
    EXPECT_TRUE(s.state.libraryHasUnsavedChanges());
    EXPECT_EQ(s.status.status(), failedStatus);
    // The two loaded folders and the one whose save failed.
    EXPECT_EQ(s.state.folders().size(), 3);
}

// Restore through the real file system: the library comes back from the backup, the file it
// replaced is kept, and the banner offers the restore only once a backup exists.
// The window's template state and controller over a library file in a temporary folder, loaded.
struct LiveLibrary {
    // The order of the members matters twice: the controller's initializer uses t, state and
    // status, and the tests unpack all five by position with a structured binding.
    test::TestServices t;
    TemplateLibraryState state;
    StatusLine status;
    TemplateLibraryController controller{t.services(), state, status};
    const QString path = TemplateLibraryStore::libraryPath(t.root());

    LiveLibrary() {
        state.libraryStore = std::make_unique<TemplateLibraryStore>(path, TemplateLibraryFileAccess::live());
        // Chosen before the load so that library jobs are done when a call returns. The tests rely
        // on this when they look at files and backups straight after createFolder.
        controller.setJobMode(SerialJobQueue::Mode::inPlace);
        controller.loadLibrary();
    }
};

TEST(LibraryAlerts, RestoreAlwaysAsksAndKeepsTheReplacedFile) {
    LiveLibrary live;
    auto& [t, state, status, controller, path] = live;
    EXPECT_FALSE(controller.hasLibraryBackup());
    state.setNewFolderName(QStringLiteral("첫 폴더"));
    controller.createFolder();  // writes the library, no backup yet
    EXPECT_FALSE(controller.hasLibraryBackup());
    state.setNewFolderName(QStringLiteral("둘째 폴더"));
    // The second save is the first to replace an existing library file, and that file's content
    // becomes the backup.
    controller.createFolder();
    EXPECT_TRUE(controller.hasLibraryBackup());

    controller.restoreLibraryFromBackup();  // cancelled
    t.queue().runUntilIdle();
    // The unscripted alert was answered as cancel, so all three folders remain.
    EXPECT_EQ(shape(state.folders()), QStringLiteral("내 템플릿[] 첫 폴더[] 둘째 폴더[]"));

    t.alerts().answerNext(AlertButton::Role::defaultAction);
    controller.restoreLibraryFromBackup();
    t.queue().runUntilIdle();
    // One alert for the cancelled attempt and one for the confirmed one. Nothing was unsaved,
    // which shows that restoring asks regardless.
    ASSERT_EQ(t.alerts().shown.size(), 2);
    EXPECT_EQ(t.alerts().shown[1].message, QStringLiteral("직전 정상 백업을 복원할까요?"));
    EXPECT_EQ(t.alerts().shown[1].buttons.first().title, QStringLiteral("백업 복원"));
    EXPECT_EQ(status.status(), Controller::kRestored);
    // The backup is one save behind the library: it was taken when the second folder was saved, so
    // it holds the first folder but not the second.
    EXPECT_EQ(shape(state.folders()), QStringLiteral("내 템플릿[] 첫 폴더[]"));
    EXPECT_EQ(state.selectedFolderID(), state.folders().first().id);
    // The library that the restore replaced is set aside under a name of its own. Exactly one such
    // file also shows that the cancelled attempt made none.
    EXPECT_EQ(QDir(t.root()).entryList({QStringLiteral("TemplateLibrary-preserved-*.json")}).size(), 1);
    EXPECT_TRUE(state.libraryStore->isWritable());
}

// A folder created while the disk is full: the status says the save failed, never that the
// folder was made, and the library and its backup stay byte for byte.
TEST(LibraryOnAFullDisk, ACreatedFolderSaysTheSaveFailedAndBothFilesStay) {
    LiveLibrary live;
    auto& [t, state, status, controller, path] = live;
    // Two saves are needed so that both files exist: the library then holds folderA and folderB,
    // and the backup stops at folderA.
    for (const QString& name : {QStringLiteral("folderA"), QStringLiteral("folderB")}) {
        state.setNewFolderName(name);
        controller.createFolder();
    }
    // A file that cannot be read yields the word missing, so the comparisons below need not handle
    // an empty optional. The limit is 1 << 20, or 1048576 bytes.
    const auto read = [](const QString& p) { return Files::readRegularFile(p, 1 << 20).value_or("missing"); };
    const QByteArray library = read(path), backup = read(state.libraryStore->backupURL());
    {
        // The fault strikes at the close of the file, after its bytes were handed over, so a
        // writer that ignored the result of close would miss it. It lasts until the end of this
        // block.
        test::ScopedWriteFault full({test::ScopedWriteFault::Step::close, 0, ENOSPC});
        state.setNewFolderName(QStringLiteral("folderC"));
        controller.createFolder();
    }
    EXPECT_TRUE(status.status().startsWith(QStringLiteral("❌ ") + Controller::kSaveIssuePrefix))
        << status.status().toStdString();
    EXPECT_TRUE(state.libraryHasUnsavedChanges());
    EXPECT_EQ(read(path), library);
    EXPECT_EQ(read(state.libraryStore->backupURL()), backup);

    // Called outside the block, so the disk accepts writes again.
    controller.retrySaveLibrary();
    EXPECT_EQ(status.status(), QStringLiteral("✅ 변경 내용을 저장했습니다."));
    // The successful save moves the former library, with folderA and folderB, into the backup.
    EXPECT_EQ(read(state.libraryStore->backupURL()), library);
}

// Inherits the scene, so the tests reach its state, controller and services directly, with a fresh
// one for each test. Exports go to real files under the temporary root and are read back from
// there.
class LibraryExportTest : public ::testing::Test, protected ControllerScene {
protected:
    QString exportPath(const QString& name) { return QDir(t.root()).filePath(name); }
    // Reads an export back through the library's own codec. An unreadable file fails the check
    // here; one that cannot be decoded comes back as an empty list, which the caller's comparison
    // then catches.
    QList<TemplateFolder> exported(const QString& path) {
        const auto bytes = Files::readRegularFile(path, TemplateLibraryLimits::kMaxLibraryBytes);
        EXPECT_TRUE(bytes.has_value());
        return TemplateLibraryCodec::decode(bytes.value_or(QByteArray())).value_or(QList<TemplateFolder>{});
    }
};

TEST_F(LibraryExportTest, ExportWorksWhileBlockedAndKeepsTheUnsavedChange) {
    loadLibrary();
    writeFromElsewhere();
    state.setNewFolderName(QStringLiteral("새 폴더"));
    controller->createFolder();  // refused by the file, kept in the window
    // The test means nothing unless the store is blocked at this point, so it stops here
    // otherwise.
    ASSERT_FALSE(state.libraryStore->isWritable());
    const QString path = exportPath(QStringLiteral("백업.json"));
    t.filePanels().answerNext(path);
    controller->exportLibrary();
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), Controller::kExported);
    ASSERT_EQ(t.filePanels().requests.size(), 1);
    const FilePanelRequest& request = t.filePanels().requests.first();
    EXPECT_EQ(request.kind, FilePanelRequest::Kind::saveFile);
    // The suggestion differs from the scripted answer, so the reads below also show that the
    // panel's path is used.
    EXPECT_EQ(request.suggestedName, QStringLiteral("Vellumark-Backup.json"));
    EXPECT_EQ(request.nameFilters, QStringList{QStringLiteral("*.json")});
    // The export is built from the window's folders, which is why it holds the one the library
    // file never received.
    EXPECT_EQ(shape(exported(path)), QStringLiteral("주일[인사,광고,축도] 수요[인사] 새 폴더[]"));
    // The export is stamped with the time of writing and leaves the store alone.
    const QByteArray bytes = Files::readRegularFile(path, 1 << 20).value();
    EXPECT_TRUE(bytes.contains(TemplateLibraryCodec::formatDate(t.clock().now()).toUtf8()));
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("다른 곳[]"));
    // An export is not a save: the issue stays until the library itself is dealt with.
    EXPECT_TRUE(state.libraryIssue().has_value());
}

TEST_F(LibraryExportTest, FolderExportProposesItsNameAndImportsBack) {
    loadLibrary();
    const QString path = exportPath(QStringLiteral("수요.json"));
    t.filePanels().answerNext(path);
    controller->exportFolder(state.folders()[1]);
    t.queue().runUntilIdle();
    EXPECT_EQ(t.filePanels().requests.first().suggestedName, QStringLiteral("수요.json"));
    // Whole folders are compared here, not just their shape, so IDs and template contents must
    // survive the round trip as well.
    EXPECT_EQ(exported(path), QList<TemplateFolder>{state.folders()[1]});

    controller->importLibrary(path);
    EXPECT_EQ(status.status(), Controller::kImportPending);
    // Importing a folder that is already present only proposes a result. The name 수요 is taken, so
    // the copy is listed last as 수요 (2), next to the original.
    EXPECT_EQ(shape(state.pendingTemplateImport()->proposedFolders),
              QStringLiteral("주일[인사,광고,축도] 수요[인사] 수요 (2)[인사]"));
}

TEST_F(LibraryExportTest, CancelledPanelAndFailedWriteReport) {
    loadLibrary();
    controller->exportLibrary();  // unscripted panel: cancelled
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), StatusLine::kInitial);

    // The parent folder does not exist, so the write itself fails.
    t.filePanels().answerNext(exportPath(QStringLiteral("없는 폴더/백업.json")));
    controller->exportLibrary();
    t.queue().runUntilIdle();
    EXPECT_TRUE(status.status().startsWith(Controller::kExportFailedPrefix)) << status.status().toStdString();

    // A library that breaks a rule is refused before anything is written.
    auto folders = state.folders();
    // A name made of spaces is not empty as a string, yet it breaks the rule of 1 to 240
    // characters. Only this copy is changed, and the window's library stays valid.
    folders.first().name = QStringLiteral("  ");
    const QString path = exportPath(QStringLiteral("빈 이름.json"));
    t.filePanels().answerNext(path);
    controller->exportBackup({1, {}, folders}, QStringLiteral("빈 이름.json"));
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(),
              Controller::kExportFailedPrefix + QStringLiteral("폴더와 템플릿 이름은 1~240자여야 합니다."));
    EXPECT_FALSE(QFileInfo::exists(path));
}

}  // namespace

namespace {

// An export over an earlier one while the disk is full: the failure is said and the earlier
// file stays byte for byte.
TEST_F(LibraryExportTest, AnExportOnAFullDiskKeepsTheFileItWouldReplace) {
    loadLibrary();
    const QString path = exportPath(QStringLiteral("백업.json"));
    // Written before the fault begins, so there is something to lose.
    ASSERT_TRUE(Files::writeAtomically(path, "earlier export"));
    t.filePanels().answerNext(path);
    {
        // The export runs from the queue, so draining it must stay inside this block; outside it
        // the write would succeed.
        test::ScopedWriteFault full({test::ScopedWriteFault::Step::write, 100, ENOSPC});
        controller->exportLibrary();
        t.queue().runUntilIdle();
    }
    EXPECT_TRUE(status.status().startsWith(Controller::kExportFailedPrefix)) << status.status().toStdString();
    EXPECT_EQ(Files::readRegularFile(path, 1000).value(), QByteArray("earlier export"));
}

}  // namespace
