#pragma once

// How the reader waits: one operation is one `DoctrineTask` whose future the caller holds
// (cancelling that future cancels the operation, which notices at its next check), every wait
// answers on a later main-queue turn, and blocking work (data-source queries, pack installs)
// runs on the thread pool through one `DoctrineWorkQueue` that tests replace.

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QPromise>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/MainQueue.h"

namespace vm {

// One running operation. Copies share it. Main thread only.
class DoctrineTask {
public:
    DoctrineTask();

    QFuture<void> future() const { return m_state->promise.future(); }
    // The caller cancelled the future.
    bool isCancelled() const { return m_state->promise.isCanceled(); }
    // Ends the operation; later calls do nothing.
    void finish() const;
    // Runs `handler` once the caller cancels, at once when it already has. A cancellation is
    // noticed through the event loop, so the handler runs on a later turn; never after `finish`.
    void onCancelled(std::function<void()> handler) const;

private:
    struct State {
        QPromise<void> promise;
        bool finished = false;
        QList<std::function<void()>> handlers;
        std::unique_ptr<QFutureWatcher<void>> watcher;
        ~State();
    };
    std::shared_ptr<State> m_state;
};

// A future that has already ended, for operations that stop before their first wait.
QFuture<void> finishedDoctrineOperation();

// Calls `next` on a later main-queue turn with the future's result, or with nothing when the
// future was cancelled (a cancelled future's result is dropped). With a context, nothing is
// called once the context is gone. The future may finish on any thread: neither the main
// queue nor the context is touched until the result is back on the main thread.
template <class T>
void awaitFuture(QFuture<T> future, MainQueue& queue, QObject* context,
                 std::function<void(std::optional<T>)> next) {
    // Without a context of its own, the answer lives as long as the queue it comes through.
    const QPointer<QObject> owner(context ? context : queue.lifetime());
    auto deliver = [&queue, owner, next](std::optional<T> value) {
        onMainThread(owner, [&queue, owner, next, value = std::move(value)]() mutable {
            queue.post([next, value = std::move(value)]() mutable { next(std::move(value)); }, owner.data());
        });
    };
    future.then(QtFuture::Launch::Sync, [deliver](QFuture<T> finished) { deliver(finished.result()); })
        .onCanceled([deliver] { deliver(std::nullopt); });
}

// The same for a future without a result: `next` learns whether it ended uncancelled.
void awaitFuture(QFuture<void> future, MainQueue& queue, QObject* context, std::function<void(bool)> next);

// An outcome that several waiters may await (a Qt future keeps only one continuation). Copies
// share it. Main thread only.
template <class T>
class DoctrineOutcome {
public:
    bool isResolved() const { return m_state->value.has_value(); }
    // The first value stands; waiters hear it on a later main-queue turn.
    void resolve(T value) const {
        if (m_state->value) return;
        m_state->value = std::move(value);
        const auto waiters = std::exchange(m_state->waiters, {});
        for (const auto& waiter : waiters) waiter();
    }
    void whenResolved(MainQueue& queue, QObject* context, std::function<void(T)> next) const {
        const QPointer<QObject> guard(context);
        const bool guarded = context != nullptr;
        auto deliver = [&queue, guard, guarded, next = std::move(next), state = m_state] {
            queue.post([guard, guarded, next, state] {
                if (guarded && !guard) return;
                next(*state->value);
            });
        };
        if (m_state->value) return deliver();
        m_state->waiters.append(std::move(deliver));
    }

private:
    struct State {
        std::optional<T> value;
        QList<std::function<void()>> waiters;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Runs blocking work away from the main thread. The work must not touch main-thread objects;
// its result is read through the future it gives.
class DoctrineWorkQueue {
public:
    virtual ~DoctrineWorkQueue() = default;

    template <class F>
    auto run(F work) -> QFuture<std::invoke_result_t<F>> {
        using T = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        start([promise, work = std::move(work)]() mutable {
            promise->addResult(work());
            promise->finish();
        });
        return future;
    }

protected:
    virtual void start(std::function<void()> work) = 0;
};

// The program's: Qt's thread pool.
class ThreadPoolDoctrineWork final : public DoctrineWorkQueue {
protected:
    void start(std::function<void()> work) override;
};

// For tests: keeps the work until the test runs it on the calling thread, or runs it at once
// when told to.
class ManualDoctrineWork final : public DoctrineWorkQueue {
public:
    void setRunsAtOnce(bool atOnce) { m_runsAtOnce = atOnce; }
    // Runs what is waiting, in order, and what that work queues; how many ran.
    int runPending();
    // Runs only the oldest waiting piece.
    bool runNext();
    qsizetype pendingCount() const { return m_pending.size(); }

protected:
    void start(std::function<void()> work) override;

private:
    bool m_runsAtOnce = true;
    QList<std::function<void()>> m_pending;
};

// What a reader model needs of the program beyond its three contracts.
struct DoctrineReaderEnvironment {
    MainQueue* queue = nullptr;
    const Clock* clock = nullptr;
    std::shared_ptr<DoctrineWorkQueue> work;
};

}  // namespace vm
