#include "platform/core/MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace vm {

void onMainThread(std::function<void()> step) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() == application->thread()) return step();
    QMetaObject::invokeMethod(application, std::move(step), Qt::QueuedConnection);
}

QtMainQueue::QtMainQueue() : m_anchor(std::make_unique<QObject>()) {}
QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(Task task, QObject* context) { postAfter(0.0, std::move(task), context); }

void QtMainQueue::postAfter(double seconds, Task task, QObject* context) {
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
    QObject* receiver = context ? context : m_anchor.get();
    QTimer::singleShot(ms, receiver, [task = std::move(task)] { task(); });
}

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

ManualClock::ManualClock(QDateTime start) : m_now(std::move(start)) {}

ManualMainQueue::ManualMainQueue(ManualClock* clock) : m_clock(clock) {}

void ManualMainQueue::post(Task task, QObject* context) { postAfter(0.0, std::move(task), context); }

void ManualMainQueue::postAfter(double seconds, Task task, QObject* context) {
    const double due = m_now + (seconds > 0 ? seconds : 0.0);
    m_tasks.emplace(std::make_pair(due, m_sequence++), Entry{std::move(task), context, context != nullptr});
}

double ManualMainQueue::nextDueTime() const { return m_tasks.empty() ? -1.0 : m_tasks.begin()->first.first; }

void ManualMainQueue::moveTo(double time) {
    if (time <= m_now) return;
    if (m_clock) m_clock->advance(time - m_now);
    m_now = time;
}

bool ManualMainQueue::runOne(double limit) {
    if (m_tasks.empty()) return false;
    auto it = m_tasks.begin();
    if (it->first.first > limit) return false;
    moveTo(it->first.first);
    Entry entry = std::move(it->second);
    m_tasks.erase(it);
    if (entry.hasContext && entry.context.isNull()) return true;  // owner gone: dropped
    entry.task();
    return true;
}

int ManualMainQueue::runPending() {
    int ran = 0;
    while (runOne(m_now)) ++ran;
    return ran;
}

int ManualMainQueue::advance(double seconds) {
    const double target = m_now + seconds;
    int ran = 0;
    while (runOne(target)) ++ran;
    moveTo(target);
    return ran;
}

int ManualMainQueue::runUntilIdle(int maxTasks) {
    int ran = 0;
    while (ran < maxTasks && runOne(std::numeric_limits<double>::infinity())) ++ran;
    return ran;
}

}  // namespace vm
