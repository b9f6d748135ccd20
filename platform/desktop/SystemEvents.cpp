/*
 * Turns focus changes, a D-Bus signal and a timer descriptor into the three signals of the base
 * class. The constructor subscribes to each source, and from then on the event loop drives the
 * handlers. Focus is judged only when it changes, so a window has to be marked before it receives
 * focus.
 */
#include "platform/desktop/SystemEvents.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>

namespace vm {

namespace {
constexpr char kOtherApplicationProperty[] = "vellumark.otherApplicationWindow";
}  // namespace

void markAsOtherApplicationWindow(QWindow& window) {
    window.setProperty(kOtherApplicationProperty, true);
}

bool isOtherApplicationWindow(const QWindow* window) {
    // Climbs the transient parents, so a dialog over a marked window counts as well; null gives
    // false.
    for (; window; window = window->transientParent()) {
        if (window->property(kOtherApplicationProperty).toBool()) return true;
    }
    return false;
}

LinuxSystemEvents::LinuxSystemEvents(QObject* parent) : SystemEvents(parent) {
    // Qt's application state cannot tell the program from the stand-in that runs in the same
    // process, so activity follows the focus window instead: no focus window is another program.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Starting from the present focus keeps a later move between two own windows from counting
        // as an activation.
        m_active = app->focusWindow() && !isOtherApplicationWindow(app->focusWindow());
        connect(app, &QGuiApplication::focusWindowChanged, this, &LinuxSystemEvents::onFocusWindowChanged);
    }
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
    m_clockFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_clockFd < 0) return;
    armClockWatch();
    auto* notifier = new QSocketNotifier(m_clockFd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { onClockWatchReadable(); });
}

LinuxSystemEvents::~LinuxSystemEvents() {
    if (m_clockFd >= 0) ::close(m_clockFd);
}

void LinuxSystemEvents::onFocusWindowChanged(QWindow* window) {
    const bool active = window && !isOtherApplicationWindow(window);
    // Own window A to B emits nothing; A to null to B emits once, on reaching B.
    const bool becomesActive = active && !m_active;
    m_active = active;
    if (becomesActive) Q_EMIT becameActive();
}

void LinuxSystemEvents::onPrepareForSleep(bool goingToSleep) {
    // The signal carries true before sleep and false after waking.
    if (!goingToSleep) Q_EMIT didWake();
}

// An absolute timer far in the future that is cancelled whenever the real-time clock is set.
void LinuxSystemEvents::armClockWatch() {
    itimerspec spec{};
    // Too distant to expire in practice, so the descriptor becomes readable through cancellation.
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    timerfd_settime(m_clockFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void LinuxSystemEvents::onClockWatchReadable() {
    std::uint64_t expirations = 0;
    const ssize_t read = ::read(m_clockFd, &expirations, sizeof expirations);
    if (read < 0 && errno == ECANCELED) {
        // Armed again before emitting, so a clock change made while the slots run is noticed too.
        armClockWatch();
        Q_EMIT clockChanged();
    }
}

}  // namespace vm
