#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSemaphore>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <sys/types.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/core/MainQueue.h"
#include "platform/desktop/SingleInstance.h"
#include "platform/desktop/SingleInstanceServer.h"
#include "tests/support/LocalHttpServer.h"

namespace vm {
namespace {

const uint kUid = ::getuid();
using Outcome = SingleInstance::RaiseOutcome;
constexpr Outcome kRaised = Outcome::raised;
constexpr Outcome kUnanswered = Outcome::unanswered;

// A window that always comes forward, counting how often it did.
SingleInstance::Raise counting(int& raised) {
    return [&raised] {
        ++raised;
        return true;
    };
}

// A private folder (mode 0700) at `path`, made with its parents.
QString privateFolder(const QString& path, int mode = 0700) {
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

// The holder and later starts of one user in a temporary folder: the config folder, and a
// runtime folder of the user's own; servers on this thread, their timers in virtual time.
class SingleInstanceTest : public ::testing::Test {
protected:
    QString config() const { return dir.filePath(QStringLiteral("config")); }
    QString runtime() const { return privateFolder(dir.filePath(QStringLiteral("run"))); }
    // The user's locations, with the short folders looked for and made in the test's own folder.
    SingleInstance::Locations forUser(const QString& runtimeFolder, const QString& configHome) const {
        auto at = SingleInstance::Locations::forUser(runtimeFolder, configHome, kUid);
        at.shortFolderParent = dir.path();
        return at;
    }
    SingleInstance::Locations locations(const QString& runtimeFolder = {}) const {
        return forUser(runtimeFolder.isNull() ? runtime() : runtimeFolder, config());
    }
    SingleInstance::Options options(PeerUserCheck peer = peerUserOf) { return {&queue, std::move(peer)}; }

    std::unique_ptr<SingleInstance> holder(const SingleInstance::Locations& at, int* raised = nullptr,
                                           PeerUserCheck peer = peerUserOf) {
        auto made = std::make_unique<SingleInstance>(at, options(std::move(peer)));
        EXPECT_EQ(made->claim(), SingleInstance::Claim::acquired);
        EXPECT_TRUE(made->isListening()) << made->errorString().toStdString();
        made->markReady([raised] {
            if (raised) ++*raised;
            return true;
        });
        return made;
    }
    // Where the holder wrote that it listens.
    QString address(const SingleInstance::Locations& at) const {
        QFile file(at.addressFile);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QFile::decodeName(file.readAll().chopped(1));
    }

    // Connects as a later start would, sends `bytes` and collects what comes back until the
    // holder closes the connection.
    QByteArray sendAndCollect(const SingleInstance::Locations& at, const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(address(at));
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        QByteArray received;
        EXPECT_TRUE(test::pumpUntil(queue, [&] {
            if (socket.isOpen()) received += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        })) << bytes.left(20).toStdString();
        return received;
    }

    // A later start asks the holder and waits, in virtual time, for the answer.
    std::optional<Outcome> askToRaise(const SingleInstance::Locations& at, PeerUserCheck peer = peerUserOf) {
        SingleInstance requester(at, options(std::move(peer)));
        EXPECT_EQ(requester.claim(), SingleInstance::Claim::heldElsewhere);
        std::optional<Outcome> answered;
        requester.requestRaise(queue, {5, 30}, [&answered](Outcome a) { answered = a; });
        EXPECT_FALSE(answered.has_value()) << "answered before the request returned";
        test::pumpAdvancing(queue, [&] { return answered.has_value(); }, 40);
        return answered;
    }

    QTemporaryDir dir;
    ManualMainQueue queue;
};

TEST_F(SingleInstanceTest, TheLockIsBesideThePreferencesAndTheSocketInAFolderOfTheUsersAlone) {
    const QString folder = config() + QStringLiteral("/Vellumark");
    const QString stem = folder + QStringLiteral("/Vellumark-%1").arg(kUid);
    const QString shared = privateFolder(dir.filePath(QStringLiteral("shared")), 01777);
    const QString open = privateFolder(dir.filePath(QStringLiteral("open")), 0755);
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString link = dir.filePath(QStringLiteral("run-link"));
    ASSERT_TRUE(QFile::link(runtime(), link));
    struct Case {
        const char* name;
        QString runtime;
        uint uid;
        bool inRuntime;
    };
    const Case cases[] = {
        {"the user's own runtime folder", runtime(), kUid, true},
        {"no runtime folder", QString(), kUid, false},
        {"relative runtime folder", QStringLiteral("run"), kUid, false},
        {"missing runtime folder", dir.filePath(QStringLiteral("gone")), kUid, false},
        {"runtime folder shared, mode 1777", shared, kUid, false},
        {"runtime folder open to others", open, kUid, false},
        {"runtime folder of another user", runtime(), kUid + 1, false},
        {"runtime path a file", file.fileName(), kUid, false},
        {"runtime path a link to the user's own folder", link, kUid, false},
    };
    for (const Case& c : cases) {
        const auto at = SingleInstance::Locations::forUser(c.runtime, config(), c.uid);
        const QString userStem = folder + QStringLiteral("/Vellumark-%1").arg(c.uid);
        EXPECT_EQ(at.uid, c.uid) << c.name;
        EXPECT_EQ(at.lockFile, userStem + QStringLiteral(".lock")) << c.name;
        EXPECT_EQ(at.addressFile, userStem + QStringLiteral(".address")) << c.name;
        if (c.inRuntime) {
            EXPECT_EQ(QFileInfo(at.serverName).path(), c.runtime) << c.name;
            EXPECT_TRUE(QFileInfo(at.serverName).fileName().startsWith(QStringLiteral("Vellumark-%1-").arg(c.uid)));
        } else {
            EXPECT_EQ(at.serverName, userStem + QStringLiteral(".socket")) << c.name;
        }
    }
    // Copies of other config folders share the runtime folder without sharing a socket.
    EXPECT_NE(SingleInstance::Locations::forUser(runtime(), dir.filePath(QStringLiteral("other")), kUid).serverName,
              locations().serverName);

    // The config folder is made for the lock, closed to everyone else.
    const auto held = holder(forUser({}, config()));
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x0077, 0);
    EXPECT_EQ(address(forUser({}, config())), stem + QStringLiteral(".socket"));
}

// A start from su, sudo, ssh or cron has no runtime folder, or another one: it still finds the
// copy that reads the same preferences, and that copy's window comes forward.
TEST_F(SingleInstanceTest, StartsWithAndWithoutARuntimeFolderFindTheSameLock) {
    const QString otherRuntime = privateFolder(dir.filePath(QStringLiteral("other-run")));
    struct Case {
        const char* name;
        QString holderRuntime;
        QString laterRuntime;
    };
    const Case cases[] = {
        {"holder with, later start without", runtime(), QString()},
        {"holder without, later start with", QString(), runtime()},
        {"another runtime folder", runtime(), otherRuntime},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int raised = 0;
        const auto held = holder(forUser(c.holderRuntime, config()), &raised);
        const auto later = forUser(c.laterRuntime, config());
        EXPECT_EQ(askToRaise(later), std::optional(kRaised));
        EXPECT_EQ(raised, 1);
    }
}

TEST_F(SingleInstanceTest, ASecondHolderIsRefusedUntilTheFirstEnds) {
    auto first = holder(locations());
    SingleInstance second(locations(), options());
    EXPECT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    EXPECT_FALSE(second.isListening());

    // The lock file of a live holder is kept from a later start however old it looks.
    QFile lockFile(locations().lockFile);
    ASSERT_TRUE(lockFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    lockFile.close();
    EXPECT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);

    // The first ends: its lock, address and socket go, and the next start holds them.
    first.reset();
    EXPECT_FALSE(QFileInfo::exists(locations().lockFile));
    EXPECT_FALSE(QFileInfo::exists(locations().addressFile));
    EXPECT_FALSE(QFileInfo::exists(locations().serverName));
    EXPECT_EQ(second.claim(), SingleInstance::Claim::acquired);
    EXPECT_TRUE(second.isListening());
}

// A copy that crashed left its lock file, its address and its socket behind.
TEST_F(SingleInstanceTest, TheLockOfAProcessThatEndedIsTakenOver) {
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    privateFolder(QFileInfo(locations().lockFile).path());
    QFile lockFile(locations().lockFile);
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.write(QByteArray::number(ended) + "\nVellumark\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lockFile.close();
    QFile leftover(locations().serverName);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    QFile oldAddress(locations().addressFile);
    ASSERT_TRUE(oldAddress.open(QIODevice::WriteOnly));
    oldAddress.write("/nowhere/Vellumark.socket\n");
    oldAddress.close();

    int raised = 0;
    const auto held = holder(locations(), &raised);
    EXPECT_EQ(address(locations()), locations().serverName);
    EXPECT_EQ(askToRaise(locations()), std::optional(kRaised));
    EXPECT_EQ(raised, 1);
}

TEST_F(SingleInstanceTest, ARaiseRequestReachesTheHolderAndIsAnswered) {
    int raised = 0;
    const auto held = holder(locations(), &raised);
    // Only its user can reach the socket.
    struct stat socketStat {};
    ASSERT_EQ(::stat(QFile::encodeName(address(locations())).constData(), &socketStat), 0);
    EXPECT_TRUE(S_ISSOCK(socketStat.st_mode));
    EXPECT_EQ(socketStat.st_mode & 077, 0u);

    EXPECT_EQ(askToRaise(locations()), std::optional(kRaised));
    EXPECT_EQ(raised, 1);
    EXPECT_LT(queue.now(), 5.0);
    // A third start is answered the same way.
    EXPECT_EQ(askToRaise(locations()), std::optional(kRaised));
    EXPECT_EQ(raised, 2);
}

// Whatever else arrives is not a request: the connection ends unanswered and nothing is raised.
TEST_F(SingleInstanceTest, OtherBytesOnTheSocketAreNotARequest) {
    int raised = 0;
    const auto held = holder(locations(), &raised);
    const QByteArray inputs[] = {"quit\n", "RAISE\n", "raise\nraise\n", "raise\n--open /etc/passwd",
                                 QByteArray(4096, 'x'), QByteArray("\0raise\n", 7)};
    for (const QByteArray& input : inputs) {
        EXPECT_EQ(sendAndCollect(locations(), input), QByteArray()) << input.left(20).toStdString();
        EXPECT_EQ(raised, 0) << input.left(20).toStdString();
    }
}

// Another user at either end of the connection (faked here: no users are made) is turned away:
// the holder closes the connection unanswered, and a later start does not take its word.
TEST_F(SingleInstanceTest, OnlyTheSameUserIsAnsweredOrBelieved) {
    const PeerUserCheck stranger = [](qintptr) { return std::optional(kUid + 1); };
    const PeerUserCheck unknown = [](qintptr) { return std::optional<uint>(); };
    for (const auto& [name, peer] : {std::pair{"another user", stranger}, std::pair{"no credentials", unknown}}) {
        SCOPED_TRACE(name);
        {
            int raised = 0;
            const auto held = holder(locations(), &raised, peer);
            EXPECT_EQ(sendAndCollect(locations(), SingleInstance::kRaiseRequest), QByteArray());
            EXPECT_EQ(raised, 0);
        }
        {
            // The holder would answer, but the later start never sends its request to a stranger.
            int raised = 0;
            const auto held = holder(locations(), &raised);
            const double asked = queue.now();
            EXPECT_EQ(askToRaise(locations(), peer), std::optional(kUnanswered));
            EXPECT_NEAR(queue.now() - asked, 5.0, 0.05);
            EXPECT_EQ(raised, 0);
        }
    }
}

// The usual socket path is too long for a socket (108 bytes with its end, as the system counts),
// or in a folder that cannot hold one: a short private folder of the holder's own takes its
// place, and goes with the holder. These holders keep to the program's own place for it, /tmp.
TEST_F(SingleInstanceTest, ASocketPathTooLongFallsBackToAShortPrivateFolder) {
    constexpr int kLongPath = 107;
    const QString socketName = QFileInfo(locations().serverName).fileName();
    const int runtimeLength = kLongPath - 1 - static_cast<int>(socketName.size());
    const QString longRuntime = dir.path() + QLatin1Char('/') +
                                QString(runtimeLength - static_cast<int>(dir.path().size()) - 1, QLatin1Char('r'));
    const QString longConfig = dir.path() + QLatin1Char('/') + QString(100, QLatin1Char('c'));
    struct Case {
        const char* name;
        SingleInstance::Locations at;
    };
    const Case cases[] = {
        {"long runtime folder", SingleInstance::Locations::forUser(privateFolder(longRuntime), config(), kUid)},
        {"long config folder", SingleInstance::Locations::forUser({}, longConfig, kUid)},
    };
    ASSERT_EQ(QFile::encodeName(cases[0].at.serverName).size(), kLongPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString shortName;
        {
            int raised = 0;
            const auto held = holder(c.at, &raised);
            shortName = address(c.at);
            // Named as the next start looks for the folders of killed copies.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^/tmp/vellumark-[A-Za-z0-9]{6}/[^/]+$"))
                            .match(shortName)
                            .hasMatch())
                << shortName.toStdString();
            struct stat folderStat {};
            ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(shortName).path()).constData(), &folderStat), 0);
            EXPECT_TRUE(S_ISDIR(folderStat.st_mode));
            EXPECT_EQ(folderStat.st_uid, kUid);
            EXPECT_EQ(folderStat.st_mode & 07777, 0700u);
            // A later start with no runtime folder at all finds it too.
            const QString configHome = QFileInfo(QFileInfo(c.at.lockFile).path()).path();
            EXPECT_EQ(askToRaise(SingleInstance::Locations::forUser({}, configHome, kUid)), std::optional(kRaised));
            EXPECT_EQ(raised, 1);
        }
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(shortName).path()));
    }
}

