#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <unistd.h>
#include <vector>

#include "Vellumark/app/SingleInstanceStart.h"
#include "platform/core/MainQueue.h"
#include "platform/desktop/ModalAlerts.h"
#include "tests/support/LocalHttpServer.h"

namespace vm {
namespace {

// Starts of the program in one process: each start decides over the same per-user locations,
// with the waits in virtual time and alerts that answer as Return would.
class SingleInstanceStartTest : public ::testing::Test {
protected:
    // No runtime folder: a start that makes anything makes it in the config folder, and looks for
    // the short folders of killed copies in the test's own folder.
    SingleInstance::Locations locations() const {
        auto at = SingleInstance::Locations::forUser({}, dir.filePath(QStringLiteral("config")), ::getuid());
        at.shortFolderParent = dir.path();
        return at;
    }
    QStringList files() const {
        QStringList found;
        for (const QFileInfo& entry : QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            found << entry.fileName();
        for (const QFileInfo& entry : QDir(dir.filePath(QStringLiteral("config/Vellumark")))
                                          .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            found << entry.fileName();
        return found;
    }

    // A start that has begun deciding; the decision is there once it is made.
    std::shared_ptr<std::optional<SingleInstanceStart::Decision>> begin(bool isTesting) {
        auto decision = std::make_shared<std::optional<SingleInstanceStart::Decision>>();
        SingleInstanceStart::decide({isTesting, locations(), {&queue, peerUserOf}, &queue, &alerts,
                                     [this](const QString& line) { errors << line; }},
                                    [decision](SingleInstanceStart::Decision d) { *decision = std::move(d); });
        EXPECT_FALSE(decision->has_value()) << "decided before the call returned";
        return decision;
    }
    SingleInstanceStart::Decision start(bool isTesting) {
        const auto decision = begin(isTesting);
        EXPECT_TRUE(test::pumpAdvancing(queue, [&] { return decision->has_value(); }, 40));
        return *decision ? std::move(**decision) : SingleInstanceStart::Decision{};
    }

    QTemporaryDir dir;
    ManualMainQueue queue;
    ScriptedModalAlerts alerts{queue};
    QStringList errors;
};

TEST_F(SingleInstanceStartTest, TestModeTouchesNothingAndRunsBesideARunningCopy) {
    const auto alone = start(true);
    EXPECT_EQ(alone.instance, nullptr);
    EXPECT_FALSE(alone.exitCode.has_value());
    EXPECT_EQ(files(), QStringList{});

    const auto running = start(false);
    ASSERT_NE(running.instance, nullptr);
    const QStringList held = files();
    const auto beside = start(true);
    EXPECT_EQ(beside.instance, nullptr);
    EXPECT_FALSE(beside.exitCode.has_value());
    EXPECT_EQ(files(), held);
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_EQ(errors, QStringList{});
}

// The person starts Vellumark again while its window sits minimised behind another: that
// window comes forward and the second start ends with success.
TEST_F(SingleInstanceStartTest, ASecondStartBringsTheRunningWindowForwardAndEnds) {
    const auto running = start(false);
    ASSERT_NE(running.instance, nullptr);
    EXPECT_FALSE(running.exitCode.has_value());
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vellumark"));
    running.bringForwardOnRequest(window, queue);
    window.showMinimized();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    const QStringList held = files();

    const auto second = start(false);
    EXPECT_EQ(second.exitCode, std::optional(0));
    EXPECT_LT(queue.now(), 1.0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(files(), held);
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_EQ(errors, QStringList{});
}

// With a sheet open over the window, the sheet comes forward with it and takes the keyboard:
// the window behind it takes no keys, so Return would do nothing there.
TEST_F(SingleInstanceStartTest, ASecondStartBringsTheOpenSheetForwardToo) {
    const auto running = start(false);
    QWidget window;
    running.bringForwardOnRequest(window, queue);
    window.show();
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.open();
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    EXPECT_EQ(start(false).exitCode, std::optional(0));
    EXPECT_TRUE(test::pumpUntil(queue, [&] { return QGuiApplication::focusWindow() == sheet.windowHandle(); }));
    EXPECT_TRUE(sheet.isVisible());
}

// A running copy that does not answer (hung, or not listening): after the wait the second start
// says so in Korean, on standard error and in an alert, and ends without writing.
TEST_F(SingleInstanceStartTest, ARunningCopyThatDoesNotAnswerIsReportedInKorean) {
    QDir().mkpath(QFileInfo(locations().lockFile).path());
    QLockFile lock(locations().lockFile);
    ASSERT_TRUE(lock.tryLock(0));
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(locations().serverName));
    QFile address(locations().addressFile);
    ASSERT_TRUE(address.open(QIODevice::WriteOnly));
    address.write(QFile::encodeName(locations().serverName) + '\n');
    address.close();
    const QStringList held = files();

    const auto second = start(false);
    EXPECT_EQ(second.exitCode, std::optional(1));
    EXPECT_NEAR(queue.now(), SingleInstanceStart::kAnswerWaitSeconds, 0.05);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Vellumark: Vellumark가 이미 실행 중입니다. 실행 중인 Vellumark가 "
                                                 "응답하지 않습니다. 그 창을 닫은 뒤 다시 시작해 주세요.")});
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].message, QStringLiteral("Vellumark가 이미 실행 중입니다."));
    EXPECT_EQ(alerts.shown[0].buttons,
              (QList<AlertButton>{{QStringLiteral("확인"), AlertButton::Role::defaultAction}}));
    EXPECT_EQ(files(), held);
}

