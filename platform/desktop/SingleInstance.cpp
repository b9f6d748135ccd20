#include "platform/desktop/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <utility>

#include "platform/core/Encoding.h"
#include "platform/core/Files.h"
#include "platform/core/MainQueue.h"
#include "platform/desktop/SingleInstanceServer.h"

namespace vm {

namespace {

// How soon a later start tries again when the holder cannot be reached yet (it has just taken
// the lock and is starting, or its server is listening again).
constexpr double kRetrySeconds = 0.1;
// The address file holds one path.
constexpr qint64 kAddressLimit = 4096;

// The server's own thread, with real timers, for the life of the lock.
class ServingThread final : public QThread {
public:
    using Make = std::function<std::unique_ptr<SingleInstanceServer>(MainQueue&)>;

    explicit ServingThread(Make make) : m_make(std::move(make)) {}

    // Starts the thread; returns once its server has been made and has tried to listen.
    void startServing() {
        start();
        m_made.acquire();
    }

private:
    void run() override {
        QtMainQueue timers;
        const auto server = m_make(timers);
        m_made.release();
        exec();
    }

    Make m_make;
    QSemaphore m_made;
};

// One request of a later start, alive until it is answered or its waits end. Each try is a
// connection of its own: an answer that the window is coming, or that the holder is ending, ends
// it, and the next try comes a moment later.
class RaiseRequest final : public QObject {
public:
    RaiseRequest(SingleInstance& requester, SingleInstance::Locations locations, PeerUserCheck peerUser,
                 MainQueue& queue, SingleInstance::Waits waits, SingleInstance::RaiseCompletion completion,
                 std::function<void()> ending)
        : QObject(&requester), m_requester(requester), m_locations(std::move(locations)),
          m_peerUser(std::move(peerUser)), m_queue(queue), m_waits(waits), m_completion(std::move(completion)),
          m_ending(std::move(ending)) {}

    // Ended with its instance while a connection is open: the socket, closing as it goes, must not
    // call back into this half-destroyed request.
    ~RaiseRequest() override {
        for (QLocalSocket* socket : findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly)) socket->disconnect();
    }

    void start() {
        waitFor(m_waits.answer);
        connectToHolder();
    }

private:
    // What the holder last said of itself.
    enum class Heard { nothing, coming, ending };

    // The wait ends `seconds` from now, in place of the wait before.
    void waitFor(double seconds) {
        m_wait = std::make_unique<QObject>();
        m_queue.postAfter(seconds, [this] { finish(SingleInstance::RaiseOutcome::unanswered); }, m_wait.get());
    }

    // Where the holder listens, as it wrote beside the lock; empty until it has.
    QString holderAddress() const {
        const auto bytes = Files::readRegularFile(m_locations.addressFile, kAddressLimit, false);
        if (!bytes || !bytes->endsWith('\n')) return {};
        const QByteArray path = bytes->chopped(1);
        if (path.contains('\n') || path.contains('\0')) return {};
        const QString name = QFile::decodeName(path);
        return QDir::isAbsolutePath(name) ? name : QString();
    }