// A raw connection of a flood: opened, never written to.
struct IdleConnections {
    ~IdleConnections() {
        for (int fd : fds) ::close(fd);
    }
    // Opens `count`, letting the holder accept between them when its queue is full.
    bool open(const QString& path, int count) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), name.size());
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) return false;
            fds << fd;
            int tries = 0;
            while (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                if (errno != EAGAIN || ++tries > 10000) return false;
                QCoreApplication::processEvents();
            }
        }
        return true;
    }
    // How many the holder has not closed.
    int stillOpen() const {
        int open = 0;
        for (int fd : fds) {
            char byte;
            if (::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN) ++open;
        }
        return open;
    }
    QList<int> fds;
};

// Idle connections of the same user cannot wear the holder out: it keeps a handful, closes each
// that has not sent its request within 2 seconds, and a real request is answered after them.
TEST_F(SingleInstanceTest, AFloodOfIdleConnectionsDoesNotWearTheHolderOut) {
    int raised = 0;
    const auto held = holder(locations(), &raised);
    IdleConnections flood;
    ASSERT_TRUE(flood.open(address(locations()), 500));
    EXPECT_TRUE(test::pumpUntil(queue, [&] { return flood.stillOpen() <= SingleInstanceServer::kMaxConnections; }));
    EXPECT_GT(flood.stillOpen(), 0);

    // The ones kept are closed at 2 seconds, not before.
    queue.advance(SingleInstanceServer::kRequestSeconds - 0.01);
    QCoreApplication::processEvents();
    EXPECT_GT(flood.stillOpen(), 0);

    // A start asking now is answered once they are gone.
    EXPECT_EQ(askToRaise(locations()), std::optional(kRaised));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(flood.stillOpen(), 0);
    EXPECT_EQ(QFileInfo(address(locations())).path(), runtime());
}

