#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/MainQueue.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/support/LocalHttpServer.h"

namespace vm {
namespace {

constexpr uint kUid = 1000;

class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstance::Locations locations() const { return SingleInstance::Locations::forUser(dir.path(), {}, kUid); }

    // Asks the holder at `locations()` and waits, in virtual time, for the answer.
    std::optional<bool> askToRaise(SingleInstance& requester) {
        std::optional<bool> answered;
        requester.requestRaise(queue, 5, [&answered](bool a) { answered = a; });
        EXPECT_FALSE(answered.has_value()) << "answered before the request returned";
        test::pumpUntil(queue, [&] { return answered.has_value(); });
        return answered;
    }

    QTemporaryDir dir;
    ManualMainQueue queue;
};

TEST_F(SingleInstanceTest, LocationsAreTheUsersOwnInTheRuntimeFolderOrElseTheConfigFolder) {
    const QString config = dir.filePath(QStringLiteral("config"));
    struct Case {
        const char* name;
        QString runtime;
        QString folder;
    };
    const Case cases[] = {
        {"runtime folder", dir.path(), dir.path()},
        {"no runtime folder", QString(), config + QStringLiteral("/Vellumark")},
        {"relative runtime folder", QStringLiteral("run/user"), config + QStringLiteral("/Vellumark")},
        {"missing runtime folder", dir.filePath(QStringLiteral("gone")), config + QStringLiteral("/Vellumark")},
    };
    for (const Case& c : cases) {
        const auto at = SingleInstance::Locations::forUser(c.runtime, config, 1234);
        EXPECT_EQ(at.lockFile, c.folder + QStringLiteral("/Vellumark-1234.lock")) << c.name;
        EXPECT_EQ(at.serverName, c.folder + QStringLiteral("/Vellumark-1234.socket")) << c.name;
    }
    EXPECT_NE(SingleInstance::Locations::forUser(dir.path(), config, 1235).serverName,
              SingleInstance::Locations::forUser(dir.path(), config, 1234).serverName);

    // The config folder is made for the lock, closed to everyone else.
    SingleInstance holder(SingleInstance::Locations::forUser({}, config, kUid));
    EXPECT_EQ(holder.claim(), SingleInstance::Claim::acquired);
    EXPECT_EQ(QFileInfo(config + QStringLiteral("/Vellumark")).permissions() & 0x0077, 0);
    EXPECT_TRUE(holder.isListening()) << holder.errorString().toStdString();
}

TEST_F(SingleInstanceTest, ASecondHolderIsRefusedUntilTheFirstEnds) {
    auto first = std::make_unique<SingleInstance>(locations());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::acquired);
    EXPECT_TRUE(first->isListening()) << first->errorString().toStdString();

    SingleInstance second(locations());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    EXPECT_FALSE(second.isListening());

    // The lock file of a live holder is kept from a later start however old it looks.
    QFile lockFile(locations().lockFile);
    ASSERT_TRUE(lockFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    lockFile.close();
    EXPECT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);

    // The first ends: its lock and socket go, and the next start holds them.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(locations().lockFile));
    EXPECT_FALSE(QFileInfo::exists(locations().serverName));
    EXPECT_EQ(second.claim(), SingleInstance::Claim::acquired);
    EXPECT_TRUE(second.isListening());
}

// A copy that crashed left its lock file and its socket behind.
TEST_F(SingleInstanceTest, TheLockOfAProcessThatEndedIsTakenOver) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    QFile lockFile(locations().lockFile);
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(QByteArray::number(ended) + "\nVellumark\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lockFile.close();
    QFile leftover(locations().serverName);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance holder(locations());
    EXPECT_EQ(holder.claim(), SingleInstance::Claim::acquired);
    EXPECT_TRUE(holder.isListening()) << holder.errorString().toStdString();
    SingleInstance later(locations());
    EXPECT_EQ(later.claim(), SingleInstance::Claim::heldElsewhere);
}

