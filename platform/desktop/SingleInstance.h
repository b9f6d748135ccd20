#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class QThread;

namespace vm {

class MainQueue;
class SingleInstanceServer;

// The user at the other end of a connected local socket, or none when the system cannot tell.
using PeerUserCheck = std::function<std::optional<uint>(qintptr socketDescriptor)>;
// The system's answer (SO_PEERCRED).
std::optional<uint> peerUserOf(qintptr socketDescriptor);

// One running copy of the program per person. The copy that holds the lock file listens on a
// local socket and writes where beside the lock; a later start that finds the lock held asks it
// there to bring its window forward, or, when that copy is ending, waits for its lock and takes
// it. What arrives on the socket is only ever that request: a fixed few bytes, or nothing at all,
// from the person's own processes.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    struct Locations {
        uint uid = 0;
        QString lockFile;     // in the program's config folder, whatever the environment
        QString addressFile;  // beside the lock: the path the holder listens on
        QString serverName;   // where a holder listens when it can (see `forUser`)
        // Where a holder makes a short folder of its own when it cannot listen at `serverName`.
        QString shortFolderParent = QStringLiteral("/tmp");

        // The lock of the user `uid` sits beside the preferences it guards, in the program's
        // folder below `configHome`. The socket goes in the runtime folder when that is the
        // user's own with mode 0700, under a name of this config folder's own, otherwise
        // beside the lock.
        static Locations forUser(const QString& runtimeDirectory, const QString& configHome, uint uid);
    };

    struct Options {
        // The queue of the server's timers, on the caller's thread. Without one the server runs
        // on a thread of its own, so it answers while the main thread is still starting.
        MainQueue* serverQueue = nullptr;
        // Who is at the other end of a connection, on either side; anyone but `Locations::uid`
        // is turned away.
        PeerUserCheck peerUser = peerUserOf;
        // How a request crosses from the server's thread to this object's; queued there unless
        // a test holds it in flight.
        std::function<void(std::function<void()> passOn)> handOver;
    };

    enum class Claim {
        acquired,       // this process holds the lock
        heldElsewhere,  // another live process holds it
        unavailable,    // no lock could be made (see `errorString`)
    };

    explicit SingleInstance(Locations locations, QObject* parent = nullptr);
    SingleInstance(Locations locations, Options options, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, taking over one left by a process that has ended, and once it is held
    // listens for the requests of later starts. Until `markReady` they are told the window is
    // coming.
    Claim claim();
    // Whether the holder came to listen when it took the lock.
    bool isListening() const { return m_listening; }
    // After a claim found the lock held: whether the process that holds it is ending, its main
    // thread gone while another still runs (a write held by a slow disk), so that nothing of it
    // answers any more and its lock is still held until that thread ends too.
    bool holderIsExiting() const;
    // Why the lock could not be made, or why the holder is not listening.
    QString errorString() const { return m_error; }

    // Brings the window forward for a later start: false when it cannot come back (it has gone,
    // or the program is ending), and the start is then told to wait for this copy's end.
    using Raise = std::function<bool()>;
    // After a raise, says through its argument, once the window system's events that were waiting
    // have been handled (a close of the window among them), whether the window is still there:
    // only then is the start told it came, and otherwise that this copy is ending.
    using Settle = std::function<void(std::function<void(bool stays)>)>;
    // The window exists: a request brings it forward through `raise` from now on, answered once
    // `settle` (when given) says the window stays.
    void markReady(Raise raise, Settle settle = {});
    // The window has closed for good and the process is ending: the window is never brought
    // forward again, and a later start is told to wait for the lock instead.
    void markEnding();
    // The same, from anywhere, a signal handler included: set it, and from then on no start is
    // told the window came. `markEnding` still tells the starts that wait.
    std::atomic<bool>& endingFlag() { return *m_ending; }
    // Work of this process that may still write where the lock guards after the instance has
    // gone (a save stuck on a slow disk that nobody waits for any more): while `writes` says so
    // as the instance goes, the lock and the server that answers "ending" are left to the system,
    // which releases them only once the whole process has ended, its last thread with it.
    void keepLockWhile(std::function<bool()> writes) { m_keepLockWhile = std::move(writes); }

    // A holder that answers that it is ending is waited for as long as it keeps answering so.
    struct Waits {
        double answer = 5;   // for any answer
        double window = 30;  // for the window of a holder that answered it is starting
    };
    enum class RaiseOutcome {
        raised,      // the holder, a process of the same user, brought its window forward
        claimed,     // the holder ended meanwhile, and this process holds the lock now
        unanswered,  // neither happened within the waits
    };
    using RaiseCompletion = std::function<void(RaiseOutcome)>;
    // A later start: asks the holder to bring its window forward, on `queue`'s time. A holder
    // that cannot be reached, or answers that its window is coming, is asked again until the
    // waits end, without holding a connection meanwhile; one that answers that it is ending is
    // asked again while it keeps answering, and `ending` runs the first time it does; whenever
    // the lock is free this process takes it. The completion runs once, never before this call
    // returns.
    void requestRaise(MainQueue& queue, Waits waits, RaiseCompletion completion, std::function<void()> ending = {});

    static inline const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
    static inline const QByteArray kRaiseAnswer = QByteArrayLiteral("raised\n");
    static inline const QByteArray kComingAnswer = QByteArrayLiteral("coming\n");
    static inline const QByteArray kEndingAnswer = QByteArrayLiteral("ending\n");

private:
    void serve();
    void passOnRequest();

    Locations m_locations;
    Options m_options;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QThread> m_thread;
    // On the server's thread; alive while this holds the lock.
    SingleInstanceServer* m_server = nullptr;
    std::unique_ptr<SingleInstanceServer> m_ownServer;  // when it runs on this thread
    bool m_listening = false;
    // Read by the server's thread before it answers, and by this one before it raises.
    std::shared_ptr<std::atomic<bool>> m_ending = std::make_shared<std::atomic<bool>>(false);
    Raise m_raise;
    Settle m_settle;
    std::function<bool()> m_keepLockWhile;
    QString m_error;
};

}  // namespace vm