// A cleaner of temporary files removed the socket (or Qt's server closed, out of descriptors):
// the holder listens again and a later start, which keeps trying within its wait, is answered.
TEST_F(SingleInstanceTest, TheHolderListensAgainWhenItsSocketGoes) {
    int raised = 0;
    const auto held = holder(locations(), &raised);
    ASSERT_TRUE(QFile::remove(address(locations())));
    EXPECT_EQ(askToRaise(locations()), std::optional(kRaised));
    EXPECT_EQ(raised, 1);
    EXPECT_LE(queue.now(), SingleInstanceServer::kWatchSeconds + 0.2);
    EXPECT_TRUE(QFileInfo::exists(address(locations())));
}

// The wait ends with no answer after its time, measured on the main queue, whether the holder
// took the request and never answered or never listened at all.
TEST_F(SingleInstanceTest, WithoutAnAnswerTheWaitEndsAfterItsTime) {
    for (const bool listens : {true, false}) {
        SCOPED_TRACE(listens ? "silent holder" : "holder not listening");
        privateFolder(QFileInfo(locations().lockFile).path());
        QLockFile lock(locations().lockFile);
        ASSERT_TRUE(lock.tryLock(0));
        QLocalServer silent;
        QByteArray received;
        QObject::connect(&silent, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* s = silent.nextPendingConnection())
                QObject::connect(s, &QLocalSocket::readyRead, [s, &received] { received += s->readAll(); });
        });
        if (listens) {
            ASSERT_TRUE(silent.listen(locations().serverName));
            QFile addressFile(locations().addressFile);
            ASSERT_TRUE(addressFile.open(QIODevice::WriteOnly));
            addressFile.write(QFile::encodeName(locations().serverName) + '\n');
        }

        SingleInstance second(locations(), options());
        ASSERT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
        std::optional<Outcome> answered;
        const double asked = queue.now();
        second.requestRaise(queue, {5, 30}, [&answered](Outcome a) { answered = a; });
        if (listens) {
            EXPECT_TRUE(test::pumpUntil(queue, [&] { return received == SingleInstance::kRaiseRequest; }));
        }
        queue.advance(asked + 4.95 - queue.now());
        EXPECT_FALSE(answered.has_value());
        queue.advance(0.05);
        EXPECT_EQ(answered, std::optional(kUnanswered));
        silent.close();
        QFile::remove(locations().addressFile);
    }
}