TEST_F(SingleInstanceTest, ARaiseRequestReachesTheHolderAndIsAnswered) {
    SingleInstance holder(locations());
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::acquired);
    int raised = 0;
    QObject::connect(&holder, &SingleInstance::raiseRequested, [&raised] { ++raised; });
    // Only its user can reach the socket.
    struct stat socketStat {};
    ASSERT_EQ(::stat(QFile::encodeName(locations().serverName).constData(), &socketStat), 0);
    EXPECT_TRUE(S_ISSOCK(socketStat.st_mode));
    EXPECT_EQ(socketStat.st_mode & 077, 0u);

    SingleInstance second(locations());
    ASSERT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    EXPECT_EQ(askToRaise(second), std::optional(true));
    EXPECT_EQ(raised, 1);
    EXPECT_LT(queue.now(), 5.0);
    // A third start is answered the same way.
    SingleInstance third(locations());
    EXPECT_EQ(askToRaise(third), std::optional(true));
    EXPECT_EQ(raised, 2);
}

// Whatever else arrives is not a request: the connection ends unanswered and nothing is raised.
TEST_F(SingleInstanceTest, OtherBytesOnTheSocketAreNotARequest) {
    SingleInstance holder(locations());
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::acquired);
    int raised = 0;
    QObject::connect(&holder, &SingleInstance::raiseRequested, [&raised] { ++raised; });
    const QByteArray inputs[] = {"quit\n", "RAISE\n", "raise\nraise\n", "raise\n--open /etc/passwd",
                                 QByteArray(4096, 'x'), QByteArray("\0raise\n", 7)};
    for (const QByteArray& input : inputs) {
        QLocalSocket socket;
        socket.connectToServer(locations().serverName);
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(input);
        EXPECT_TRUE(test::pumpUntil(queue, [&] { return socket.state() == QLocalSocket::UnconnectedState; }))
            << input.left(20).toStdString();
        EXPECT_TRUE(socket.readAll().isEmpty());
        EXPECT_EQ(raised, 0) << input.left(20).toStdString();
    }
}

// The wait ends with no answer after its time, measured on the main queue, whether the holder
// took the request and never answered or never listened at all.
TEST_F(SingleInstanceTest, WithoutAnAnswerTheWaitEndsAfterItsTime) {
    for (const bool listens : {true, false}) {
        SCOPED_TRACE(listens ? "silent holder" : "holder not listening");
        QLockFile lock(locations().lockFile);
        ASSERT_TRUE(lock.tryLock(0));
        QLocalServer silent;
        QByteArray received;
        QList<QLocalSocket*> connections;
        QObject::connect(&silent, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* s = silent.nextPendingConnection()) {
                connections << s;
                QObject::connect(s, &QLocalSocket::readyRead, [s, &received] { received += s->readAll(); });
            }
        });
        if (listens) {
            ASSERT_TRUE(silent.listen(locations().serverName));
        }

        SingleInstance second(locations());
        ASSERT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
        std::optional<bool> answered;
        second.requestRaise(queue, 5, [&answered](bool a) { answered = a; });
        if (listens) {
            EXPECT_TRUE(test::pumpUntil(queue, [&] { return received == SingleInstance::kRaiseRequest; }));
        }
        queue.advance(4.95);
        EXPECT_FALSE(answered.has_value());
        queue.advance(0.05);
        EXPECT_EQ(answered, std::optional(false));
        silent.close();
    }
}

// A holder that has just taken the lock and listens a moment later is still reached.
TEST_F(SingleInstanceTest, AHolderThatListensLateIsReachedWithinTheWait) {
    auto lock = std::make_unique<QLockFile>(locations().lockFile);
    ASSERT_TRUE(lock->tryLock(0));
    SingleInstance second(locations());
    ASSERT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    std::optional<bool> answered;
    second.requestRaise(queue, 5, [&answered](bool a) { answered = a; });
    queue.advance(1);
    EXPECT_FALSE(answered.has_value());

    lock.reset();
    SingleInstance holder(locations());
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::acquired);
    int raised = 0;
    QObject::connect(&holder, &SingleInstance::raiseRequested, [&raised] { ++raised; });
    // The next try, whether the last failure was reported at once or on the event loop.
    queue.advance(0.1);
    QCoreApplication::processEvents();
    queue.advance(0.1);
    EXPECT_TRUE(test::pumpUntil(queue, [&] { return answered.has_value(); }));
    EXPECT_EQ(answered, std::optional(true));
    EXPECT_EQ(raised, 1);
}

}  // namespace
}  // namespace vm
