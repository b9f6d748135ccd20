#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

namespace vm {

// Runs `step` on the main thread: at once when called there, else on a later turn of its event
// loop, through the application, which outlives every window. Work that finished on a pool
// thread comes back this way; neither a main queue nor a context's guard may be touched there.
void onMainThread(std::function<void()> step);

// The main thread's queue of work. Every delay the program makes goes through it,
// so tests can run the same steps in virtual time.
class MainQueue {
public:
    using Task = std::function<void()>;

    virtual ~MainQueue() = default;

    // Runs `task` on a later turn of the main loop, never before the caller returns.
    // When `context` is given and destroyed first, the task is dropped.
    virtual void post(Task task, QObject* context = nullptr) = 0;
    // Runs `task` once, `seconds` from now.
    virtual void postAfter(double seconds, Task task, QObject* context = nullptr) = 0;
};

// The real queue, over the Qt event loop of the main thread.
class QtMainQueue final : public MainQueue {
public:
    QtMainQueue();
    ~QtMainQueue() override;
    void post(Task task, QObject* context = nullptr) override;
    void postAfter(double seconds, Task task, QObject* context = nullptr) override;

private:
    std::unique_ptr<QObject> m_anchor;  // lives on the main thread; tasks run in its context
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
