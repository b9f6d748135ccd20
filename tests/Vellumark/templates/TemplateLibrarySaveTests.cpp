// The library file's work as one queue of jobs: an edit reaches the window at once and the status
// once its file is written; loads, restores, imports and saves run one at a time in the order
// asked, none waiting for the main thread, so closing can wait for all that is left.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThread>
#include <QTemporaryDir>

#include "Vellumark/templates/TemplateLibraryClosing.h"
#include "Vellumark/templates/TemplateLibraryQuickReader.h"
#include "tests/Vellumark/templates/TemplateControllerScene.h"
#include "tests/support/DiagnosticsLogCapture.h"
#include "tests/support/FileFaults.h"

using namespace vm;
using namespace vm::test;

namespace {

using Controller = TemplateLibraryController;

QString created(const QString& name) {
    return QStringLiteral("📁 ") + name + QStringLiteral(" 폴더를 만들었습니다.");
}

// What a save job says it writes, for a folder made or changed.
QString folder(const QString& name) {
    return QStringLiteral("‘") + name + QStringLiteral("’ 폴더");
}

class LibrarySaveTest : public ::testing::Test, protected ControllerScene {
protected:
    SerialJobQueue& jobs() { return controller->jobs(); }

    void SetUp() override {
        controller->setJobMode(SerialJobQueue::Mode::held);
        fs.files.insert(kLibraryPath, TemplateLibraryCodec::encode(twoFolders(), fixedDate()).value());
        controller->loadLibrary();
        jobs().runAll();  // the load
    }
    void createFolder(const QString& name) {
        state.setNewFolderName(name);
        controller->createFolder();
    }
};

}  // namespace

TEST_F(LibrarySaveTest, AnEditShowsAtOnceAndIsToldOnceItsFileIsWritten) {
    const QByteArray loaded = fs.files.value(kLibraryPath);
    createFolder(QStringLiteral("가"));
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[]"));
    EXPECT_EQ(jobs().unfinished(), QStringList{folder(QStringLiteral("가"))});
    EXPECT_EQ(status.status(), StatusLine::kInitial);
    EXPECT_EQ(fs.files.value(kLibraryPath), loaded);

    // A second edit before the first save has started joins it, with the newest folders, and the
    // job names both.
    createFolder(QStringLiteral("나"));
    EXPECT_EQ(jobs().unfinished(), QStringList{folder(QStringLiteral("가")) + ", " + folder(QStringLiteral("나"))});
    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[]"));
    EXPECT_EQ(status.status(), created(QStringLiteral("나")));
    EXPECT_TRUE(jobs().isIdle());

    // Once a save has started, the next edit is a save of its own after it.
    createFolder(QStringLiteral("다"));
    ASSERT_TRUE(jobs().runNext());
    createFolder(QStringLiteral("라"));
    EXPECT_EQ(jobs().unfinished().size(), 1);
    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[] 다[] 라[]"));
    EXPECT_EQ(shape(TemplateLibraryCodec::decode(fs.files.value(QStringLiteral("/support/TemplateLibrary.backup.json")))
                        .value()),
              QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[] 다[]"));
    EXPECT_FALSE(state.libraryHasUnsavedChanges());
    EXPECT_EQ(storageCodes(), QList<DiagnosticsStore::Code>(4, DiagnosticsStore::Code::success));
}

// A library read from its file keeps the file's text of every folder for the next save, so
// nothing is written again at start, and an edit writes the folder it changed alone; only a
// file in another form is written ahead for the next edit.
TEST(LibraryFolderTexts, AFolderIsWrittenOnlyOnceItChanges) {
    const QByteArray written = TemplateLibraryCodec::encode(twoFolders(), fixedDate()).value();
    const QByteArray bareList =
        QJsonDocument(QJsonDocument::fromJson(written).object().value(QStringLiteral("folders")).toArray()).toJson();
    struct Case {
        const char* label;
        QByteArray file;
        qsizetype writtenAtStart;
    };
    const Case cases[] = {{"the form the program writes", written, 0}, {"the older bare list of folders", bareList, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ControllerScene scene;
        scene.fs.files.insert(kLibraryPath, c.file);
        scene.controller->loadLibrary();
        ASSERT_EQ(scene.state.folders(), twoFolders());
        EXPECT_EQ(scene.controller->encoder().foldersWritten(), c.writtenAtStart);

        scene.state.setEditingFolder(scene.state.folders()[1]);
        scene.state.setEditingFolderName(QStringLiteral("수요 저녁"));
        scene.controller->renameFolder();
        EXPECT_EQ(shape(scene.fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요 저녁[인사]"));
        EXPECT_EQ(scene.controller->encoder().foldersWritten(), c.writtenAtStart + 1);
        // Kept texts and the one written make the file a whole encoding would.
        EXPECT_EQ(scene.fs.files.value(kLibraryPath),
                  TemplateLibraryCodec::encode(scene.state.folders(), scene.t.clock().now()).value());
    }
}

// The text kept of a folder is the folder's alone: the last folder's, followed in the file by the
// list's closing line, brings nothing of it into the next save, however many starts keep it.
TEST(LibraryFolderTexts, AKeptLastFolderSavesAsAWholeEncodingWould) {
    QByteArray file = TemplateLibraryCodec::encode(twoFolders(), fixedDate()).value();
    for (const QString& name : {QStringLiteral("주일 오전"), QStringLiteral("주일 오후")}) {
        SCOPED_TRACE(name.toStdString());
        ControllerScene scene;
        scene.fs.files.insert(kLibraryPath, file);
        scene.controller->loadLibrary();
        scene.state.setEditingFolder(scene.state.folders()[0]);
        scene.state.setEditingFolderName(name);
        scene.controller->renameFolder();
        file = scene.fs.files.value(kLibraryPath);
        EXPECT_EQ(file, TemplateLibraryCodec::encode(scene.state.folders(), scene.t.clock().now()).value());
    }
}

TEST_F(LibrarySaveTest, ASaveThatFindsAnotherWriterKeepsItsReasonForTheSavesAfterIt) {
    // While the first save is on its way, another program writes the file and the person makes
    // one more edit, whose save follows.
    fs.beforeReplacing = [this] {
        fs.beforeReplacing = nullptr;
        writeFromElsewhere();
        createFolder(QStringLiteral("나"));
    };
    createFolder(QStringLiteral("가"));
    ASSERT_TRUE(jobs().runNext());
    const QString issue = Controller::kSaveIssuePrefix + TemplateLibraryError::changedOnDisk().description();
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + issue);
    EXPECT_EQ(controller->unwrittenChanges(), QStringList{folder(QStringLiteral("가"))});
    ASSERT_EQ(jobs().unfinished(), QStringList{folder(QStringLiteral("나"))});
    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + issue);
    EXPECT_EQ(state.libraryIssue(), issue);
    EXPECT_TRUE(state.libraryHasUnsavedChanges());
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[]"));
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("다른 곳[]"));
    EXPECT_EQ(controller->unwrittenChanges(), (QStringList{folder(QStringLiteral("가")), folder(QStringLiteral("나"))}));
    createFolder(QStringLiteral("다"));
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + issue);
    EXPECT_TRUE(jobs().isIdle());
    // Reading the file again gives the window the file's library: nothing is left unwritten.
    controller->loadLibrary();
    jobs().runAll();
    EXPECT_TRUE(controller->unwrittenChanges().isEmpty());
}

