/*
 * Lets one thread stop work on another: copies of a token share one State, whose mutex ensures
 * that a handler either waits for the first cancel or runs at once.
 */
#include "platform/core/Cancellation.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>
#include <vector>

namespace vm {

struct CancellationToken::State {
    std::atomic<bool> cancelled{false};
    QMutex mutex;
    std::vector<std::function<void()>> handlers;
};

CancellationToken::CancellationToken() : m_state(std::make_shared<State>()) {}

void CancellationToken::cancel() const {
    std::vector<std::function<void()>> toRun;
    {
        QMutexLocker lock(&m_state->mutex);
        if (m_state->cancelled.exchange(true))
            return;
        toRun.swap(m_state->handlers);
    }
    // Run with the mutex released: it is not recursive, so a handler calling back into this
    // token's onCancel or cancel would otherwise deadlock.
    for (auto& handler : toRun) handler();
}

bool CancellationToken::isCancelled() const {
    return m_state->cancelled.load();
}

void CancellationToken::onCancel(std::function<void()> handler) const {
    {
        QMutexLocker lock(&m_state->mutex);
        if (!m_state->cancelled.load()) {
            m_state->handlers.push_back(std::move(handler));
            return;
        }
    }
    handler();
}

}  // namespace vm