// A holder that has just taken the lock and listens a moment later is still reached.
TEST_F(SingleInstanceTest, AHolderThatListensLateIsReachedWithinTheWait) {
    privateFolder(QFileInfo(locations().lockFile).path());
    auto lock = std::make_unique<QLockFile>(locations().lockFile);
    ASSERT_TRUE(lock->tryLock(0));
    SingleInstance second(locations(), options());
    ASSERT_EQ(second.claim(), SingleInstance::Claim::heldElsewhere);
    std::optional<Outcome> answered;
    second.requestRaise(queue, {5, 30}, [&answered](Outcome a) { answered = a; });
    test::pumpAdvancing(queue, [] { return false; }, 1);
    EXPECT_FALSE(answered.has_value());

    lock.reset();
    int raised = 0;
    const auto held = holder(locations(), &raised);
    EXPECT_TRUE(test::pumpAdvancing(queue, [&] { return answered.has_value(); }, 1));
    EXPECT_EQ(answered, std::optional(kRaised));
    EXPECT_EQ(raised, 1);
}

// Starts while the holder is still starting are told the window is coming and ask again later,
// holding no connection meanwhile, so that a crowd of them never fills the holder's: all are
// answered once the window exists, or, if it never comes, none after the window's wait.
TEST_F(SingleInstanceTest, StartsDuringTheHoldersStartUpWaitForItsWindow) {
    constexpr int kStarts = 20;
    static_assert(kStarts > SingleInstanceServer::kMaxConnections);
    // Virtual time moves in steps of half the starts' pause between two asks.
    constexpr double kStep = 0.05;
    for (const bool windowComes : {true, false}) {
        SCOPED_TRACE(windowComes ? "window comes at 20 s" : "window never comes");
        SingleInstance starting(locations(), options());
        ASSERT_EQ(starting.claim(), SingleInstance::Claim::acquired);
        int raised = 0;

        std::vector<std::unique_ptr<SingleInstance>> later;
        std::vector<std::optional<Outcome>> answers(kStarts);
        const double asked = queue.now();
        for (auto& answer : answers) {
            later.push_back(std::make_unique<SingleInstance>(locations(), options()));
            later.back()->requestRaise(queue, {5, 30}, [&answer](Outcome a) { answer = a; });
        }
        const auto allAnswered = [&] {
            return std::ranges::all_of(answers, [](const auto& a) { return a.has_value(); });
        };
        const auto noneAnswered = [&] {
            return std::ranges::none_of(answers, [](const auto& a) { return a.has_value(); });
        };
        EXPECT_FALSE(test::pumpAdvancing(queue, allAnswered, 20, kStep));
        EXPECT_TRUE(noneAnswered());
        if (windowComes) starting.markReady(counting(raised));
        EXPECT_TRUE(test::pumpAdvancing(queue, allAnswered, 20, kStep));
        for (const auto& answer : answers) EXPECT_EQ(answer, std::optional(windowComes ? kRaised : kUnanswered));
        EXPECT_EQ(raised > 0, windowComes);
        // Each asks again within a moment of the window; the wait for it runs from the first answer.
        const double waited = windowComes ? 20.0 : 30.0;
        EXPECT_GE(queue.now() - asked, waited);
        EXPECT_LE(queue.now() - asked, waited + 0.3);
    }
}

