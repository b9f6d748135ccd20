/*
 * Runs cancellable work and brings its outcome back to the main thread. Copies of a DoctrineTask
 * share one State, which holds the promise, the cancel handlers and the watcher that triggers
 * them. The work classes either use background threads or hold work until it is run by hand.
 */
#include "DoctrineDisciplineUI/DoctrineAsync.h"

#include <QtConcurrent/QtConcurrentRun>

#include "platform/core/BackgroundThreads.h"

namespace vm {

DoctrineTask::DoctrineTask() : m_state(std::make_shared<State>()) {
    m_state->promise.start();
}

DoctrineTask::State::~State() {
    // The watcher may be delivering its own signal; let the event loop delete it.
    if (watcher) watcher.release()->deleteLater();
}

// Later calls do nothing. Handlers and watcher go before the promise finishes, so no cancel
// handler runs afterwards.
void DoctrineTask::finish() const {
    if (m_state->finished) return;
    m_state->finished = true;
    m_state->handlers.clear();
    if (m_state->watcher) {
        m_state->watcher->disconnect();
        m_state->watcher.release()->deleteLater();
    }
    m_state->promise.finish();
}

void DoctrineTask::onCancelled(std::function<void()> handler) const {
    if (m_state->finished) return;
    if (isCancelled()) return handler();
    m_state->handlers.append(std::move(handler));
    // One watcher serves all handlers, so only the first registration creates it.
    if (m_state->watcher) return;
    m_state->watcher = std::make_unique<QFutureWatcher<void>>();
    // The state owns the watcher, so a strong pointer in its connection would keep both alive.
    const std::weak_ptr<State> weak = m_state;
    QObject::connect(m_state->watcher.get(), &QFutureWatcherBase::canceled, [weak] {
        const auto state = weak.lock();
        if (!state || state->finished) return;
        // Taking the list out first lets a handler call finish or onCancelled without changing the
        // list being walked.
        const auto handlers = std::exchange(state->handlers, {});
        for (const auto& run : handlers) run();
    });
    // Set after connecting, so a cancellation already under way still reaches the lambda.
    m_state->watcher->setFuture(m_state->promise.future());
}

QFuture<void> finishedDoctrineOperation() {
    return QtFuture::makeReadyFuture();
}

void awaitFuture(QFuture<void> future, MainQueue& queue, QObject* context, std::function<void(bool)> next) {
    const QPointer<QObject> owner(context ? context : queue.lifetime());
    auto deliver = [&queue, owner, next](bool finished) {
        onMainThread(owner, [&queue, owner, next, finished] {
            queue.post([next, finished] { next(finished); }, owner.data());
        });
    };
    future.then(QtFuture::Launch::Sync, [deliver] { deliver(true); }).onCanceled([deliver] { deliver(false); });
}

void ThreadPoolDoctrineWork::start(std::function<void()> work) {
    // Nothing waits on this future: the work hands its result over itself.
    (void)QtConcurrent::run(backgroundThreads(), std::move(work));
}

void ManualDoctrineWork::start(std::function<void()> work) {
    if (m_runsAtOnce) return work();
    m_pending.append(std::move(work));
}

bool ManualDoctrineWork::runNext() {
    if (m_pending.isEmpty()) return false;
    // Removed before it runs, so the work may itself start or run more.
    const auto work = m_pending.takeFirst();
    work();
    return true;
}

// Work queued during the run is run and counted too: two items, one of which adds a third, return
// 3.
int ManualDoctrineWork::runPending() {
    int ran = 0;
    while (runNext()) ++ran;
    return ran;
}

}  // namespace vm
