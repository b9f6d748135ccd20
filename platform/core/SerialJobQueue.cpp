#include "platform/core/SerialJobQueue.h"

#include <QThreadPool>
#include <mutex>

namespace vm {

struct SerialJobQueue::Shared {
    mutable std::mutex mutex;
    quint64 nextID = 0;
    // Every job that has not ended, in order; the first one may be running.
    QList<Job> unfinished;
    QList<std::pair<quint64, std::function<void()>>> held;
    // One thread: the pool starts its jobs one at a time, first in, first out.
    std::unique_ptr<QThreadPool> pool;
};

SerialJobQueue::SerialJobQueue(Mode mode) : m_mode(mode), m_shared(std::make_shared<Shared>()) {
    if (mode != Mode::thread) return;
    m_shared->pool = std::make_unique<QThreadPool>();
    m_shared->pool->setMaxThreadCount(1);
}

SerialJobQueue::~SerialJobQueue() {
    if (!m_shared->pool) return;
    // The pool would wait for its stuck thread when destroyed; it is left to the process's end,
    // unless the job has ended after all.
    if (m_abandoned && !m_shared->pool->waitForDone(0)) {
        (void)m_shared->pool.release();
        return;
    }
    // With the queue, whoever else still holds its state (`idleness`).
    m_shared->pool->waitForDone();
    m_shared->pool.reset();
}

quint64 SerialJobQueue::enqueue(const QString& label, std::function<void()> job) {
    quint64 id = 0;
    {
        std::lock_guard lock(m_shared->mutex);
        id = m_shared->nextID++;
        m_shared->unfinished.append({id, label});
        if (m_mode == Mode::held) m_shared->held.append({id, job});
    }
    switch (m_mode) {
        case Mode::thread:
            // The job holds what it needs of the queue, which an abandoned job may outlive.
            m_shared->pool->start([shared = m_shared, id, job = std::move(job)] { runJob(*shared, id, job); });
            break;
        case Mode::inPlace:
            runJob(*m_shared, id, job);
            break;
        case Mode::held:
            break;
    }
    return id;
}

void SerialJobQueue::relabel(quint64 id, const QString& label) {
    std::lock_guard lock(m_shared->mutex);
    for (Job& job : m_shared->unfinished) {
        if (job.id == id) job.label = label;
    }
}

void SerialJobQueue::runJob(Shared& shared, quint64 id, const std::function<void()>& job) {
    try {
        job();
    } catch (...) {
        // The job's own failure is its to report; the queue only goes on with the next one.
    }
    std::lock_guard lock(shared.mutex);
    shared.unfinished.removeIf([id](const Job& entry) { return entry.id == id; });
}

QList<SerialJobQueue::Job> SerialJobQueue::unfinishedJobs() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->unfinished;
}

QStringList SerialJobQueue::unfinished() const {
    QStringList labels;
    for (const Job& job : unfinishedJobs()) labels.append(job.label);
    return labels;
}

std::function<bool()> SerialJobQueue::idleness() const {
    return [shared = m_shared] {
        std::lock_guard lock(shared->mutex);
        return shared->unfinished.isEmpty();
    };
}

bool SerialJobQueue::waitUntilIdle(int milliseconds) {
    if (m_shared->pool) return m_shared->pool->waitForDone(milliseconds) && isIdle();
    return isIdle();
}

void SerialJobQueue::abandon() {
    // Jobs asked for later still run, behind the stuck one; only the end no longer waits.
    m_abandoned = true;
}

bool SerialJobQueue::runNext() {
    std::pair<quint64, std::function<void()>> next;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->held.isEmpty()) return false;
        next = m_shared->held.takeFirst();
    }
    runJob(*m_shared, next.first, next.second);
    return true;
}

int SerialJobQueue::runAll() {
    int ran = 0;
    while (runNext()) ++ran;
    return ran;
}

}  // namespace vm