// A copy that was stopped (SIGSTOP) does not answer, and the start says so; when the copy is
// continued and answers after all, or ends, the alert's advice is wrong: the alert goes, and the
// start ends as one that found the copy running, or runs in place of the copy that ended.
TEST_F(SingleInstanceStartTest, TheAlertGoesWhenTheStoppedCopyAnswersAfterAll) {
    for (const bool continued : {true, false}) {
        SCOPED_TRACE(continued ? "the copy is continued" : "the copy ends");
        errors.clear();
        alerts.shown.clear();
        alerts.withdrawn = 0;
        QDir().mkpath(QFileInfo(locations().lockFile).path());
        QLockFile lock(locations().lockFile);
        ASSERT_TRUE(lock.tryLock(0));
        auto stopped = std::make_unique<QLocalServer>();
        ASSERT_TRUE(stopped->listen(locations().serverName));
        QFile address(locations().addressFile);
        ASSERT_TRUE(address.open(QIODevice::WriteOnly));
        address.write(QFile::encodeName(locations().serverName) + '\n');
        address.close();

        alerts.holdNext();
        const auto second = begin(false);
        const auto decided = [&second] { return second->has_value(); };
        EXPECT_FALSE(test::pumpAdvancing(queue, decided, SingleInstanceStart::kAnswerWaitSeconds + 20));
        EXPECT_EQ(alerts.shown.size(), 1);
        EXPECT_TRUE(alerts.hasOpenAlert());
        EXPECT_EQ(errors.size(), 1);

        if (continued) {
            // Its server takes the requests that waited, and those that come, and answers them.
            const auto answer = [&stopped] {
                while (QLocalSocket* socket = stopped->nextPendingConnection()) {
                    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                        if (socket->readAll().contains(SingleInstance::kRaiseRequest))
                            socket->write(SingleInstance::kRaiseAnswer);
                    });
                    if (socket->bytesAvailable() > 0) emit socket->readyRead();
                }
            };
            QObject::connect(stopped.get(), &QLocalServer::newConnection, answer);
            answer();
        } else {
            stopped.reset();
            lock.unlock();
        }
        EXPECT_TRUE(test::pumpAdvancing(queue, decided, 1));
        EXPECT_FALSE(alerts.hasOpenAlert());
        EXPECT_EQ(alerts.withdrawn, 1);
        EXPECT_EQ(alerts.shown.size(), 1);
        ASSERT_TRUE(*second);
        if (continued) {
            EXPECT_EQ((*second)->exitCode, std::optional(0));
        } else {
            EXPECT_FALSE((*second)->exitCode.has_value());
            ASSERT_NE((*second)->instance, nullptr);
            EXPECT_TRUE((*second)->instance->isListening());
        }
        EXPECT_EQ(errors.size(), 1);
    }
}

