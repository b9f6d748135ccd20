#pragma once

#include <QObject>

class QWindow;

namespace vm {

// A window that plays another application inside this process (the word-processor stand-in).
// Focus moving from the program's own windows into it is the program going to the background,
// and focus coming back from it the program becoming active. Windows opened over it (its menus
// and dialogs) belong to it too.
void markAsOtherApplicationWindow(QWindow& window);
bool isOtherApplicationWindow(const QWindow* window);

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

// The desktop's events on Linux: activation when the focus comes to one of the program's own
// windows from nowhere (another program) or from a window of another application played in
// this process, waking from logind's "PrepareForSleep" signal on the system bus, and clock
// changes from a real-time timer that the kernel cancels when the clock is set. A missing bus
// or timer only loses that event.
class LinuxSystemEvents : public SystemEvents {
    Q_OBJECT
public:
    explicit LinuxSystemEvents(QObject* parent = nullptr);
    ~LinuxSystemEvents() override;

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep);

private:
    void onFocusWindowChanged(QWindow* window);
    void armClockWatch();
    void onClockWatchReadable();

    int m_clockFd = -1;
    // One of the program's own windows has the focus.
    bool m_active = false;
};

}  // namespace vm