    void connectToHolder() {
        const QString serverName = holderAddress();
        if (serverName.isEmpty()) return tryAgain();
        auto* socket = new QLocalSocket(this);
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::connected, socket, [this, socket] {
            // Only the person's own copy may answer for it.
            if (m_peerUser(socket->socketDescriptor()) != std::optional(m_locations.uid)) return lose(socket);
            socket->write(SingleInstance::kRaiseRequest);
        });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, received] { read(socket, *received); });
        connect(socket, &QLocalSocket::errorOccurred, socket, [this, socket] { lose(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, [this, socket] { lose(socket); });
        socket->connectToServer(serverName);
        watchForExit(socket);
    }

    // The holder's process may end but for a thread held in the kernel (a write to a slow disk)
    // while the connection waits: nothing of it answers any more, its socket still takes
    // connections, and its lock goes with that thread. It is ending, and is waited for as one
    // that says so.
    void watchForExit(QLocalSocket* socket) {
        m_queue.postAfter(
            kRetrySeconds,
            [this, socket] {
                if (socket->state() == QLocalSocket::UnconnectedState) return;
                if (m_requester.holderIsExiting()) return hear(Heard::ending, m_waits.answer, socket);
                watchForExit(socket);
            },
            socket);
    }

    // One line: the window came, is coming, or the holder is ending.
    void read(QLocalSocket* socket, QByteArray& received) {
        const QByteArray answers[] = {SingleInstance::kRaiseAnswer, SingleInstance::kComingAnswer,
                                      SingleInstance::kEndingAnswer};
        const qsizetype longest = std::ranges::max(answers, {}, &QByteArray::size).size();
        while (socket->bytesAvailable() > 0) {
            received += socket->read(longest - received.size());
            if (received == SingleInstance::kRaiseAnswer) return finish(SingleInstance::RaiseOutcome::raised);
            if (received == SingleInstance::kComingAnswer) return hear(Heard::coming, m_waits.window, socket);
            if (received == SingleInstance::kEndingAnswer) return hear(Heard::ending, m_waits.answer, socket);
            if (std::ranges::none_of(answers, [&received](const QByteArray& a) { return a.startsWith(received); }))
                return lose(socket);
        }
    }

    // The first time the holder says so, the wait becomes the one for what it said: its window,
    // or its end. A start that took the lock after an ending holder starts the wait anew. An
    // ending holder is alive as long as it says so (its saves may take long on a slow disk): each
    // answer starts the wait for the next one anew.
    void hear(Heard heard, double wait, QLocalSocket* socket) {
        const Heard before = std::exchange(m_heard, heard);
        if (before != heard || heard == Heard::ending) waitFor(wait);
        if (before != heard && heard == Heard::ending && m_ending) m_ending();
        lose(socket);
    }

    void lose(QLocalSocket* socket) {
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        tryAgain();
    }

    void tryAgain() {
        if (m_completion) m_queue.postAfter(kRetrySeconds, [this] { tryOnce(); }, this);
    }

    // The holder may have ended since: its lock is then this process's.
    void tryOnce() {
        if (m_requester.claim() == SingleInstance::Claim::acquired)
            return finish(SingleInstance::RaiseOutcome::claimed);
        connectToHolder();
    }

    void finish(SingleInstance::RaiseOutcome outcome) {
        if (!m_completion) return;
        auto completion = std::exchange(m_completion, nullptr);
        deleteLater();
        completion(outcome);
    }

    SingleInstance& m_requester;
    SingleInstance::Locations m_locations;
    PeerUserCheck m_peerUser;
    MainQueue& m_queue;
    SingleInstance::Waits m_waits;
    SingleInstance::RaiseCompletion m_completion;
    std::function<void()> m_ending;
    std::unique_ptr<QObject> m_wait;  // the wait that runs; its end goes with it
    Heard m_heard = Heard::nothing;
};

}  // namespace

SingleInstance::Locations SingleInstance::Locations::forUser(const QString& runtimeDirectory,
                                                             const QString& configHome, uint uid) {
    const QString stem = QDir::cleanPath(configHome + QStringLiteral("/Vellumark/Vellumark-%1").arg(uid));
    Locations at{uid, stem + QStringLiteral(".lock"), stem + QStringLiteral(".address"),
                 stem + QStringLiteral(".socket")};
    // Copies with other config folders may share the runtime folder: each socket is named after
    // its lock.
    if (Files::isPrivateDirectoryOf(runtimeDirectory, uid))
        at.serverName = QDir(runtimeDirectory)
                            .filePath(QStringLiteral("Vellumark-%1-%2.socket")
                                          .arg(uid)
                                          .arg(sha256Hex(QFile::encodeName(at.lockFile)).left(8)));
    return at;
}

SingleInstance::SingleInstance(Locations locations, QObject* parent)
    : SingleInstance(std::move(locations), Options{}, parent) {}

SingleInstance::SingleInstance(Locations locations, Options options, QObject* parent)
    : QObject(parent), m_locations(std::move(locations)), m_options(std::move(options)) {}