// Loads, restores and imports read and replace the file in the order asked: after the saves
// asked for before them, and before those asked for after them. While one waits, edits are held
// back, since the window's folders are about to be replaced, with a sentence on the work that
// waits: the import, then the load.
TEST_F(LibrarySaveTest, JobsRunInTheOrderAskedAndEditsWaitForTheFoldersToBeReplaced) {
    createFolder(QStringLiteral("가"));
    ASSERT_TRUE(controller->prepareImported({makeFolder(30, QStringLiteral("가져옴"))}));
    controller->confirmPendingTemplateImport();
    controller->reloadLibraryFromDisk();
    EXPECT_EQ(jobs().unfinished(), (QStringList{folder(QStringLiteral("가")), Controller::kImportJob, Controller::kLoadJob}));

    createFolder(QStringLiteral("나"));
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + Controller::kImportBusy);
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[]"));

    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(status.status(), created(QStringLiteral("가")));
    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(status.status(), Controller::kImported);
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 가져옴[]"));
    createFolder(QStringLiteral("나"));
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + Controller::kLibraryBusy);
    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(status.status(), Controller::kReloaded);
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 가져옴[]"));
    jobs().runAll();  // the texts written ahead
    createFolder(QStringLiteral("나"));
    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(status.status(), created(QStringLiteral("나")));

    // A restore that waits holds edits back with its own sentence.
    t.alerts().answerNext(AlertButton::Role::defaultAction);
    controller->restoreLibraryFromBackup();
    t.queue().runUntilIdle();
    EXPECT_EQ(jobs().unfinished(), QStringList{Controller::kRestoreJob});
    createFolder(QStringLiteral("다"));
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + Controller::kRestoreBusy);
    jobs().runAll();
    EXPECT_EQ(status.status(), Controller::kRestored);
}

