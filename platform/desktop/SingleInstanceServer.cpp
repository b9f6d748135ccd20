#include "platform/desktop/SingleInstanceServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "platform/core/Files.h"
#include "platform/core/MainQueue.h"

namespace vm {

namespace {

// A folder of its own is made in the short folders' parent when the usual place cannot take
// the socket; the letters are the temporary folder's own.
const QString kShortFolderPrefix = QStringLiteral("vellumark-");
const QRegularExpression kShortFolderName(QStringLiteral("^vellumark-[A-Za-z0-9]{6}$"));

// The socket's name in a short folder.
QString shortSocketName(const SingleInstance::Locations& at) {
    return QFileInfo(at.lockFile).completeBaseName() + QStringLiteral(".socket");
}

// Whether a process listens on the socket at `path`; a socket that cannot be tried counts as one
// that is listened on.
bool someoneListensAt(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return true;
    // A copy that is stopped, or has its queue full, still listens: only a refusal says nobody does.
    const bool refused = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    ::close(fd);
    return !refused;
}

}  // namespace

void removeStaleShortFolders(const SingleInstance::Locations& at) {
    const QString socketName = shortSocketName(at);
    const QDir parent(at.shortFolderParent);
    for (const QString& name : parent.entryList({kShortFolderPrefix + QLatin1Char('*')},
                                                QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString folder = parent.filePath(name);
        if (!kShortFolderName.match(name).hasMatch() || !Files::isPrivateDirectoryOf(folder, at.uid)) continue;
        const QStringList held =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const QString socket = QDir(folder).filePath(socketName);
        struct stat status {};
        if (held != QStringList{socketName} || ::lstat(QFile::encodeName(socket).constData(), &status) != 0 ||
            !S_ISSOCK(status.st_mode) || status.st_uid != at.uid || someoneListensAt(socket))
            continue;
        // Only the user can change the folder; it goes only when empty.
        ::unlink(QFile::encodeName(socket).constData());
        ::rmdir(QFile::encodeName(folder).constData());
    }
}

std::optional<uint> peerUserOf(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

SingleInstanceServer::SingleInstanceServer(const SingleInstance::Locations& locations, PeerUserCheck peerUser,
                                           MainQueue& timers, std::shared_ptr<const std::atomic<bool>> ending,
                                           std::function<void()> requested)
    : m_locations(locations), m_peerUser(std::move(peerUser)), m_timers(timers), m_endingFlag(std::move(ending)),
      m_requested(std::move(requested)) {
    // Before this copy makes one of its own.
    removeStaleShortFolders(m_locations);
    listen();
    m_timers.postAfter(kWatchSeconds, [this] { watch(); }, this);
}

SingleInstanceServer::~SingleInstanceServer() {
    for (QLocalSocket* socket : std::as_const(m_connections)) socket->disconnect(this);
    // Nobody is to look for this copy any more; the lock is still held, so the file is ours.
    QFile::remove(m_locations.addressFile);
    m_server.reset();
}

bool SingleInstanceServer::isListening() const { return m_server && m_server->isListening(); }

bool SingleInstanceServer::listen() {
    m_server.reset();
    m_socket = {};
    // The usual place, in a folder of the user's alone. A socket left there by a copy that
    // ended goes: with the lock held nobody else listens on this name.
    if (Files::isPrivateDirectoryOf(QFileInfo(m_locations.serverName).path(), m_locations.uid)) {
        QLocalServer::removeServer(m_locations.serverName);
        if (listenAt(m_locations.serverName)) return true;
    } else {
        m_error = QStringLiteral("%1: not a folder of this user's alone").arg(QFileInfo(m_locations.serverName).path());
    }
    // Otherwise a short private folder of its own: the usual path may be too long for a socket,
    // or its folder shared or unable to hold one.
    if (!m_shortFolder || !Files::isPrivateDirectoryOf(m_shortFolder->path(), m_locations.uid)) {
        m_shortFolder.reset();
        m_shortFolder.emplace(QDir(m_locations.shortFolderParent).filePath(kShortFolderPrefix + "XXXXXX"));
        if (!m_shortFolder->isValid()) {
            m_error = m_shortFolder->errorString();
            m_shortFolder.reset();
            return false;
        }
    }
    const QString shortName = m_shortFolder->filePath(shortSocketName(m_locations));
    QLocalServer::removeServer(shortName);
    return listenAt(shortName);
}

bool SingleInstanceServer::listenAt(const QString& serverName) {
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName)) {
        m_error = server->errorString();
        return false;
    }
    // A later start finds the socket through the address file, whatever its own environment.
    if (const auto written = Files::writeAtomically(m_locations.addressFile, QFile::encodeName(serverName) + '\n');
        !written) {
        m_error = written.error().description();
        return false;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &SingleInstanceServer::acceptPending);
    m_server = std::move(server);
    m_socket = Files::stampOf(serverName);
    m_error.clear();
    return true;
}

// Qt's server closes for good when it cannot accept (out of descriptors), and the socket's file
// may be removed under it (a cleaner of temporary files).
bool SingleInstanceServer::stillListening() const {
    return isListening() && Files::stampOf(m_server->fullServerName()).isSameFile(m_socket);
}

void SingleInstanceServer::watch() {
    if (!stillListening()) listen();
    m_timers.postAfter(kWatchSeconds, [this] { watch(); }, this);
}

void SingleInstanceServer::acceptPending() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Kept when the server is made again.
        socket->setParent(this);
        if (m_connections.size() >= kMaxConnections ||
            m_peerUser(socket->socketDescriptor()) != std::optional(m_locations.uid)) {
            drop(socket);
            continue;
        }
        m_connections << socket;
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] { receive(socket, received); });
        m_timers.postAfter(
            kRequestSeconds, [this, socket, received] {
                if (*received != SingleInstance::kRaiseRequest) drop(socket);
            },
            socket);
        if (socket->bytesAvailable() > 0) receive(socket, received);
    }
}