// Starts while the first is still starting (its window not there yet, which takes long on
// fresh folders), a crowd of them as when the launcher is clicked again and again: each is told
// the window is coming and waits for it past the usual 5 seconds; only a window that never comes,
// within 30 seconds, is reported.
TEST_F(SingleInstanceStartTest, StartsDuringTheFirstOnesStartUpWaitForItsWindow) {
    constexpr int kStarts = 20;
    // Virtual time moves in steps of half the starts' pause between two asks.
    constexpr double kStep = 0.05;
    for (const bool windowComes : {true, false}) {
        SCOPED_TRACE(windowComes ? "window comes at 12 s" : "window never comes");
        errors.clear();
        alerts.shown.clear();
        const double started = queue.now();
        const auto running = start(false);
        ASSERT_NE(running.instance, nullptr);
        std::vector<std::shared_ptr<std::optional<SingleInstanceStart::Decision>>> later;
        for (int i = 0; i < kStarts; ++i) later.push_back(begin(false));
        const auto allDecided = [&later] {
            return std::ranges::all_of(later, [](const auto& decision) { return decision->has_value(); });
        };
        EXPECT_FALSE(test::pumpAdvancing(queue, allDecided, 12, kStep));
        EXPECT_TRUE(std::ranges::none_of(later, [](const auto& decision) { return decision->has_value(); }));
        EXPECT_TRUE(alerts.shown.isEmpty());

        QWidget window;
        if (windowComes) {
            window.show();
            running.bringForwardOnRequest(window, queue);
        }
        EXPECT_TRUE(test::pumpAdvancing(queue, allDecided, 30, kStep));
        for (const auto& decision : later) {
            ASSERT_TRUE(decision->has_value());
            EXPECT_EQ((*decision)->exitCode, std::optional(windowComes ? 0 : 1));
        }
        const double waited = queue.now() - started;
        EXPECT_GE(waited, windowComes ? 12.0 : SingleInstanceStart::kWindowWaitSeconds);
        // The window's answer comes once the events waiting with the request have been handled:
        // within a second of the window, for starts that asked while an answer was on its way too.
        EXPECT_LE(waited, windowComes ? 13.0 : SingleInstanceStart::kWindowWaitSeconds + 0.3);
        EXPECT_EQ(alerts.shown.size(), windowComes ? 0 : kStarts);
        EXPECT_EQ(errors.size(), windowComes ? 0 : kStarts);
    }
}