// Another writer just before the rename: the other program's file stays, and writes are refused
// as when the writer is met at the start of the save.
TEST_F(LibrarySaveTest, AnotherWriterJustBeforeTheRenameIsRefused) {
    fs.beforeReplacing = [this] {
        fs.writeFromElsewhere(kLibraryPath,
                              TemplateLibraryCodec::encode({makeFolder(91, QStringLiteral("W"))}, fixedDate()).value());
    };
    createFolder(QStringLiteral("가"));
    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(state.libraryIssue(), Controller::kSaveIssuePrefix + TemplateLibraryError::changedOnDisk().description());
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("W[]"));
    EXPECT_FALSE(state.libraryStore->isWritable());
}

// A job that throws (memory ran out, say) ends with a failure, and the jobs after it run.
TEST_F(LibrarySaveTest, AJobThatThrowsEndsWithAFailureAndNeverBlocksTheNext) {
    fs.beforeReplacing = [] { throw std::bad_alloc(); };
    createFolder(QStringLiteral("가"));
    ASSERT_TRUE(jobs().runNext());
    EXPECT_TRUE(status.status().startsWith(QStringLiteral("❌ ") + Controller::kSaveIssuePrefix));
    EXPECT_TRUE(state.libraryHasUnsavedChanges());
    fs.beforeReplacing = nullptr;
    createFolder(QStringLiteral("나"));
    ASSERT_TRUE(jobs().runNext());
    EXPECT_EQ(status.status(), created(QStringLiteral("나")));
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[]"));
}

// Closing over the library's jobs in virtual time: with nothing to write a close goes; a save is
// waited for, the waiting line naming it, and the window is closed on the turn after it is
// written; past the limit the status and the log name what is left, while an edit made after
// that was never named and keeps the window, now named; the close still goes once all is
// written. The limit ends with the jobs.
TEST_F(LibrarySaveTest, ClosingWaitsForTheWritesAndGivesUpOnlyWhatItHasNamed) {
    DiagnosticsLogCapture log;
    int closed = 0;
    const auto closing = [&] {
        return std::make_unique<TemplateLibraryClosing>(*controller, status, t.queue(), [&closed] { ++closed; });
    };
    EXPECT_TRUE(closing()->mayClose());

    createFolder(QStringLiteral("가"));
    auto first = closing();
    EXPECT_FALSE(first->mayClose());
    EXPECT_EQ(status.status(), TemplateLibraryClosing::kWaitingPrefix + folder(QStringLiteral("가")) +
                                   TemplateLibraryClosing::kWaitingSuffix);
    jobs().runAll();
    EXPECT_EQ(closed, 0);  // on the next turn
    t.queue().runPending();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(first->mayClose());
    t.queue().advance(20);
    EXPECT_FALSE(log.text().contains(QStringLiteral("not written"))) << log.text().toStdString();

    createFolder(QStringLiteral("나"));
    auto second = closing();
    EXPECT_FALSE(second->mayClose());
    const QString waiting = status.status();
    t.queue().advance(14.9);
    EXPECT_EQ(status.status(), waiting);
    t.queue().advance(0.2);
    EXPECT_EQ(status.status(), TemplateLibraryClosing::kUnfinishedPrefix + folder(QStringLiteral("나")) +
                                   TemplateLibraryClosing::kCloseAgainSuffix);
    EXPECT_TRUE(log.text().contains(QStringLiteral("still not written after 15 s: ") + folder(QStringLiteral("나"))))
        << log.text().toStdString();
    // Another edit joins the save that was named: it was not told, so the close stays and names it.
    createFolder(QStringLiteral("다"));
    EXPECT_FALSE(second->mayClose());
    EXPECT_EQ(status.status(), TemplateLibraryClosing::kUnfinishedPrefix + folder(QStringLiteral("나")) + ", " +
                                   folder(QStringLiteral("다")) + TemplateLibraryClosing::kCloseAgainSuffix);
    jobs().runAll();
    t.queue().runPending();
    EXPECT_EQ(closed, 2);
    t.queue().advance(20);
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[] 다[]"));
}

namespace {

// The controller with the program's own jobs, over a real support folder.
struct OnItsThread {
    QTemporaryDir dir;
    TestServices t;
    TemplateLibraryState state;
    StatusLine status;
    std::unique_ptr<Controller> controller = std::make_unique<Controller>(t.services(), state, status);
    const QString path = TemplateLibraryStore::libraryPath(dir.path());

