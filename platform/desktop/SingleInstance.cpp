#include "platform/desktop/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <utility>

#include "platform/core/Files.h"
#include "platform/core/MainQueue.h"

namespace vm {

namespace {

// How soon a later start tries again when the holder is not listening yet (it has just taken
// the lock and is starting).
constexpr double kRetrySeconds = 0.1;

// One request of a later start, alive until it is answered or its wait ends.
class RaiseRequest final : public QObject {
public:
    RaiseRequest(QString serverName, MainQueue& queue, SingleInstance::RaiseCompletion completion, QObject* parent)
        : QObject(parent), m_serverName(std::move(serverName)), m_queue(queue), m_completion(std::move(completion)) {}

    void start(double seconds) {
        m_queue.postAfter(seconds, [this] { finish(false); }, this);
        connectToHolder();
    }

private:
    void connectToHolder() {
        auto* socket = new QLocalSocket(this);
        auto answer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::connected, socket,
                [socket] { socket->write(SingleInstance::kRaiseRequest); });
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, answer] {
            *answer += socket->read(SingleInstance::kRaiseAnswer.size() - answer->size());
            if (*answer == SingleInstance::kRaiseAnswer) finish(true);
        });
        connect(socket, &QLocalSocket::errorOccurred, socket, [this, socket] {
            socket->deleteLater();
            if (!m_completion) return;
            m_queue.postAfter(kRetrySeconds, [this] { connectToHolder(); }, this);
        });
        socket->connectToServer(m_serverName);
    }

    void finish(bool answered) {
        if (!m_completion) return;
        auto completion = std::exchange(m_completion, nullptr);
        deleteLater();
        completion(answered);
    }

    QString m_serverName;
    MainQueue& m_queue;
    SingleInstance::RaiseCompletion m_completion;
};

}  // namespace

SingleInstance::Locations SingleInstance::Locations::forUser(const QString& runtimeDirectory,
                                                             const QString& configHome, uint uid) {
    const bool usable = QDir::isAbsolutePath(runtimeDirectory) && QFileInfo(runtimeDirectory).isDir();
    const QString folder = usable ? runtimeDirectory : configHome + QStringLiteral("/Vellumark");
    const QString stem = QDir(folder).filePath(QStringLiteral("Vellumark-%1").arg(uid));
    return {stem + QStringLiteral(".lock"), stem + QStringLiteral(".socket")};
}

SingleInstance::SingleInstance(Locations locations, QObject* parent)
    : QObject(parent), m_locations(std::move(locations)) {}

SingleInstance::~SingleInstance() = default;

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
        listen();
        return Claim::acquired;
    }
    if (m_lock->error() == QLockFile::LockFailedError) return Claim::heldElsewhere;
    m_error = m_lock->error() == QLockFile::PermissionError
                  ? FileError{FileError::Kind::PermissionDenied, m_locations.lockFile, {}}.description()
                  : FileError{FileError::Kind::IOError, m_locations.lockFile, QStringLiteral("cannot lock")}.description();
    return Claim::unavailable;
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void SingleInstance::listen() {
    // A socket left behind by a copy that ended; with the lock held nobody else listens there.
    QLocalServer::removeServer(m_locations.serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptRequests);
    if (!m_server->listen(m_locations.serverName)) m_error = m_server->errorString();
}

void SingleInstance::acceptRequests() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto received = std::make_shared<QByteArray>();
        auto read = [this, socket, received] {
            *received += socket->read(kRaiseRequest.size() - received->size());
            // Anything but the request, or more than it, ends the connection unanswered.
            if (!kRaiseRequest.startsWith(*received) || socket->bytesAvailable() > 0) {
                socket->abort();
                return;
            }
            if (*received != kRaiseRequest) return;
            emit raiseRequested();
            socket->write(kRaiseAnswer);
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, socket, read);
        if (socket->bytesAvailable() > 0) read();
    }
}

void SingleInstance::requestRaise(MainQueue& queue, double seconds, RaiseCompletion completion) {
    (new RaiseRequest(m_locations.serverName, queue, std::move(completion), this))->start(seconds);
}

}  // namespace vm
