#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vm {

// Jobs on one file, one at a time, in the order they were asked for, away from the main thread:
// each job starts once every job before it has ended, without waiting for the main thread, so
// that closing the window can wait for all that is left. A job that fails or throws ends there;
// the jobs after it run as usual. Jobs hand their answers back themselves (`onMainThread`).
class SerialJobQueue {
public:
    // `thread`: the queue's own worker thread. `inPlace`: each job runs at once, in `enqueue`, on
    // the calling thread. `held`: jobs wait until `runNext` runs them on the calling thread (tests).
    enum class Mode { thread, inPlace, held };

    explicit SerialJobQueue(Mode mode = Mode::thread);
    // Waits for the job that runs, unless `abandon` was called.
    ~SerialJobQueue();
    SerialJobQueue(const SerialJobQueue&) = delete;
    SerialJobQueue& operator=(const SerialJobQueue&) = delete;

    // A job that has not ended, and what it writes.
    struct Job {
        quint64 id = 0;
        QString label;
        bool operator==(const Job&) const = default;
    };

    // `label` says what the job writes, for `unfinished`. Answers the job's identifier.
    quint64 enqueue(const QString& label, std::function<void()> job);
    // The job writes more than it was asked for first (work that joined it before it started).
    void relabel(quint64 id, const QString& label);
    // The jobs that have not ended, the running one first.
    QList<Job> unfinishedJobs() const;
    // Their labels.
    QStringList unfinished() const;
    bool isIdle() const { return unfinished().isEmpty(); }
    // The same question, for as long as the caller keeps it, past the queue's own end: an
    // abandoned job may outlive the queue, and write on.
    std::function<bool()> idleness() const;
    // Blocks until every job asked for so far has ended, at most `milliseconds`; whether they
    // all did. For the end of the program only: nothing else waits on the queue.
    bool waitUntilIdle(int milliseconds);
    // The program is ending with a job stuck (a device that does not answer): the queue no
    // longer waits for it when it goes.
    void abandon();

    // Held mode: runs the oldest waiting job; false when none waits.
    bool runNext();
    int runAll();

private:
    struct Shared;
    static void runJob(Shared& shared, quint64 id, const std::function<void()>& job);

    Mode m_mode;
    bool m_abandoned = false;
    std::shared_ptr<Shared> m_shared;
};

}  // namespace vm