// The person closes Vellumark and starts it again at once, while the closing copy still finishes
// its work: the closed window never comes back, and the start waits for that copy to end and runs
// as the one copy. A copy that takes long to end (its saves held by a slow disk) is waited for as
// long as it says it is ending: after a moment the start says in Korean why nothing shows yet,
// and the person may give the start up; when the copy ends, that line goes and the start runs.
TEST_F(SingleInstanceStartTest, AStartWhileTheRunningCopyIsEndingRunsOnceItHasEnded) {
    enum class Ends { soon, late, never };
    for (const Ends ends : {Ends::soon, Ends::late, Ends::never}) {
        SCOPED_TRACE(static_cast<int>(ends));
        errors.clear();
        alerts.shown.clear();
        alerts.withdrawn = 0;
        auto closing = start(false);
        ASSERT_NE(closing.instance, nullptr);
        QWidget window;
        window.show();
        closing.bringForwardOnRequest(window, queue);
        window.close();
        closing.markEnding();

        const double asked = queue.now();
        // The person leaves the line open while the copy ends late, and gives the start up when
        // it never does.
        if (ends == Ends::late) alerts.holdNext();
        const auto second = begin(false);
        const auto decided = [&second] { return second->has_value(); };
        if (ends == Ends::never) {
            EXPECT_TRUE(test::pumpAdvancing(queue, decided, 100));
            EXPECT_NEAR(queue.now() - asked, SingleInstanceStart::kEndingNoticeSeconds, 0.2);
            EXPECT_EQ((*second)->exitCode, std::optional(1));
        } else {
            EXPECT_FALSE(test::pumpAdvancing(queue, decided, ends == Ends::soon ? 1 : 100));
        }
        EXPECT_FALSE(window.isVisible());
        if (ends == Ends::soon) {
            EXPECT_TRUE(alerts.shown.isEmpty());
        } else {
            // Said once, a moment into the wait, and never that the copy does not answer.
            ASSERT_EQ(alerts.shown.size(), 1);
            EXPECT_EQ(alerts.shown[0].message, SingleInstanceStart::kStillEndingMessage);
            EXPECT_EQ(alerts.shown[0].detail, SingleInstanceStart::kStillEndingDetail);
            EXPECT_EQ(errors, QStringList{QStringLiteral("Vellumark: ") + SingleInstanceStart::kStillEndingMessage});
        }
        if (ends == Ends::never) continue;
        const double endsAt = ends == Ends::soon ? 1 : 100;

        // Its last work done, the closing copy lets go of the lock as the process ends.
        closing = {};
        EXPECT_TRUE(test::pumpAdvancing(queue, decided, 1));
        EXPECT_LE(queue.now() - asked, endsAt + 0.2);
        SingleInstanceStart::Decision& runs = **second;
        EXPECT_FALSE(runs.exitCode.has_value());
        ASSERT_NE(runs.instance, nullptr);
        EXPECT_TRUE(runs.instance->isListening());
        EXPECT_EQ(alerts.withdrawn, ends == Ends::late ? 1 : 0);

        // It is the one copy now: a further start brings its window forward.
        QWidget newWindow;
        newWindow.show();
        runs.bringForwardOnRequest(newWindow, queue);
        EXPECT_EQ(start(false).exitCode, std::optional(0));
        EXPECT_FALSE(window.isVisible());
    }
}

// A start whose request reaches the window while a close of that window waits among the window
// system's events (a click on its close box while the program was busy): the close goes first,
// and the start, never told the window came, waits for the copy to end and runs in its place.
// A close that waits for the library's saves is called off instead, and the window stays.
TEST_F(SingleInstanceStartTest, AStartRightAfterACloseAlwaysGetsAWindow) {
    enum class Close { none, goes, waitsForSaves };
    for (const Close close : {Close::none, Close::goes, Close::waitsForSaves}) {
        SCOPED_TRACE(static_cast<int>(close));
        auto running = start(false);
        ASSERT_NE(running.instance, nullptr);
        QWidget window;
        window.show();
        bool gone = false;
        bool closeWaits = false;
        int asked = 0;
        running.bringForwardOnRequest(window, queue, [&] {
            if (gone) return false;
            // A close that waits is called off.
            closeWaits = false;
            // The close that was waiting behind the request, handled in the same turn.
            if (++asked == 1 && close != Close::none)
                queue.post([&] {
                    if (close == Close::waitsForSaves) return void(closeWaits = true);
                    window.close();
                    gone = true;
                    running.markEnding();
                });
            return true;
        });

        const auto second = begin(false);
        const auto decided = [&second] { return second->has_value(); };
        if (close != Close::goes) {
            EXPECT_TRUE(test::pumpAdvancing(queue, decided, 1));
            EXPECT_EQ((*second)->exitCode, std::optional(0));
            EXPECT_TRUE(window.isVisible());
            EXPECT_FALSE(closeWaits);
            continue;
        }
        EXPECT_FALSE(test::pumpAdvancing(queue, decided, 2));
        EXPECT_FALSE(window.isVisible());
        running = {};  // the copy ends
        EXPECT_TRUE(test::pumpAdvancing(queue, decided, 1));
        EXPECT_FALSE((*second)->exitCode.has_value());
        EXPECT_NE((*second)->instance, nullptr);
    }
}

// Where no lock can be made the person still gets the program, and hears why it is unguarded.
TEST_F(SingleInstanceStartTest, WithoutALockTheProgramStillStarts) {
    QFile blocker(dir.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto decision = start(false);
    EXPECT_EQ(decision.instance, nullptr);
    EXPECT_FALSE(decision.exitCode.has_value());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Vellumark: 실행 잠금을 만들 수 없어"))) << errors[0].toStdString();
}

}  // namespace
}  // namespace vm