// Once its window has closed for good the holder never brings it back. Starts are told it is
// ending and wait for its lock: when it ends, one of them takes the lock and runs, and the others
// are answered by its window. A holder that says it is ending is waited for as long as it says
// so, each start hearing of it once.
TEST_F(SingleInstanceTest, StartsWhileTheHolderIsEndingWaitForItsLockAndOneTakesIt) {
    const SingleInstance::Waits waits{5, 30};
    for (const bool ends : {true, false}) {
        SCOPED_TRACE(ends ? "holder ends at 10 s" : "holder never ends");
        int raised = 0;
        auto ending = holder(locations(), &raised);
        ending->markEnding();
        EXPECT_EQ(sendAndCollect(locations(), SingleInstance::kRaiseRequest), SingleInstance::kEndingAnswer);

        std::vector<std::unique_ptr<SingleInstance>> later;
        std::vector<std::optional<Outcome>> answers(3);
        int heardEnding = 0;
        const double asked = queue.now();
        for (auto& answer : answers) {
            later.push_back(std::make_unique<SingleInstance>(locations(), options()));
            ASSERT_EQ(later.back()->claim(), SingleInstance::Claim::heldElsewhere);
            later.back()->requestRaise(queue, waits, [&answer](Outcome a) { answer = a; }, [&] { ++heardEnding; });
        }
        const auto answered = [&answers](Outcome outcome) {
            return std::ranges::count(answers, std::optional(outcome));
        };
        EXPECT_FALSE(test::pumpAdvancing(queue, [&] { return answered(Outcome::claimed) > 0; }, 10));
        EXPECT_TRUE(std::ranges::none_of(answers, [](const auto& a) { return a.has_value(); }));
        EXPECT_EQ(raised, 0);
        EXPECT_EQ(heardEnding, 3);
        if (!ends) {
            EXPECT_FALSE(test::pumpAdvancing(queue, [&] { return answered(kUnanswered) > 0; }, 120));
            EXPECT_TRUE(std::ranges::none_of(answers, [](const auto& a) { return a.has_value(); }));
            EXPECT_EQ(raised, 0);
            EXPECT_EQ(heardEnding, 3);
            continue;
        }
        ending.reset();
        EXPECT_TRUE(test::pumpAdvancing(queue, [&] { return answered(Outcome::claimed) > 0; }, 1));
        EXPECT_NEAR(queue.now() - asked, 10.0, 0.15);
        ASSERT_EQ(answered(Outcome::claimed), 1);
        const auto claimant = std::ranges::find(answers, std::optional(Outcome::claimed)) - answers.begin();
        SingleInstance& running = *later[claimant];
        EXPECT_TRUE(running.isListening()) << running.errorString().toStdString();
        int raisedByRunning = 0;
        // The others wait for the window of the one that runs now.
        EXPECT_FALSE(test::pumpAdvancing(queue, [&] { return answered(kRaised) > 0; }, 10));
        running.markReady(counting(raisedByRunning));
        EXPECT_TRUE(test::pumpAdvancing(queue, [&] { return answered(kRaised) == 2; }, 1));
        EXPECT_GT(raisedByRunning, 0);
    }
}

