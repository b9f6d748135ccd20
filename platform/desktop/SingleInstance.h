#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLockFile;
class QLocalServer;

namespace vm {

class MainQueue;

// One running copy of the program per person. The copy that holds the lock file listens on a
// local socket; a later start that finds the lock held asks it there to bring its window
// forward. What arrives on the socket is only ever that request: a fixed few bytes, or
// nothing at all.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    struct Locations {
        QString lockFile;
        QString serverName;  // the socket's full path

        // The lock and the socket of the user `uid`: in the runtime folder when it is an
        // absolute path to a folder, otherwise in the program's folder below `configHome`.
        static Locations forUser(const QString& runtimeDirectory, const QString& configHome, uint uid);
    };

    enum class Claim {
        acquired,       // this process holds the lock
        heldElsewhere,  // another live process holds it
        unavailable,    // no lock could be made (see `errorString`)
    };

    explicit SingleInstance(Locations locations, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, taking over one left by a process that has ended, and once it is held
    // listens for the requests of later starts (only this user can reach the socket).
    Claim claim();
    bool isListening() const;
    // Why the lock could not be made, or why the holder is not listening.
    QString errorString() const { return m_error; }

    using RaiseCompletion = std::function<void(bool answered)>;
    // A later start: asks the holder to bring its window forward. `answered` is false when no
    // answer came within `seconds` of `queue`'s time; until then a holder not listening yet is
    // tried again. The completion runs once, never before this call returns.
    void requestRaise(MainQueue& queue, double seconds, RaiseCompletion completion);

    static inline const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
    static inline const QByteArray kRaiseAnswer = QByteArrayLiteral("raised\n");

signals:
    // A later start asked; it is answered once the connected slots have run.
    void raiseRequested();

private:
    void listen();
    void acceptRequests();

    Locations m_locations;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QString m_error;
};

}  // namespace vm
