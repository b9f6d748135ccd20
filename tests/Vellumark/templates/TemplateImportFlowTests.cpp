/*
 * Drives the import of a template library file through the controller: a file becomes a pending
 * plan, the plan may be switched to another conflict policy, and it is then confirmed or
 * cancelled. Files to import are real ones under the test's root directory, while the window's own
 * library lives in the memory files `fs`, so the two cannot be mixed up. Tests load a library
 * first, because a plan is made against the folders in `state`, and then read results from
 * `state`, `status` and `fs`. The scene runs jobs in place, so results are there when
 * importLibrary() returns; panel tests must also run the queue, and the last test holds the jobs
 * to look between the steps.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "platform/core/Files.h"
#include "tests/Vellumark/templates/TemplateControllerScene.h"

using namespace vm;
using namespace vm::test;
using Controller = TemplateLibraryController;

namespace {

class TemplateImportTest : public ::testing::Test, public ControllerScene {
public:
    // Checks the write with EXPECT because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns a QString. The path is therefore returned even when the
    // write failed.
    QString fileWith(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(t.root()).filePath(name);
        EXPECT_TRUE(Files::writeAtomically(path, bytes).has_value());
        return path;
    }
    // The folders have to pass the encoder's own rules, since value() is taken without a check; an
    // empty list, for one, has to be written by hand. Calls that leave `name` out share one path,
    // so a second export replaces the first.
    QString exportOf(const QList<TemplateFolder>& folders, const QString& name = QStringLiteral("가져올.json")) {
        return fileWith(name, TemplateLibraryCodec::encode(folders, fixedDate()).value());
    }
    // A pending import is four values in `state` that have to go together. The notice and the
    // blocking flag are checked even after a file was refused outright, because such a refusal
    // belongs in the status line and not in the import sheet's notice.
    void expectNothingPending() {
        EXPECT_FALSE(state.pendingTemplateImport().has_value());
        EXPECT_FALSE(state.pendingTemplateImportPolicy().has_value());
        EXPECT_FALSE(state.templateImportNotice().has_value());
        EXPECT_FALSE(state.templateImportHasBlockingError());
    }
    // 수요 (5) of the library under the name "수요" with another identifier and one template.
    QList<TemplateFolder> incomingNamedLikeAnExistingFolder() {
        // Under the rename policy the equal name forces a new one, "수요 (2)", while identifier 50
        // is free. Template 51 shows that the contents come along with the renamed folder.
        return {makeFolder(50, QStringLiteral("수요"), {makeTemplate(51, QStringLiteral("새 순서"))})};
    }
};

// `arrange` runs inside the loop, after the library is loaded, so it may also change `state`.
// `reason` is given the path because the FIFO's error text is built from it; the other cases
// ignore it.
struct ReadCase {
    const char* name;
    std::function<QString(TemplateImportTest&, const QString& root)> arrange;  // gives the chosen path
    std::function<QString(const QString& path)> reason;
};

// Every file that cannot become a plan ends in one status line and changes nothing.
TEST_F(TemplateImportTest, UnusableFilesFailWithTheirReason) {
    // The text is captured as a pointer, which is sound for the string literals passed here
    // because they live as long as the program.
    const auto fixed = [](const char* text) {
        return [text](const QString&) { return QString::fromUtf8(text); };
    };
    // The version 2 file and the empty folder list are written as raw JSON because the encoder
    // writes version 1 and refuses a library without folders.
    const QList<ReadCase> cases = {
        {"version 2",
         [](TemplateImportTest& s, const QString&) {
             return s.fileWith(QStringLiteral("v2.json"), R"({"formatVersion":2})");
         },
         fixed("지원하지 않는 백업 버전입니다 (2). 원본 파일을 보존했습니다.")},
        {"empty folder list",
         [](TemplateImportTest& s, const QString&) {
             return s.fileWith(QStringLiteral("empty.json"),
                               R"({"exportedAt":"2025-03-01T09:30:00Z","folders":[],"formatVersion":1})");
         },
         fixed("라이브러리는 1~1,000개의 폴더를 포함해야 합니다.")},
        {"one byte over 64 MiB",
         [](TemplateImportTest&, const QString& root) {
             const QString path = QDir(root).filePath(QStringLiteral("big.json"));
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             // The refusal has to come from the size alone. The file holds no JSON, so a reader
             // that parsed before measuring would report a different reason.
             EXPECT_TRUE(file.resize(TemplateLibraryLimits::kMaxLibraryBytes + 1));  // sparse
             return path;
         },
         fixed("라이브러리 파일이 64 MB를 초과합니다.")},
        {"vanished after choosing",
         [](TemplateImportTest&, const QString& root) { return QDir(root).filePath(QStringLiteral("gone.json")); },
         fixed("선택한 파일을 찾지 못했습니다.")},
        {"a FIFO is refused, not read until it ends",
         [](TemplateImportTest&, const QString& root) {
             const QString path = QDir(root).filePath(QStringLiteral("pipe.json"));
             // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
             // An importer that opened the path like a plain file would hang the test instead of
             // failing it.
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         },
         [](const QString& path) { return FileError{FileError::Kind::NotRegularFile, path, {}}.description(); }},
        {"a planning error under the current policy",
         [](TemplateImportTest& s, const QString&) {
             // The incoming folder has the identifier of 수요 (5) and the name of 주일 (1). Replacing
             // would have to pick one of the two, so planning fails, whereas the file itself reads
             // well.
             s.state.setImportPolicy(ImportConflictPolicy::replace);
             return s.exportOf({makeFolder(5, QStringLiteral("주일"))});
         },
         fixed("가져올 폴더의 이름과 ID가 서로 다른 기존 폴더를 가리킵니다. 이름 변경 방식으로 가져와 주세요.")},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        loadLibrary();
        // Resets the line so that the comparison below sees what this import wrote and not what
        // the load or the previous case left.
        status.setStatus(StatusLine::kInitial);
        const QString path = c.arrange(*this, t.root());
        controller->importLibrary(path);
        EXPECT_EQ(status.status(), Controller::kImportFailedPrefix + c.reason(path));
        expectNothingPending();
        EXPECT_EQ(state.folders(), twoFolders());
        // loadLibrary() puts its file into `fs.files` directly, so an entry in `fs.writes` could
        // only come from the controller. The list is not cleared between cases and has to stay
        // empty throughout.
        EXPECT_TRUE(fs.writes.isEmpty());
        // The planning case leaves "replace" in `state`, and a case placed after it would
        // otherwise be planned under that policy.
        state.setImportPolicy(ImportConflictPolicy::rename);
    }
}

TEST_F(TemplateImportTest, PanelImportPreviewsWithoutWriting) {
    loadLibrary();
    controller->importLibraryFromFile();  // cancelled panel: nothing, not even a status
    // The panel's answer reaches the controller through the queue, so checking before the queue is
    // idle would prove nothing about the cancelled panel.
    t.queue().runUntilIdle();
    EXPECT_EQ(status.status(), StatusLine::kInitial);
    expectNothingPending();

    t.filePanels().answerNext(exportOf(incomingNamedLikeAnExistingFolder()));
    controller->importLibraryFromFile();
    t.queue().runUntilIdle();
    // The cancelled call was a request too, at index 0, which puts the answered one at index 1.
    // The assertion also guards the indexing that follows.
    ASSERT_EQ(t.filePanels().requests.size(), 2);
    EXPECT_EQ(t.filePanels().requests[1].kind, FilePanelRequest::Kind::openFile);
    EXPECT_EQ(t.filePanels().requests[1].nameFilters, QStringList{QStringLiteral("*.json")});
    EXPECT_EQ(status.status(), Controller::kImportPending);
    ASSERT_TRUE(state.pendingTemplateImport().has_value());
    EXPECT_EQ(state.pendingTemplateImport()->policy, ImportConflictPolicy::rename);
    EXPECT_EQ(state.pendingTemplateImportPolicy(), ImportConflictPolicy::rename);
    // The incoming 수요 (50) meets the library's 수요 (5) by name, so one folder is counted as
    // renamed. The new name exists only in the plan until it is confirmed.
    EXPECT_EQ(state.pendingTemplateImport()->renamedFolderCount(), 1);
    EXPECT_TRUE(fs.writes.isEmpty());
    EXPECT_EQ(state.folders(), twoFolders());

    controller->cancelPendingTemplateImport();
    EXPECT_EQ(status.status(), Controller::kImportCancelled);
    expectNothingPending();
    EXPECT_EQ(state.importPolicy(), ImportConflictPolicy::rename);
}

TEST_F(TemplateImportTest, BlockedLibraryShowsNoPanel) {
    // The failed read leaves an issue in `state`, and that issue alone stops the import: the panel
    // list stays empty and the status repeats the issue behind the error mark.
    fs.failingReads.insert(kLibraryPath);
    controller->loadLibrary();
    controller->importLibraryFromFile();
    t.queue().runUntilIdle();
    EXPECT_TRUE(t.filePanels().requests.isEmpty());
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + *state.libraryIssue());
}

TEST_F(TemplateImportTest, FailedPolicySwitchBlocksConfirmingUntilAWorkingPolicy) {
    loadLibrary();
    // Named like 수요, identified like 주일: "replace" cannot tell which to replace.
    controller->importLibrary(exportOf({makeFolder(1, QStringLiteral("수요"))}));
    // A copy, not a reference, so it still holds the rename plan after the policy switches below
    // and can be compared with what `state` keeps.
    const TemplateImportPlan renamePlan = *state.pendingTemplateImport();

    controller->updatePendingTemplateImportPolicy(ImportConflictPolicy::replace);
    const QString notice = QStringLiteral(
        "\u2018기존 항목 교체\u2019 방식의 미리보기를 만들지 못했습니다. 가져올 폴더의 이름과 ID가 서로 다른 기존 폴더를 "
        "가리킵니다. 이름 변경 방식으로 가져와 주세요.");
    EXPECT_EQ(state.templateImportNotice(), notice);
    EXPECT_TRUE(state.templateImportHasBlockingError());
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + notice);
    // After a failed switch the plan and the shown policy disagree on purpose: the last good plan
    // stays on view, the choice moves to "replace", and the blocking flag keeps that mismatch from
    // being applied.
    EXPECT_EQ(state.pendingTemplateImport(), renamePlan);
    EXPECT_EQ(state.pendingTemplateImportPolicy(), ImportConflictPolicy::replace);

    // Confirming while blocked changes the notice and nothing else. The status keeps the earlier
    // reason, so the cause is still readable.
    controller->confirmPendingTemplateImport();
    EXPECT_EQ(state.templateImportNotice(), Controller::kImportNeedsPlan);
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + notice);  // unchanged
    EXPECT_EQ(state.folders(), twoFolders());

    controller->updatePendingTemplateImportPolicy(ImportConflictPolicy::rename);
    EXPECT_FALSE(state.templateImportNotice().has_value());
    EXPECT_FALSE(state.templateImportHasBlockingError());
    EXPECT_EQ(state.pendingTemplateImport()->id, renamePlan.id);  // the same preview stays open
    controller->confirmPendingTemplateImport();
    EXPECT_EQ(status.status(), Controller::kImported);
    // 수요 is taken, so the incoming folder becomes "수요 (2)", and it has no templates. Its
    // identifier 1 belongs to 주일, so it must also have been given another one, or decoding the
    // saved file on the next line would fail as a duplicate.
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 수요 (2)[]"));
    EXPECT_EQ(fileFolders(), state.folders());
    expectNothingPending();
}

// A capture that lands while the preview is open makes the first confirmation plan again;
// the second applies the new plan, capture included.
TEST_F(TemplateImportTest, ConfirmingAfterACaptureShowsTheNewPlanFirst) {
    loadLibrary();
    // The selected folder receives the capture below, which is why 광고 문구 turns up under 수요 in the
    // final shape.
    state.setSelectedFolderID(uuidFor(5));
    controller->importLibrary(exportOf(incomingNamedLikeAnExistingFolder()));
    const QUuid planID = state.pendingTemplateImport()->id;

    HeldCopies copies;
    controller->saveTemplate(QStringLiteral("광고 문구"), copies.operation());
    // Completing the held copy here lands the capture between the preview and its confirmation, so
    // the folders in `state` no longer match the plan's base.
    copies.succeed(0, QStringLiteral("이번 주 광고"));
    ASSERT_EQ(status.status(), Controller::kCaptured);
    const auto withCapture = state.folders();

    controller->confirmPendingTemplateImport();
    EXPECT_EQ(status.status(), Controller::kImportReplanned);
    EXPECT_EQ(state.templateImportNotice(), Controller::kImportReplanned);
    // The notice informs without blocking, unlike a failed replan, so the same confirm call goes
    // through the second time.
    EXPECT_FALSE(state.templateImportHasBlockingError());
    EXPECT_EQ(state.pendingTemplateImport()->id, planID);
    EXPECT_EQ(state.pendingTemplateImport()->base, withCapture);
    EXPECT_EQ(state.folders(), withCapture);

    controller->confirmPendingTemplateImport();
    EXPECT_EQ(status.status(), Controller::kImported);
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사,광고 문구] 수요 (2)[새 순서]"));
    EXPECT_EQ(state.selectedFolderID(), uuidFor(5));
}

TEST_F(TemplateImportTest, ReplanFailureAtConfirmationKeepsTheOldPlanBlocked) {
    loadLibrary();
    // At this point neither the name 새 폴더 nor identifier 50 is in the library, so the plan is made
    // without trouble; the conflict is created afterwards.
    state.setImportPolicy(ImportConflictPolicy::replace);
    controller->importLibrary(exportOf({makeFolder(50, QStringLiteral("새 폴더"))}));
    const auto plan = state.pendingTemplateImport();
    ASSERT_TRUE(plan.has_value());
    // The library now holds a folder with the file's name and one with its identifier.
    state.setNewFolderName(QStringLiteral("새 폴더"));
    controller->createFolder();
    auto folders = state.folders();
    // Index 1 is 수요, which takes identifier 50, while the folder just created stands last under
    // the name 새 폴더. The file's single folder now points at two different ones.
    folders[1].id = uuidFor(50);
    state.setFolders(folders);

    controller->confirmPendingTemplateImport();
    const QString notice =
        Controller::kImportReplanFailedPrefix +
        QStringLiteral("가져올 폴더의 이름과 ID가 서로 다른 기존 폴더를 가리킵니다. 이름 변경 방식으로 가져와 주세요.");
    EXPECT_EQ(state.templateImportNotice(), notice);
    EXPECT_TRUE(state.templateImportHasBlockingError());
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + notice);
    EXPECT_EQ(state.pendingTemplateImport(), plan);
}

// The file check at confirmation: nothing applied, writes refused, and the banner keeps the
// reason so the reload that unblocks is at hand.
TEST_F(TemplateImportTest, AnotherWriterAtConfirmationBlocksAndRaisesTheBanner) {
    loadLibrary();
    controller->importLibrary(exportOf(incomingNamedLikeAnExistingFolder()));
    writeFromElsewhere();
    controller->confirmPendingTemplateImport();

    const QString notice = Controller::kImportFileChangedPrefix + TemplateLibraryError::changedOnDisk().description();
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + notice);
    expectNothingPending();
    EXPECT_EQ(state.folders(), twoFolders());
    EXPECT_EQ(storageCodes().last(), DiagnosticsStore::Code::failure);
    EXPECT_EQ(state.libraryIssue(), notice);
    EXPECT_FALSE(state.libraryStore->isWritable());
    const auto banner = TemplateLibraryRules::libraryRecoveryBanner(state, false);
    ASSERT_TRUE(banner.has_value());
    EXPECT_EQ(banner->heading, QStringLiteral("라이브러리를 확인해 주세요"));

    // An ordinary edit now meets the same refusal and the same status text. The file keeps the one
    // folder the other writer put there, so the block protects that content from being
    // overwritten.
    state.setNewFolderName(QStringLiteral("새 폴더"));
    controller->createFolder();
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + notice);
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("다른 곳[]"));
}

TEST_F(TemplateImportTest, ConfirmedPolicyBecomesTheNextImportsPolicy) {
    loadLibrary();
    controller->importLibrary(exportOf({makeFolder(60, QStringLiteral("목요"))}));
    // 목요 (60) matches nothing in the library, so it is added even under "skip". That leaves the
    // policy as the one lasting effect of the switch.
    controller->updatePendingTemplateImportPolicy(ImportConflictPolicy::skip);
    controller->confirmPendingTemplateImport();
    EXPECT_EQ(status.status(), Controller::kImported);
    EXPECT_EQ(state.importPolicy(), ImportConflictPolicy::skip);

    controller->importLibrary(exportOf(twoFolders(), QStringLiteral("둘째.json")));
    EXPECT_EQ(state.pendingTemplateImportPolicy(), ImportConflictPolicy::skip);
    // Both incoming folders match 주일 and 수요, so two are skipped. The plan picked up "skip" without
    // a new choice, and cancelling it below does not undo that.
    EXPECT_EQ(state.pendingTemplateImport()->skippedFolderCount(), 2);
    controller->cancelPendingTemplateImport();
    EXPECT_EQ(state.importPolicy(), ImportConflictPolicy::skip);
}

// A replacement takes the place of the folder it replaces, here index 1, and the selection follows
// the identifier. With 5 kept the selection stays; when 수요 returns as 50, folder 5 is gone and the
// selection falls back to the first folder, 1.
TEST_F(TemplateImportTest, ReplacementKeepsTheSelectionOnlyForTheSameIdentifier) {
    struct Case {
        const char* name;
        TemplateFolder incoming;
        QUuid selectedAfter;
    };
    const QList<Case> cases = {
        {"same identifier, new name", makeFolder(5, QStringLiteral("수요 저녁")), uuidFor(5)},
        {"same name, new identifier", makeFolder(50, QStringLiteral("수요")), uuidFor(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadLibrary();
        state.setSelectedFolderID(uuidFor(5));
        state.setImportPolicy(ImportConflictPolicy::replace);
        controller->importLibrary(exportOf({c.incoming}));
        controller->confirmPendingTemplateImport();
        EXPECT_EQ(status.status(), Controller::kImported);
        EXPECT_EQ(state.folders()[1].id, c.incoming.id);
        EXPECT_EQ(state.selectedFolderID(), c.selectedAfter);
    }
}

}  // namespace

// The chosen file is read and planned away from the window's thread, against the library as it
// is when the plan comes back. The folder texts written to check the plan are those the
// confirming save writes: confirming writes no folder again.
TEST_F(TemplateImportTest, TheFileIsReadAndPlannedBesideTheWindow) {
    loadLibrary();
    // Held only after loading: loadLibrary() asserts the folders as soon as the controller
    // returns, which needs its jobs to run in place.
    controller->setJobMode(SerialJobQueue::Mode::held);
    const qsizetype written = controller->encoder().foldersWritten();
    controller->importLibrary(exportOf({makeFolder(50, QStringLiteral("새 폴더"))}));
    expectNothingPending();
    controller->jobs().runAll();
    ASSERT_TRUE(state.pendingTemplateImport().has_value());
    EXPECT_EQ(status.status(), Controller::kImportPending);
    // The count rises by one, for 새 폴더. The two folders already in the library add nothing,
    // although the plan's check covers them as well.
    EXPECT_EQ(controller->encoder().foldersWritten(), written + 1);
    controller->confirmPendingTemplateImport();
    controller->jobs().runAll();
    EXPECT_EQ(status.status(), Controller::kImported);
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 새 폴더[]"));
    EXPECT_EQ(controller->encoder().foldersWritten(), written + 1);

    // A folder made while the next file is read is in the library the plan is made for.
    controller->importLibrary(exportOf({makeFolder(60, QStringLiteral("목요"))}));
    // 금요 is created after the import was asked for and before its job runs. It stands ahead of 목요
    // in the proposed folders, which shows that the base was taken when the plan came back.
    state.setNewFolderName(QStringLiteral("금요"));
    controller->createFolder();
    controller->jobs().runAll();
    ASSERT_TRUE(state.pendingTemplateImport().has_value());
    EXPECT_EQ(shape(state.pendingTemplateImport()->proposedFolders),
              QStringLiteral("주일[인사,광고,축도] 수요[인사] 새 폴더[] 금요[] 목요[]"));
}