// An ending copy whose work may still write where the lock guards (a save stuck on the disk that
// nobody waits for) keeps the lock past the instance's own end, until its process has ended: no
// start runs beside it. Without such work the lock goes with the instance. The holder is a child
// process that ends only when told to.
TEST_F(SingleInstanceTest, TheLockStaysUntilNothingOfTheEndingCopyCanWrite) {
    for (const bool stillWrites : {true, false}) {
        SCOPED_TRACE(stillWrites ? "a write still on its way" : "nothing left to write");
        int gone[2], mayEnd[2];
        ASSERT_EQ(::pipe(gone), 0);
        ASSERT_EQ(::pipe(mayEnd), 0);
        const SingleInstance::Locations at = locations();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(gone[0]);
            ::close(mayEnd[1]);
            {
                SingleInstance ending(at, options());
                if (ending.claim() != SingleInstance::Claim::acquired) ::_exit(2);
                ending.markEnding();
                ending.keepLockWhile([stillWrites] { return stillWrites; });
            }
            char byte = 1;
            if (::write(gone[1], &byte, 1) != 1) ::_exit(3);
            (void)::read(mayEnd[0], &byte, 1);
            ::_exit(0);
        }
        ::close(gone[1]);
        ::close(mayEnd[0]);
        char byte = 0;
        ASSERT_EQ(::read(gone[0], &byte, 1), 1);  // the instance has gone; the process has not
        SingleInstance next(at, options());
        EXPECT_EQ(next.claim(),
                  stillWrites ? SingleInstance::Claim::heldElsewhere : SingleInstance::Claim::acquired);
        ::close(mayEnd[1]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ::close(gone[0]);
        // Once the process has ended, its lock is taken over.
        EXPECT_EQ(next.claim(), SingleInstance::Claim::acquired);
    }
}

