// The library's saves off the main thread: an edit reaches the window at once and the status
// once its file is written, one save at a time; loads wait for the save on its way, and a save
// that finds another writer takes the waiting one with it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTemporaryDir>

#include "tests/Vellumark/templates/TemplateControllerScene.h"

using namespace vm;
using namespace vm::test;

namespace {

using Controller = TemplateLibraryController;

// Background work that waits until the test lets it run, in the order it was handed over.
struct HeldWork {
    QList<std::pair<std::function<void()>, std::function<void()>>> jobs;
    Controller::Background background() {
        return [this](std::function<void()> work, std::function<void()> done) {
            jobs.append({std::move(work), std::move(done)});
        };
    }
    void runNext() {
        ASSERT_FALSE(jobs.isEmpty());
        auto [work, done] = jobs.takeFirst();
        work();
        done();
    }
    void runAll() {
        while (!jobs.isEmpty()) runNext();
    }
};

QString created(const QString& name) {
    return QStringLiteral("📁 ") + name + QStringLiteral(" 폴더를 만들었습니다.");
}

class LibrarySaveTest : public ::testing::Test, protected ControllerScene {
protected:
    HeldWork held;

    void SetUp() override {
        controller->setBackground(held.background());
        loadLibrary();
        held.runAll();  // the folder texts written ahead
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
    EXPECT_TRUE(controller->isSavingLibrary());
    EXPECT_EQ(status.status(), StatusLine::kInitial);
    EXPECT_EQ(fs.files.value(kLibraryPath), loaded);

    // A second edit while the first is written waits, then saves the window's folders.
    createFolder(QStringLiteral("나"));
    EXPECT_EQ(held.jobs.size(), 1);
    held.runNext();
    EXPECT_EQ(status.status(), created(QStringLiteral("가")));
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[]"));
    EXPECT_TRUE(controller->isSavingLibrary());

    held.runNext();
    EXPECT_EQ(status.status(), created(QStringLiteral("나")));
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[]"));
    EXPECT_EQ(shape(TemplateLibraryCodec::decode(fs.files.value(QStringLiteral("/support/TemplateLibrary.backup.json")))
                        .value()),
              QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[]"));
    EXPECT_FALSE(controller->isSavingLibrary());
    EXPECT_FALSE(state.libraryHasUnsavedChanges());
    EXPECT_EQ(storageCodes(), (QList<DiagnosticsStore::Code>{DiagnosticsStore::Code::success,
                                                              DiagnosticsStore::Code::success,
                                                              DiagnosticsStore::Code::success}));
}

TEST_F(LibrarySaveTest, ASaveThatFindsAnotherWriterTakesTheWaitingSaveWithIt) {
    createFolder(QStringLiteral("가"));
    writeFromElsewhere();
    createFolder(QStringLiteral("나"));
    held.runNext();

    const QString issue = Controller::kSaveIssuePrefix + TemplateLibraryError::changedOnDisk().description();
    EXPECT_TRUE(held.jobs.isEmpty());
    EXPECT_EQ(status.status(), QStringLiteral("❌ ") + issue);
    EXPECT_EQ(state.libraryIssue(), issue);
    EXPECT_TRUE(state.libraryHasUnsavedChanges());
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 나[]"));
    EXPECT_EQ(shape(fileFolders()), QStringLiteral("다른 곳[]"));
}

TEST_F(LibrarySaveTest, AReloadAskedForDuringASaveReadsTheFileThatSaveWrote) {
    createFolder(QStringLiteral("가"));
    controller->reloadLibraryFromDisk();
    EXPECT_NE(status.status(), Controller::kReloaded);
    held.runNext();
    EXPECT_EQ(status.status(), Controller::kReloaded);
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[]"));
    EXPECT_TRUE(state.libraryStore->isWritable());
}

TEST_F(LibrarySaveTest, ActionsThatWaitedForASaveRunOneAtATime) {
    createFolder(QStringLiteral("가"));
    ASSERT_TRUE(controller->prepareImported({makeFolder(30, QStringLiteral("가져옴"))}));
    controller->confirmPendingTemplateImport();
    controller->reloadLibraryFromDisk();
    held.runNext();
    // The import went ahead and saves; the reload waits for that save too.
    EXPECT_TRUE(controller->isSavingLibrary());
    EXPECT_NE(status.status(), Controller::kReloaded);
    held.runNext();
    EXPECT_EQ(status.status(), Controller::kReloaded);
    EXPECT_EQ(shape(state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사] 가[] 가져옴[]"));
}

// The program's own background: the file is written on a worker thread, so the window keeps
// painting, and the answer comes back on the main thread, or not at all once the window is gone.
TEST(LibrarySaveThreads, TheFileIsWrittenOffTheMainThreadAndAnsweredOnIt) {
    QTemporaryDir dir;
    TestServices t;
    TemplateLibraryState state;
    StatusLine status;
    auto controller = std::make_unique<Controller>(t.services(), state, status);
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    int running = 0;
    controller->setBackground([&, pool = Controller::threadPool(controller.get())](std::function<void()> work,
                                                                                 std::function<void()> done) {
        ++running;
        pool(
            [&, work = std::move(work)] {
                workThread = QThread::currentThread();
                work();
            },
            [&, done = std::move(done)] {
                doneThread = QThread::currentThread();
                --running;
                done();
            });
    });
    const auto settle = [&] {
        while (running > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    state.libraryStore = std::make_unique<TemplateLibraryStore>(TemplateLibraryStore::libraryPath(dir.path()),
                                                                TemplateLibraryFileAccess::live());
    controller->loadLibrary();
    settle();
    state.setNewFolderName(QStringLiteral("가"));
    controller->createFolder();
    settle();
    EXPECT_EQ(status.status(), created(QStringLiteral("가")));
    EXPECT_NE(workThread, QThread::currentThread());
    EXPECT_EQ(doneThread, QThread::currentThread());
    TemplateLibraryStore reader(state.libraryStore->url(), TemplateLibraryFileAccess::live());
    EXPECT_EQ(shape(reader.load().value()), QStringLiteral("내 템플릿[] 가[]"));

    // Gone before its save was answered: the file is still written, the answer dropped.
    state.setNewFolderName(QStringLiteral("나"));
    controller->createFolder();
    controller.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(status.status(), created(QStringLiteral("가")));
    EXPECT_EQ(shape(reader.load().value()), QStringLiteral("내 템플릿[] 가[] 나[]"));
}