void SingleInstanceServer::receive(QLocalSocket* socket, const std::shared_ptr<QByteArray>& received) {
    const QByteArray& request = SingleInstance::kRaiseRequest;
    // Anything but the request, or more than it, ends the connection unanswered.
    if (*received == request) return drop(socket);
    *received += socket->read(request.size() - received->size());
    if (!request.startsWith(*received) || socket->bytesAvailable() > 0) return drop(socket);
    if (*received != request) return;
    // A start that waits for the window or for the end asks again later, so that a crowd of
    // them never fills the connections.
    if (m_ending || m_endingFlag->load()) return answer(socket, SingleInstance::kEndingAnswer);
    if (!m_ready) return answer(socket, SingleInstance::kComingAnswer);
    m_waiting << socket;
    if (!std::exchange(m_raising, true)) m_requested();
}

void SingleInstanceServer::markReady() { m_ready = true; }

void SingleInstanceServer::answerRaised() {
    m_raising = false;
    // Raised by a copy that has begun to end since: its window is going.
    if (m_endingFlag->load()) return markEnding();
    for (QLocalSocket* socket : std::exchange(m_waiting, {})) answer(socket, SingleInstance::kRaiseAnswer);
}

void SingleInstanceServer::markEnding() {
    m_ending = true;
    for (QLocalSocket* socket : std::exchange(m_waiting, {})) answer(socket, SingleInstance::kEndingAnswer);
}

// The connection closes once the line is sent, and goes when the start has it.
void SingleInstanceServer::answer(QLocalSocket* socket, const QByteArray& line) {
    socket->write(line);
    socket->disconnectFromServer();
}

void SingleInstanceServer::drop(QLocalSocket* socket) {
    m_connections.removeOne(socket);
    m_waiting.removeOne(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

}  // namespace vm