// The ending copy's process has gone but for a thread still held in the kernel (a write on a slow
// disk): nothing of it answers, though its socket still takes connections, and its lock is held.
// A start, asking before that or after, hears that it is ending and waits for it as long as that
// lasts, rather than saying that it does not answer; then it runs.
TEST_F(SingleInstanceTest, AStartWaitsForACopyWhoseLastThreadIsStillEnding) {
    int held[2], mainMayEnd[2], mayEnd[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(mainMayEnd), 0);
    ASSERT_EQ(::pipe(mayEnd), 0);
    const SingleInstance::Locations at = locations();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(held[0]);
        ::close(mainMayEnd[1]);
        ::close(mayEnd[1]);
        // Its server never answers: the child runs no event loop.
        auto* ending = new SingleInstance(at, options());
        if (ending->claim() != SingleInstance::Claim::acquired) ::_exit(2);
        // The thread that outlives the others, until the test lets it end.
        std::thread([fd = mayEnd[0]] {
            char byte = 0;
            (void)::read(fd, &byte, 1);
            ::_exit(0);
        }).detach();
        char byte = 1;
        if (::write(held[1], &byte, 1) != 1) ::_exit(3);
        (void)::read(mainMayEnd[0], &byte, 1);
        ::syscall(SYS_exit, 0);  // the main thread alone
    }
    ::close(held[1]);
    ::close(mainMayEnd[0]);
    ::close(mayEnd[0]);
    const auto reap = qScopeGuard([&] {
        ::close(mainMayEnd[1]);
        ::close(mayEnd[1]);
        ::close(held[0]);
        ::waitpid(child, nullptr, 0);
    });
    char byte = 0;
    ASSERT_EQ(::read(held[0], &byte, 1), 1);

    SingleInstance next(at, options());
    ASSERT_EQ(next.claim(), SingleInstance::Claim::heldElsewhere);
    std::optional<Outcome> answered;
    int heardEnding = 0;
    next.requestRaise(queue, {5, 30}, [&answered](Outcome a) { answered = a; }, [&heardEnding] { ++heardEnding; });
    EXPECT_FALSE(test::pumpAdvancing(queue, [&] { return answered.has_value(); }, 1));
    EXPECT_EQ(heardEnding, 0);
    EXPECT_FALSE(next.holderIsExiting());
    // Its main thread ends; the system alone tells when it has.
    ::close(mainMayEnd[1]);
    for (long turn = 0; turn < 100'000'000 && !next.holderIsExiting(); ++turn) std::this_thread::yield();
    ASSERT_TRUE(next.holderIsExiting());
    EXPECT_FALSE(test::pumpAdvancing(queue, [&] { return answered.has_value(); }, 20));
    EXPECT_EQ(heardEnding, 1);
    // Its last thread ends.
    ::close(mayEnd[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(test::pumpAdvancing(queue, [&] { return answered.has_value(); }, 1));
    EXPECT_EQ(answered, std::optional(Outcome::claimed));
}

// In the program the server has a thread of its own: a start is told the window is coming, or
// that this copy is ending, while the main thread is busy; the window itself comes forward on the
// main thread, and never once the copy is ending.
TEST_F(SingleInstanceTest, OnItsOwnThreadTheHolderAnswersWhileTheMainThreadIsBusy) {
    SingleInstance starting(locations());
    ASSERT_EQ(starting.claim(), SingleInstance::Claim::acquired);
    ASSERT_TRUE(starting.isListening()) << starting.errorString().toStdString();
    int raised = 0;

    // The socket's own waits: no event of this thread runs meanwhile.
    const auto askWhileBusy = [this] {
        QLocalSocket socket;
        socket.connectToServer(address(locations()));
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(SingleInstance::kRaiseRequest);
        EXPECT_TRUE(socket.waitForBytesWritten(5000));
        EXPECT_TRUE(socket.waitForReadyRead(5000));
        const QByteArray received = socket.readAll();
        // Answered once, then closed.
        EXPECT_TRUE(socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(5000));
        return received;
    };
    EXPECT_EQ(askWhileBusy(), SingleInstance::kComingAnswer);
    EXPECT_EQ(raised, 0);

    starting.markReady(counting(raised));
    EXPECT_EQ(sendAndCollect(locations(), SingleInstance::kRaiseRequest), SingleInstance::kRaiseAnswer);
    EXPECT_EQ(raised, 1);

    // Whether the request reaches the server before the end is marked there or after, it is
    // told this copy is ending, and the window stays closed.
    starting.markEnding();
    EXPECT_EQ(askWhileBusy(), SingleInstance::kEndingAnswer);
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 1);
}

// The window came forward, but a close waiting among the window system's events, or a signal,
// ends the copy before the start is answered: the start is told the copy is ending, never that
// the window came, whether the end begins before the window says it stays or just after, while
// the answer crosses to the server.
TEST_F(SingleInstanceTest, AWindowThatGoesBeforeTheAnswerIsNeverSaidToHaveCome) {
    enum class Ending { none, windowGoes, signalBeforeTheAnswer, signalAsTheAnswerCrosses };
    for (const Ending ending :
         {Ending::none, Ending::windowGoes, Ending::signalBeforeTheAnswer, Ending::signalAsTheAnswerCrosses}) {
        SCOPED_TRACE(static_cast<int>(ending));
        SingleInstance running(locations(), options());
        ASSERT_EQ(running.claim(), SingleInstance::Claim::acquired);
        int raised = 0;
        running.markReady(counting(raised), [&](std::function<void(bool)> answer) {
            if (ending == Ending::signalBeforeTheAnswer) running.endingFlag() = true;
            answer(ending != Ending::windowGoes);
            // The server on this thread takes the answer on the loop's next turn.
            if (ending == Ending::signalAsTheAnswerCrosses) running.endingFlag() = true;
        });
        EXPECT_EQ(sendAndCollect(locations(), SingleInstance::kRaiseRequest),
                  ending == Ending::none ? SingleInstance::kRaiseAnswer : SingleInstance::kEndingAnswer);
        EXPECT_EQ(raised, 1);
    }
}

