#include "platform/core/MainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cmath>

namespace vm {

namespace {

// Made once on the main thread and never destroyed: posting to it from another thread is safe at
// every moment, also while the application object is being torn down (it clears its instance
// before it waits for the thread pool). What is posted after the main loop has ended never runs.
std::atomic<QObject*> g_hops{nullptr};

}  // namespace

void prepareMainThreadHops() {
    if (g_hops.load()) return;
    auto* hops = new QObject;  // lives as long as the process
    // A queue made first on another thread (a server's own) still answers on the main thread.
    if (const QCoreApplication* application = QCoreApplication::instance())
        hops->moveToThread(application->thread());
    QObject* expected = nullptr;
    if (!g_hops.compare_exchange_strong(expected, hops)) delete hops;
}

void onMainThread(const QPointer<QObject>& owner, std::function<void()> step) {
    QObject* hops = g_hops.load();
    if (!hops) return;  // no main queue was ever made: nothing on the main thread to answer
    if (QThread::currentThread() == hops->thread()) {
        if (owner) step();
        return;
    }
    QMetaObject::invokeMethod(
        hops,
        [owner, step = std::move(step)] {
            if (owner) step();
        },
        Qt::QueuedConnection);
}

MainQueue::MainQueue() : m_lifetime(std::make_unique<QObject>()) { prepareMainThreadHops(); }
MainQueue::~MainQueue() = default;

void QtMainQueue::post(Task task, QObject* context) { postAfter(0.0, std::move(task), context); }

void QtMainQueue::postAfter(double seconds, Task task, QObject* context) {
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
    QObject* receiver = context ? context : lifetime();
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