    OnItsThread() {
        controller->setJobMode(SerialJobQueue::Mode::thread);
        state.libraryStore = std::make_shared<TemplateLibraryStore>(path, TemplateLibraryFileAccess::live());
    }
    // Until every job asked for has answered on the main thread.
    void settle() {
        while (controller->hasLibraryJobs()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    void createFolder(const QString& name) {
        state.setNewFolderName(name);
        controller->createFolder();
    }
    QString onDisk() const {
        TemplateLibraryStore reader(path, TemplateLibraryFileAccess::live());
        return shape(reader.load().value());
    }
};

}  // namespace

// The program's own jobs: the file is written on a thread of the queue while the window keeps
// painting, the answer comes back on the main thread, and a window gone before its answer still
// has its file written.
TEST(LibrarySaveThreads, TheFileIsWrittenOffTheMainThreadAndAnsweredOnIt) {
    OnItsThread w;
    w.controller->loadLibrary();
    w.settle();
    ASSERT_EQ(shape(w.state.folders()), QStringLiteral("내 템플릿[]"));

    QThread* savedOn = nullptr;
    ScriptedFileSystemCalls calls;
    calls.before(ScriptedFileSystemCalls::Call::makeTemporary, 1, [&] { savedOn = QThread::currentThread(); });
    w.createFolder(QStringLiteral("가"));
    EXPECT_EQ(shape(w.state.folders()), QStringLiteral("내 템플릿[] 가[]"));
    w.settle();
    EXPECT_EQ(w.status.status(), created(QStringLiteral("가")));
    EXPECT_NE(savedOn, nullptr);
    EXPECT_NE(savedOn, QThread::currentThread());
    EXPECT_EQ(w.onDisk(), QStringLiteral("내 템플릿[] 가[]"));

    // Gone before its save was answered: the file is still written, the answer dropped.
    w.createFolder(QStringLiteral("나"));
    w.controller.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.status.status(), created(QStringLiteral("가")));
    EXPECT_EQ(w.onDisk(), QStringLiteral("내 템플릿[] 가[] 나[]"));
}

// The real controller on its thread: an edit made while the save before it is written (slowed
// at its flush), then the window closed before either answered. Closing waits for both, and the
// next start reads both.
TEST(LibrarySaveThreads, AnEditMadeDuringASaveIsWrittenBeforeTheWindowCloses) {
    OnItsThread w;
    {
        TemplateLibraryStore writer(w.path, TemplateLibraryFileAccess::live());
        ASSERT_TRUE(writer.load());
        ASSERT_TRUE(writer.save(twoFolders()));
    }
    w.controller->loadLibrary();
    w.settle();

    QSemaphore flushing, mayFlush;
    ScriptedFileSystemCalls calls;
    calls.before(ScriptedFileSystemCalls::Call::sync, 1, [&] {
        flushing.release();
        mayFlush.acquire();
    });
    w.createFolder(QStringLiteral("R2"));
    flushing.acquire();  // R2's save is on its way to the disk
    w.createFolder(QStringLiteral("R3"));

    mayFlush.release();
    w.settle();
    EXPECT_TRUE(w.controller->notWrittenLibraryWork().isEmpty());
    w.controller.reset();
    EXPECT_EQ(w.onDisk(), QStringLiteral("주일[인사,광고,축도] 수요[인사] R2[] R3[]"));
}

namespace {

// Closing over a disk that holds each save at its replacement until the test lets it go, the
// library's jobs on their own thread as in the program; an answer reaches the window only when
// the test runs the main thread's events.
struct StuckDisk : ControllerScene {
    QSemaphore replacing, mayReplace;
    int closed = 0;
    std::unique_ptr<TemplateLibraryClosing> closing;
    DiagnosticsLogCapture log;