// A request already on its way to the main thread when the copy begins to end (its window
// closed, a signal's handler set the flag, or the window answers it cannot come back) is told
// the copy is ending: the window is not brought forward, so the start waits for the end and runs.
TEST_F(SingleInstanceTest, ARequestInFlightWhenTheCopyBeginsToEndIsToldItIsEnding) {
    enum class Ending { windowClosed, signalArrived, windowCannotCome };
    for (const Ending ending : {Ending::windowClosed, Ending::signalArrived, Ending::windowCannotCome}) {
        SCOPED_TRACE(static_cast<int>(ending));
        // The server thread hands the request over; the test holds it there until the end began.
        std::function<void()> inFlight;
        QSemaphore handedOver;
        SingleInstance::Options held;
        held.handOver = [&](std::function<void()> passOn) {
            inFlight = std::move(passOn);
            handedOver.release();
        };
        SingleInstance running(locations(), held);
        ASSERT_EQ(running.claim(), SingleInstance::Claim::acquired);
        int raised = 0;
        running.markReady([&] {
            ++raised;
            return ending != Ending::windowCannotCome;
        });

        QLocalSocket socket;
        socket.connectToServer(address(locations()));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(SingleInstance::kRaiseRequest);
        ASSERT_TRUE(socket.waitForBytesWritten(5000));
        ASSERT_TRUE(handedOver.tryAcquire(1, 5000));
        if (ending == Ending::windowClosed) running.markEnding();
        if (ending == Ending::signalArrived) running.endingFlag() = true;  // as the handler does, on no thread's loop
        inFlight();
        // The request's call, and no other event of this thread (a signal's notifier among them).
        QCoreApplication::sendPostedEvents(&running, QEvent::MetaCall);

        ASSERT_TRUE(socket.waitForReadyRead(5000));
        EXPECT_EQ(socket.readAll(), SingleInstance::kEndingAnswer);
        EXPECT_EQ(raised, ending == Ending::windowCannotCome ? 1 : 0);
        // And so is every start after it.
        socket.abort();
        socket.connectToServer(address(locations()));
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(SingleInstance::kRaiseRequest);
        ASSERT_TRUE(socket.waitForReadyRead(5000));
        EXPECT_EQ(socket.readAll(), SingleInstance::kEndingAnswer);
    }
}

// A raw socket's file left behind as by a process that was killed: nobody listens on it.
void leaveDeadSocket(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(name.size(), static_cast<qsizetype>(sizeof address.sun_path));
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A copy killed while it listened in a short folder of its own leaves that folder behind; the
// next start removes it, and only such folders: never one a running copy listens in, one of
// another user, or one that holds anything else.
TEST_F(SingleInstanceTest, AStartRemovesTheShortFoldersOfKilledCopiesOnly) {
    const QString parent = privateFolder(dir.filePath(QStringLiteral("tmp")));
    const uint otherUid = kUid + 1;
    const auto socketOf = [](uint uid) { return QStringLiteral("Vellumark-%1.socket").arg(uid); };
    std::vector<std::unique_ptr<QLocalServer>> running;
    struct Case {
        const char* name;
        QString folder;
        bool removed;
    };
    std::vector<Case> cases;
    const auto folder = [&](const char* name, const QString& folderName, bool removed, int mode = 0700) {
        cases.push_back({name, privateFolder(QDir(parent).filePath(folderName), mode), removed});
        return cases.back().folder + QLatin1Char('/');
    };
    leaveDeadSocket(folder("a killed copy's", QStringLiteral("vellumark-Ab12Cd"), true) + socketOf(kUid));
    {
        const QString at = folder("a running copy's", QStringLiteral("vellumark-Run001"), false) + socketOf(kUid);
        running.push_back(std::make_unique<QLocalServer>());
        ASSERT_TRUE(running.back()->listen(at));
    }
    // Seen by the other user's start: the folder is this user's, not theirs.
    leaveDeadSocket(folder("another user's", QStringLiteral("vellumark-Other1"), false) + socketOf(otherUid));
    leaveDeadSocket(folder("open to others", QStringLiteral("vellumark-Open01"), false, 0755) + socketOf(kUid));
    {
        const QString at = folder("holding more than the socket", QStringLiteral("vellumark-More01"), false);
        leaveDeadSocket(at + socketOf(kUid));
        QFile notes(at + QStringLiteral("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    }
    {
        QFile file(folder("a file in place of the socket", QStringLiteral("vellumark-File01"), false) + socketOf(kUid));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    leaveDeadSocket(folder("not a name of the program's", QStringLiteral("vellumark-long-name"), false) +
                    socketOf(kUid));
    folder("a copy's that has not listened yet", QStringLiteral("vellumark-Empty1"), false);
    leaveDeadSocket(privateFolder(dir.filePath(QStringLiteral("elsewhere"))) + QLatin1Char('/') + socketOf(kUid));
    const QString link = QDir(parent).filePath(QStringLiteral("vellumark-Link01"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere")), link));

    // This user's start, as the program makes it, and the other user's.
    auto at = locations();
    at.shortFolderParent = parent;
    const auto held = holder(at);
    auto other = at;
    other.uid = otherUid;
    removeStaleShortFolders(other);

    for (const Case& c : cases) EXPECT_EQ(QFileInfo::exists(c.folder), !c.removed) << c.name;
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere/")) + socketOf(kUid)));
    EXPECT_EQ(QFileInfo(address(at)).path(), runtime());
}

}  // namespace
}  // namespace vm
