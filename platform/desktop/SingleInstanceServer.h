#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Files.h"
#include "platform/desktop/SingleInstance.h"

class QLocalServer;
class QLocalSocket;

namespace vm {

class MainQueue;

// Removes the short folders that copies of the user `at.uid` left in `at.shortFolderParent` when
// they were killed: each a folder of that user's alone holding nothing but the program's socket,
// on which nobody listens. A copy that runs, of any config folder, keeps its own.
void removeStaleShortFolders(const SingleInstance::Locations& at);

// The lock holder's end of the socket, on the thread it was made on. It keeps a handful of
// connections at most, closes one that stays silent, turns away other users, and listens again
// when its socket stops or goes; each time it listens it writes where in the address file. A
// request is answered once, and the connection closed: the window came, is coming, or this copy
// is ending.
class SingleInstanceServer final : public QObject {
public:
    // How many connections are kept at once; more are closed as they come.
    static constexpr int kMaxConnections = 8;
    // How long a connection may take to send its request.
    static constexpr double kRequestSeconds = 2.0;
    // How often it makes sure it still listens where the address file says.
    static constexpr double kWatchSeconds = 2.0;

    // `requested` runs on this thread when a request is to be passed on (only once `markReady`
    // was called); `answerRaised` answers it. Once `ending` is set, from any thread, no start is
    // told the window came: each is told the copy is ending.
    SingleInstanceServer(const SingleInstance::Locations& locations, PeerUserCheck peerUser, MainQueue& timers,
                         std::shared_ptr<const std::atomic<bool>> ending, std::function<void()> requested);
    ~SingleInstanceServer() override;

    bool isListening() const;
    QString errorString() const { return m_error; }

    void markReady();
    // The window came forward: every start that waits is told so.
    void answerRaised();
    // From now on every start, those that wait included, is told this copy is ending.
    void markEnding();

private:
    bool listen();
    bool listenAt(const QString& serverName);
    bool stillListening() const;
    void watch();
    void acceptPending();
    void receive(QLocalSocket* socket, const std::shared_ptr<QByteArray>& received);
    void answer(QLocalSocket* socket, const QByteArray& line);
    void drop(QLocalSocket* socket);

    SingleInstance::Locations m_locations;
    PeerUserCheck m_peerUser;
    MainQueue& m_timers;
    std::shared_ptr<const std::atomic<bool>> m_endingFlag;
    std::function<void()> m_requested;
    // The short private folder, when the usual place cannot be listened on.
    std::optional<QTemporaryDir> m_shortFolder;
    std::unique_ptr<QLocalServer> m_server;
    FileStamp m_socket;  // the socket's file as it was made
    QList<QLocalSocket*> m_connections;
    QList<QLocalSocket*> m_waiting;  // sent the request, wait for the window to come forward
    bool m_ready = false;
    bool m_raising = false;
    bool m_ending = false;
    QString m_error;
};

}  // namespace vm
