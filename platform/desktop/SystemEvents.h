#pragma once

#include <QObject>

namespace vm {

// The system events the main view answers: the program became the active application, the
// computer woke from sleep, the system clock was changed.
class SystemEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void becameActive();
    void didWake();
    void clockChanged();
};

// Events raised by hand, for tests.
class ManualSystemEvents : public SystemEvents {
    Q_OBJECT
public:
    using SystemEvents::SystemEvents;

    void sendBecameActive() { Q_EMIT becameActive(); }
    void sendDidWake() { Q_EMIT didWake(); }
    void sendClockChanged() { Q_EMIT clockChanged(); }
};

// The desktop's events on Linux: activation from the application state, waking from logind's
// "PrepareForSleep" signal on the system bus, and clock changes from a real-time timer that
// the kernel cancels when the clock is set. A missing bus or timer only loses that event.
class LinuxSystemEvents : public SystemEvents {
    Q_OBJECT
public:
    explicit LinuxSystemEvents(QObject* parent = nullptr);
    ~LinuxSystemEvents() override;

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep);

private:
    void armClockWatch();
    void onClockWatchReadable();

    int m_clockFd = -1;
};

}  // namespace vm
