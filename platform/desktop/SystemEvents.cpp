#include "platform/desktop/SystemEvents.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <limits>

namespace vm {

LinuxSystemEvents::LinuxSystemEvents(QObject* parent) : SystemEvents(parent) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) Q_EMIT becameActive();
        });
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

void LinuxSystemEvents::onPrepareForSleep(bool goingToSleep) {
    if (!goingToSleep) Q_EMIT didWake();
}

// An absolute timer far in the future that is cancelled whenever the real-time clock is set.
void LinuxSystemEvents::armClockWatch() {
    itimerspec spec{};
    spec.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    timerfd_settime(m_clockFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void LinuxSystemEvents::onClockWatchReadable() {
    std::uint64_t expirations = 0;
    const ssize_t read = ::read(m_clockFd, &expirations, sizeof expirations);
    if (read < 0 && errno == ECANCELED) {
        armClockWatch();
        Q_EMIT clockChanged();
    }
}

}  // namespace vm