// The server goes first (it removes the address file and the socket), the lock last, so that a
// copy taking the lock next never loses its own.
SingleInstance::~SingleInstance() {
    if (m_keepLockWhile && m_lock && m_lock->isLocked() && m_keepLockWhile()) {
        // The lock file stays open, and locked, until the process has ended; the next start
        // takes over the lock of a process that has. Until then starts hear that this copy is
        // ending.
        (void)m_lock.release();
        (void)m_thread.release();
        (void)m_ownServer.release();
        return;
    }
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    m_ownServer.reset();
    m_server = nullptr;
}

SingleInstance::Claim SingleInstance::claim() {
    if (m_lock && m_lock->isLocked()) return Claim::acquired;
    if (const auto made = Files::createPrivateDirectory(QFileInfo(m_locations.lockFile).path()); !made) {
        m_error = made.error().description();
        return Claim::unavailable;
    }
    // A lock whose process has ended is stale and taken over; the holder's own lock on the
    // open file keeps a live holder's lock from being taken, however old the file.
    m_lock = std::make_unique<QLockFile>(m_locations.lockFile);
    if (m_lock->tryLock(0)) {
        serve();
        return Claim::acquired;
    }
    if (m_lock->error() == QLockFile::LockFailedError) return Claim::heldElsewhere;
    m_error = m_lock->error() == QLockFile::PermissionError
                  ? FileError{FileError::Kind::PermissionDenied, m_locations.lockFile, {}}.description()
                  : FileError{FileError::Kind::IOError, m_locations.lockFile, QStringLiteral("cannot lock")}.description();
    return Claim::unavailable;
}

bool SingleInstance::holderIsExiting() const {
    qint64 pid = 0;
    if (!m_lock || !m_lock->getLockInfo(&pid, nullptr, nullptr) || pid <= 0) return false;
    // The state in /proc/<pid>/stat follows the name in parentheses, which may hold any byte.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.read(4096);
    const qsizetype nameEnd = line.lastIndexOf(')');
    return nameEnd > 0 && line.size() > nameEnd + 2 && line[nameEnd + 2] == 'Z';
}

void SingleInstance::serve() {
    // Called on the server's thread while this one waits for it; the request is passed on on
    // this object's.
    const auto make = [this](MainQueue& timers) {
        auto server = std::make_unique<SingleInstanceServer>(m_locations, m_options.peerUser, timers, m_ending, [this] {
            const auto passOn = [this] { QMetaObject::invokeMethod(this, [this] { passOnRequest(); }); };
            if (m_options.handOver) return m_options.handOver(passOn);
            passOn();
        });
        m_server = server.get();
        m_listening = server->isListening();
        if (!m_listening) m_error = server->errorString();
        return server;
    };
    if (m_options.serverQueue) {
        m_ownServer = make(*m_options.serverQueue);
        return;
    }
    auto thread = std::make_unique<ServingThread>(make);
    thread->startServing();
    m_thread = std::move(thread);
}

void SingleInstance::passOnRequest() {
    // Asked before the copy began to end (a signal may have come while the request crossed over,
    // before this thread heard of it), or for a window that cannot come back: the start is told
    // to wait for the end, never that a window came.
    if (m_ending->load() || !m_raise || !m_raise()) return markEnding();
    const auto answer = [this, self = QPointer<SingleInstance>(this)](bool stays) {
        if (!self) return;
        if (!stays || m_ending->load()) return markEnding();
        // On the server's own turn, as on its own thread: the end may begin while it crosses.
        QMetaObject::invokeMethod(m_server, [server = m_server] { server->answerRaised(); }, Qt::QueuedConnection);
    };
    if (!m_settle) return answer(true);
    m_settle(answer);
}

void SingleInstance::markReady(Raise raise, Settle settle) {
    m_raise = std::move(raise);
    m_settle = std::move(settle);
    if (m_server) QMetaObject::invokeMethod(m_server, [server = m_server] { server->markReady(); });
}

void SingleInstance::markEnding() {
    m_ending->store(true);
    if (m_server) QMetaObject::invokeMethod(m_server, [server = m_server] { server->markEnding(); });
}

void SingleInstance::requestRaise(MainQueue& queue, Waits waits, RaiseCompletion completion,
                                  std::function<void()> ending) {
    (new RaiseRequest(*this, m_locations, m_options.peerUser, queue, waits, std::move(completion), std::move(ending)))
        ->start();
}

}  // namespace vm