    StuckDisk() {
        loadLibrary();
        controller->setJobMode(SerialJobQueue::Mode::thread);
        fs.beforeReplacing = [this] {
            replacing.release();
            mayReplace.acquire();
        };
        closing = std::make_unique<TemplateLibraryClosing>(*controller, status, t.queue(), [this] {
            ++closed;
            EXPECT_TRUE(closing->mayClose());
        });
    }
    ~StuckDisk() {
        maySync.release(100);
        mayReplace.release(100);
        controller->jobs().waitUntilIdle(60'000);
    }
    // A template of 주일 copied: each such edit names the folder alone, ‘주일’ 폴더.
    void editSunday() {
        const TemplateFolder sunday = state.folders().first();
        controller->duplicateTemplate(sunday.templates.first(), sunday.id);
    }
    void createFolder(const QString& name) {
        state.setNewFolderName(name);
        controller->createFolder();
    }
    // The save on its way is held at its replacement.
    void stuck() { replacing.acquire(); }
    // From now on a save is held once its library has its name, as at the folder's sync.
    QSemaphore syncing, maySync;
    void holdTheSync() {
        fs.afterReplacing = [this] {
            syncing.release();
            maySync.acquire();
        };
    }
    // The one save held ends on the file's thread, its answer not yet on the main thread.
    void endsElsewhere(bool failing) {
        if (failing) fs.failingWrites = {QStringLiteral("TemplateLibrary")};
        mayReplace.release();
        while (!controller->jobs().isIdle()) QThread::yieldCurrentThread();
    }
    // Every job ends and answers, and what the window posts runs.
    void answer() {
        while (controller->hasLibraryJobs()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        t.queue().runPending();
    }
    void passLimit() { t.queue().advance(TemplateLibraryClosing::kLimitSeconds + 0.1); }
    // A folder made, its save held at its replacement, a close, and the limit passed: the status
    // names it as what one more close drops.
    void closePastTheLimit(const QString& name) {
        createFolder(name);
        stuck();
        EXPECT_FALSE(closing->mayClose());
        passLimit();
        EXPECT_EQ(status.status(), toldUnfinished(folder(name)));
    }
    QString toldUnfinished(const QString& what) const {
        return TemplateLibraryClosing::kUnfinishedPrefix + what + TemplateLibraryClosing::kCloseAgainSuffix;
    }
    QString toldUnsaved(const QString& what) const {
        return TemplateLibraryClosing::kUnsavedPrefix + what + TemplateLibraryClosing::kCloseAgainSuffix;
    }
    QString toldUnconfirmed(const QString& what) const {
        return TemplateLibraryClosing::kUnconfirmedPrefix + what + TemplateLibraryClosing::kCloseWithoutWaitingSuffix;
    }
    QString waitingFor(const QString& what) const {
        return TemplateLibraryClosing::kWaitingPrefix + what + TemplateLibraryClosing::kWaitingSuffix;
    }
    // A folder made whose save puts it in the file and is then held at the folder's sync.
    void createdAndHeldAtTheSync(const QString& name) {
        holdTheSync();
        createFolder(name);
        stuck();
        mayReplace.release();
        syncing.acquire();
    }
};

const QString kSunday = QStringLiteral("‘주일’ 폴더");

}  // namespace

// A close goes at once only when every change it would drop was named on screen after it was
// made, as it stands: an edit made after the limit's line (joining a save that was named, or in a
// save of its own behind the stuck one) keeps the window and is named; a failed save whose answer
// is still on its way is waited for, then named as failed; a save that ends after the limit's line
// lets the close the person asked for go, and one that fails there says so before a close goes.
TEST(ClosingOverAStuckDisk, NoCloseDropsAChangeItDidNotName) {
    struct Case {
        const char* label;
        std::function<void(StuckDisk&)> run;
    };
    const Case cases[] = {
        {"a second edit of the named folder, in a save of its own behind the stuck one",
         [](StuckDisk& d) {
             d.editSunday();
             d.stuck();
             EXPECT_FALSE(d.closing->mayClose());
             d.passLimit();
             EXPECT_EQ(d.status.status(), d.toldUnfinished(kSunday));
             d.editSunday();  // the first save has taken its library: this one waits behind it
             EXPECT_EQ(d.controller->jobs().unfinished().size(), 2);
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.closed, 0);
             EXPECT_EQ(d.status.status(), d.toldUnfinished(kSunday));
             // Named now, after it was made: the next close gives both up.
             EXPECT_TRUE(d.closing->mayClose());
             EXPECT_EQ(d.controller->writes()->owed().size(), 2);
         }},
        {"a second edit of the named folder joining a save that has not started",
         [](StuckDisk& d) {
             d.createFolder(QStringLiteral("가"));
             d.stuck();
             d.editSunday();  // waits behind 가's save, not started
             EXPECT_FALSE(d.closing->mayClose());
             d.passLimit();
             EXPECT_EQ(d.status.status(), d.toldUnfinished(folder(QStringLiteral("가")) + ", " + kSunday));
             d.editSunday();  // joins the save of the first, under the same name
             EXPECT_EQ(d.controller->jobs().unfinished().size(), 2);
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.closed, 0);
             // The disk comes back: the close the person asked for goes once all is written.
             d.mayReplace.release(2);
             d.answer();
             EXPECT_EQ(d.closed, 1);
             EXPECT_EQ(d.fileFolders().first().templates.size(), 5);
         }},
        {"a failed save whose answer is on its way",
         [](StuckDisk& d) {
             d.createFolder(QStringLiteral("가"));
             d.stuck();
             d.endsElsewhere(true);
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.closed, 0);
             d.answer();
             EXPECT_EQ(d.status.status(), d.toldUnsaved(folder(QStringLiteral("가"))));
             EXPECT_EQ(d.closed, 0);
             EXPECT_TRUE(d.closing->mayClose());
         }},
        {"a save that ends after the limit's line",
         [](StuckDisk& d) {
             d.closePastTheLimit(QStringLiteral("L1"));
             d.mayReplace.release();
             d.answer();
             EXPECT_EQ(d.closed, 1);
             EXPECT_EQ(shape(d.fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] L1[]"));
         }},
        {"a save in place whose last step is held past the limit's line",
         [](StuckDisk& d) {
             d.closePastTheLimit(QStringLiteral("L1"));
             d.holdTheSync();
             d.mayReplace.release();
             d.syncing.acquire();  // the file holds L1; its folder is still being synced
             QCoreApplication::processEvents();
             // Nothing is left that a close would drop: the line says what is left, and the next
             // close goes without waiting for the disk.
             EXPECT_EQ(d.status.status(), d.toldUnconfirmed(folder(QStringLiteral("L1"))));
             EXPECT_TRUE(d.closing->mayClose());
             EXPECT_TRUE(d.controller->writes()->owed().isEmpty());
         }},
        {"a save in place while a close called off after the limit's line is on screen",
         [](StuckDisk& d) {
             d.closePastTheLimit(QStringLiteral("가"));
             d.closing->callOff();
             d.holdTheSync();
             d.mayReplace.release();
             d.syncing.acquire();
             QCoreApplication::processEvents();
             EXPECT_EQ(d.status.status(), d.toldUnconfirmed(folder(QStringLiteral("가"))));
             d.maySync.release();
             d.answer();
             EXPECT_EQ(d.closed, 0);
             EXPECT_EQ(d.status.status(), created(QStringLiteral("가")));
         }},
        {"a person's close while the folder's sync after the rename is held: it waits up to the limit, then "
         "names the change as in the file and not yet confirmed, and the next close goes",
         [](StuckDisk& d) {
             d.createdAndHeldAtTheSync(QStringLiteral("L1"));
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.status.status(), d.waitingFor(folder(QStringLiteral("L1"))));
             d.t.queue().advance(TemplateLibraryClosing::kLimitSeconds - 0.1);
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.status.status(), d.waitingFor(folder(QStringLiteral("L1"))));
             d.t.queue().advance(0.2);
             EXPECT_EQ(d.status.status(), d.toldUnconfirmed(folder(QStringLiteral("L1"))));
             EXPECT_TRUE(d.log.text().contains(
                 QStringLiteral("in the file, but the folder's sync after it had not ended after 15 s: ‘L1’ 폴더")))
                 << d.log.text().toStdString();
             EXPECT_FALSE(d.log.text().contains(QStringLiteral("still not written"))) << d.log.text().toStdString();
             EXPECT_EQ(d.closed, 0);
             EXPECT_TRUE(d.closing->mayClose());
             EXPECT_EQ(shape(d.fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] L1[]"));
         }},
        {"a signal's end while the folder's sync after the rename is held: it goes at the limit",
         [](StuckDisk& d) {
             d.createdAndHeldAtTheSync(QStringLiteral("L1"));
             d.closing->endProgram();
             EXPECT_FALSE(d.closing->mayClose());
             d.t.queue().advance(TemplateLibraryClosing::kLimitSeconds - 0.1);
             EXPECT_EQ(d.closed, 0);
             d.t.queue().advance(0.2);
             d.t.queue().runPending();
             EXPECT_EQ(d.closed, 1);
             EXPECT_TRUE(d.log.text().contains(QStringLiteral("folder's sync after it had not ended after 15 s: ‘L1’ 폴더")))
                 << d.log.text().toStdString();
             d.controller->writes()->logOwedAtEnd();
             EXPECT_FALSE(d.log.text().contains(QStringLiteral("ended before"))) << d.log.text().toStdString();
         }},
        {"a signal's end while an edit behind a save in place is still being written: it goes at the limit, "
         "the log naming the edit as not written",
         [](StuckDisk& d) {
             d.createdAndHeldAtTheSync(QStringLiteral("L1"));
             d.createFolder(QStringLiteral("L2"));
             d.closing->endProgram();
             EXPECT_FALSE(d.closing->mayClose());
             d.passLimit();
             d.t.queue().runPending();
             EXPECT_EQ(d.closed, 1);
             EXPECT_TRUE(d.log.text().contains(QStringLiteral("still not written after 15 s: ‘L2’ 폴더")))
                 << d.log.text().toStdString();
             d.controller->writes()->logOwedAtEnd();
             EXPECT_TRUE(d.log.text().contains(QStringLiteral("the program ended before these were written: ‘L2’ 폴더")))
                 << d.log.text().toStdString();
         }},
        {"a person's close past the limit with one save in place and an edit behind it: the line names both "
         "for what each is",
         [](StuckDisk& d) {
             d.createdAndHeldAtTheSync(QStringLiteral("L1"));
             d.createFolder(QStringLiteral("L2"));
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.status.status(), d.waitingFor(folder(QStringLiteral("L1")) + ", " + folder(QStringLiteral("L2"))));
             d.passLimit();
             EXPECT_EQ(d.status.status(), TemplateLibraryClosing::kUnfinishedPrefix + folder(QStringLiteral("L2")) +
                                              TemplateLibraryClosing::kUnconfirmedBeside + folder(QStringLiteral("L1")) +
                                              TemplateLibraryClosing::kCloseAgainSuffix);
             EXPECT_TRUE(d.closing->mayClose());
         }},
        {"a save that failed with two edits in it, then an edit: the wait names only the edit being written",
         [](StuckDisk& d) {
             d.createFolder(QStringLiteral("가"));
             d.stuck();
             d.createFolder(QStringLiteral("나"));
             d.createFolder(QStringLiteral("다"));  // joins 나's save, which has not started
             d.mayReplace.release();                 // 가 is written
             d.stuck();                              // 나 and 다's save, held at its replacement
             d.endsElsewhere(true);
             d.answer();
             d.fs.failingWrites.clear();
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.status.status(), d.toldUnsaved(folder(QStringLiteral("나")) + ", " + folder(QStringLiteral("다"))));
             d.createFolder(QStringLiteral("라"));
             d.stuck();
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.status.status(), d.waitingFor(folder(QStringLiteral("라"))));
             d.mayReplace.release();
             d.answer();
             EXPECT_EQ(d.closed, 1);
             EXPECT_EQ(shape(d.fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[] 다[] 라[]"));
         }},
        {"a save that fails after the limit's line",
         [](StuckDisk& d) {
             d.closePastTheLimit(QStringLiteral("L1"));
             d.endsElsewhere(true);
             // Named as being written, it has failed since: this close does not drop it unsaid.
             EXPECT_FALSE(d.closing->mayClose());
             d.answer();
             EXPECT_EQ(d.closed, 0);
             EXPECT_EQ(d.status.status(), d.toldUnsaved(folder(QStringLiteral("L1"))));
             EXPECT_TRUE(d.closing->mayClose());
         }},
        {"a close called off after the limit's line, then an edit",
         [](StuckDisk& d) {
             d.closePastTheLimit(QStringLiteral("가"));
             d.closing->callOff();
             EXPECT_EQ(d.status.status(), d.toldUnfinished(folder(QStringLiteral("가"))));  // still true
             d.editSunday();
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_EQ(d.status.status(), TemplateLibraryClosing::kWaitingPrefix + folder(QStringLiteral("가")) +
                                              ", " + kSunday + TemplateLibraryClosing::kWaitingSuffix);
         }},
        {"a close called off while the save is still being written",
         [](StuckDisk& d) {
             d.status.setStatus(QStringLiteral("앞의 줄"));
             d.createFolder(QStringLiteral("가"));
             d.stuck();
             EXPECT_FALSE(d.closing->mayClose());
             EXPECT_TRUE(d.closing->staysForStart());
             d.closing->callOff();
             EXPECT_EQ(d.status.status(), TemplateLibraryClosing::kStillWritingPrefix + folder(QStringLiteral("가")) +
                                              TemplateLibraryClosing::kStillWritingSuffix);
             d.mayReplace.release();
             d.answer();
             EXPECT_EQ(d.closed, 0);
             EXPECT_EQ(d.status.status(), created(QStringLiteral("가")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StuckDisk d;
        c.run(d);
    }
}

// A restore is settled as a save is, the moment the library file holds the backup's bytes: with
// the folder's sync after it held, nothing is owed, the log never names it as not written, and a
// close past the limit hears that it is in the file, not yet confirmed on the disk.
TEST(ClosingOverAStuckDisk, ARestoreIsSettledAtItsRename) {
    StuckDisk d;
    const QList<TemplateFolder> backup = {makeFolder(70, QStringLiteral("백업"))};
    d.fs.files.insert(QStringLiteral("/support/TemplateLibrary.backup.json"),
                      TemplateLibraryCodec::encode(backup, fixedDate()).value());
    d.fs.afterWriting = [&d](const QString& path) {
        if (path != kLibraryPath) return;
        d.syncing.release();
        d.maySync.acquire();
    };
    d.t.alerts().answerNext(AlertButton::Role::defaultAction);
    d.controller->restoreLibraryFromBackup();
    d.t.queue().runUntilIdle();
    d.syncing.acquire();  // the library file holds the backup; its folder is still being synced
    EXPECT_EQ(d.fileFolders(), backup);
    EXPECT_TRUE(d.controller->writes()->owed().isEmpty());
    EXPECT_FALSE(d.closing->mayClose());
    EXPECT_EQ(d.status.status(), d.waitingFor(Controller::kRestoreJob));
    d.passLimit();
    EXPECT_EQ(d.status.status(), d.toldUnconfirmed(Controller::kRestoreJob));
    EXPECT_FALSE(d.log.text().contains(QStringLiteral("still not written"))) << d.log.text().toStdString();
    d.controller->writes()->logOwedAtEnd();
    EXPECT_FALSE(d.log.text().contains(QStringLiteral("ended before"))) << d.log.text().toStdString();
    // The sync ends: the window takes the backup, and the close the person asked for goes.
    d.maySync.release();
    d.answer();
    EXPECT_EQ(d.state.folders(), backup);
    EXPECT_EQ(d.closed, 1);
}

// What the log says was lost is what the file lacks when the program ends: a save held past the
// limit and a close that gave it up is named only if it is still not in place then, and a save
// whose file took its name is not, though the folder's sync may still hold it.
TEST(ClosingOverAStuckDisk, TheLogNamesAsLostOnlyWhatTheFileLacksAtTheEnd) {
    for (const bool endsFirst : {false, true}) {
        SCOPED_TRACE(endsFirst ? "the save ends before the program does" : "the program ends first");
        StuckDisk d;
        d.createFolder(QStringLiteral("S1"));
        d.stuck();
        d.createFolder(QStringLiteral("S2"));
        EXPECT_FALSE(d.closing->mayClose());
        d.passLimit();
        EXPECT_TRUE(d.closing->mayClose());  // told: the person gave them up
        d.controller->abandonLibraryWork();
        EXPECT_FALSE(d.log.text().contains(QStringLiteral("ended before"))) << d.log.text().toStdString();
        if (endsFirst) {
            d.mayReplace.release(2);
            d.controller->jobs().waitUntilIdle(60'000);
        }
        d.controller->writes()->logOwedAtEnd();
        EXPECT_EQ(d.log.text().contains(QStringLiteral("the program ended before these were written: ‘S1’ 폴더, ‘S2’ 폴더")),
                  !endsFirst)
            << d.log.text().toStdString();
        if (endsFirst) {
            EXPECT_EQ(shape(d.fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] S1[] S2[]"));
        }
    }
}

// A name that begins with U+FEFF, as another program's JSON writer leaves it unescaped, is read
// as the file holds it, by the quick reader and the general one alike: beside the same name
// without it, it is another name, and an edit of another folder writes it back unchanged.
TEST(LibraryNamesAsTheFileHoldsThem, AByteOrderMarkThatBeginsANameIsKept) {
    const QString marked = QStringLiteral("\uFEFF주일");
    const QList<TemplateFolder> folders = {makeFolder(1, marked, {makeTemplate(2, QStringLiteral("\uFEFF인사"))}),
                                           makeFolder(3, QStringLiteral("주일"))};
    QByteArray raw = TemplateLibraryCodec::encode(folders, fixedDate()).value();
    ASSERT_TRUE(raw.contains("\\ufeff"));
    raw.replace("\\ufeff", "\xEF\xBB\xBF");
    for (const auto& [label, read] :
         {std::pair{"the quick reader", TemplateLibraryCodec::decode(raw, fixedDate())},
          std::pair{"the general reader", TemplateLibraryCodec::decodeGenerally(raw, fixedDate())}}) {
        SCOPED_TRACE(label);
        ASSERT_TRUE(read) << read.error().description().toStdString();
        EXPECT_EQ(*read, folders);
    }
    EXPECT_TRUE(TemplateLibraryQuickReader::readFile(raw));

    ControllerScene scene;
    scene.fs.files.insert(kLibraryPath, raw);
    scene.controller->loadLibrary();
    ASSERT_EQ(scene.state.folders(), folders);
    scene.state.setNewFolderName(QStringLiteral("새 폴더"));
    scene.controller->createFolder();
    const QList<TemplateFolder> saved = scene.fileFolders();
    ASSERT_EQ(saved.size(), 3);
    EXPECT_EQ(saved[0], folders[0]);
    EXPECT_EQ(saved[1], folders[1]);
}
