#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

namespace vm {

// The one way back to the main thread from any other. `step` runs on the main thread while
// `owner`, an object of the main thread, still exists: at once when called there, else on a
// later turn of the main loop, and never once the owner is gone or the application has ended.
// The owner's guard is made on the main thread, before the work leaves it (an object that may be
// dying is never looked at from another thread); the hop itself is posted to an object that lives
// as long as the process, so the call is safe at any moment of shut-down.
void onMainThread(const QPointer<QObject>& owner, std::function<void()> step);
// Makes the object that carries the hops, on the main thread; every main queue does so when it is
// made, before any work leaves the main thread.
void prepareMainThreadHops();

// The main thread's queue of work. Every delay the program makes goes through it,
// so tests can run the same steps in virtual time.
class MainQueue {
public:
    using Task = std::function<void()>;

    MainQueue();
    virtual ~MainQueue();

    // An object of the main thread that lives exactly as long as the queue: the owner of work
    // that answers through the queue but has no owner of its own.
    QObject* lifetime() const { return m_lifetime.get(); }

    // Runs `task` on a later turn of the main loop, never before the caller returns.
    // When `context` is given and destroyed first, the task is dropped.
    virtual void post(Task task, QObject* context = nullptr) = 0;
    // Runs `task` once, `seconds` from now.
    virtual void postAfter(double seconds, Task task, QObject* context = nullptr) = 0;

private:
    std::unique_ptr<QObject> m_lifetime;
};

// The real queue, over the Qt event loop of the main thread.
class QtMainQueue final : public MainQueue {
public:
    void post(Task task, QObject* context = nullptr) override;
    void postAfter(double seconds, Task task, QObject* context = nullptr) override;
};

// The clock the program reads. The system one, or a settable one for tests.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'781'000'000, Qt::UTC));
    QDateTime now() const override { return m_now; }
    void set(QDateTime time) { m_now = std::move(time); }
    void advance(double seconds) { m_now = m_now.addMSecs(qRound64(seconds * 1000.0)); }

private:
    QDateTime m_now;
};

// A queue in virtual time for tests. Nothing runs until the test asks: `runPending`
// runs what is due now, `advance` moves virtual time forward running what falls due
// in order, `runUntilIdle` runs everything, jumping time to each next due task.
// When given a clock, the clock follows virtual time.
class ManualMainQueue final : public MainQueue {
public:
    explicit ManualMainQueue(ManualClock* clock = nullptr);

    void post(Task task, QObject* context = nullptr) override;
    void postAfter(double seconds, Task task, QObject* context = nullptr) override;

    // Virtual seconds since the queue was made.
    double now() const { return m_now; }
    // Runs every task due at the current virtual time, including those they post for now.
    int runPending();
    // Runs the first task due now, as one turn of the event loop would; false when none is due.
    bool runNextDue() { return runOne(m_now); }
    // Moves virtual time forward by `seconds`, running tasks in due order.
    int advance(double seconds);
    // Runs until nothing is left, moving time to each next task; stops after `maxTasks`.
    int runUntilIdle(int maxTasks = 100000);
    bool isIdle() const { return m_tasks.empty(); }
    std::size_t pendingCount() const { return m_tasks.size(); }
    // Due time of the next task, in virtual seconds, or a negative value when idle.
    double nextDueTime() const;

private:
    struct Entry {
        Task task;
        QPointer<QObject> context;
        bool hasContext = false;
    };
    bool runOne(double limit);
    void moveTo(double time);

    ManualClock* m_clock;
    double m_now = 0.0;
    unsigned long long m_sequence = 0;
    std::map<std::pair<double, unsigned long long>, Entry> m_tasks;
};

}  // namespace vm
