/*
 * Turns the callbacks of the citation transport into futures. `commit` and `copy` share one answer
 * with their callback and resolve it there, while `cancel` passes the ticket on and returns a
 * finished future. `prepare` also follows the caller's cancellation: a shared state joins it with
 * the transport's reply, and whichever is handled first gives the answer. The callbacks hold that
 * state and the plain transport and queue pointers, not the adapter, so transport and queue must
 * outlive every outstanding call.
 */
#include "Vellumark/doctrine/PagesDoctrineCitationHostAdapter.h"

#include <QFutureWatcher>
#include <QPromise>
#include <memory>

namespace vm {

namespace {

// QPromise cannot be copied, so it sits behind a shared pointer and callbacks that hold an answer
// can be. `resolve` both adds the value and finishes, so it is meant for one call per answer.
template <class T>
struct Answer {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    Answer() { promise->start(); }
    QFuture<T> future() const { return promise->future(); }
    void resolve(T value) const {
        promise->addResult(std::move(value));
        promise->finish();
    }
};

// One running preparation: the transport's handle once it is known, the answer still to give,
// and whether it was given.
struct CitationPreparationState {
    std::optional<PagesCitationPreparationRequest> request;
    std::optional<Answer<CitationPreparationResult>> continuation;
    bool didFinish = false;
    // Watches the caller's future for cancellation until the answer is given.
    std::unique_ptr<QFutureWatcher<CitationPreparationResult>> cancellationWatcher;

    // True when an answer given now would reach nobody: one was given, or the caller cancelled.
    bool answerIsLost() const { return didFinish || (continuation && continuation->future().isCanceled()); }

    void finish(CitationPreparationResult result) {
        if (didFinish) return;
        // Set before the answer is given, because resolving can run the caller's continuation at
        // once, and a call that leads back here must find the work done.
        didFinish = true;
        if (continuation) {
            continuation->resolve(std::move(result));
            continuation.reset();
        }
        // The connected lambda holds the state that owns this watcher. Disconnecting and releasing
        // it breaks that circle, which would otherwise keep both alive.
        if (cancellationWatcher) {
            cancellationWatcher->disconnect();
            cancellationWatcher.release()->deleteLater();
        }
    }
};

}  // namespace

PagesDoctrineCitationHostAdapter::PagesDoctrineCitationHostAdapter(PagesCitationTransport& transport,
                                                                   MainQueue& queue)
    : m_transport(&transport), m_queue(&queue) {}

QFuture<CitationPreparationResult> PagesDoctrineCitationHostAdapter::prepare(const CitationPayload& payload) {
    auto state = std::make_shared<CitationPreparationState>();
    // The answer exists before the transport is asked, so an answer given during the call
    // still reaches the caller.
    state->continuation.emplace();
    // Taken now, since `finish` clears `continuation` and may do so before the transport's call
    // returns.
    const QFuture<CitationPreparationResult> future = state->continuation->future();

    state->cancellationWatcher = std::make_unique<QFutureWatcher<CitationPreparationResult>>();
    QObject::connect(state->cancellationWatcher.get(), &QFutureWatcherBase::canceled,
                     [state, transport = m_transport, queue = m_queue] {
                         // A reply may have been handled before this runs, hence the test of
                         // `didFinish`. Without a known request there is nothing to withdraw, but
                         // the caller is still answered.
                         queue->post([state, transport] {
                             if (state->didFinish) return;
                             if (state->request)
                                 transport->cancelDoctrineCitationPreparation(*state->request);
                             state->finish(CitationHostFailure(CitationHostFailure::Code::cancelled,
                                                               kPreparationCancelled));
                         });
                     });
    state->cancellationWatcher->setFuture(future);

    state->request = m_transport->prepareDoctrineCitationInsertion(
        payload, [state, transport = m_transport](Result<PreparedCitation> result) {
            // A reply can arrive after the caller cancelled but before the posted handler ran;
            // `didFinish` is still false then, so the future is asked too. The ticket is withdrawn
            // here, and `finish` below still closes the promise, whose value is dropped.
            if (result && state->answerIsLost()) {
                // Nobody will ever see this preview, so nobody could commit or cancel its ticket.
                transport->cancelDoctrineCitationInsertion(result->ticket());
            }
            if (result) return state->finish(std::move(*result));
            state->finish(PagesCitationOperations::doctrineFailure(result.error()));
        });
    return future;
}

QFuture<CitationCommitResult> PagesDoctrineCitationHostAdapter::commit(const CitationHostTicket& ticket) {
    const Answer<CitationCommitResult> answer;
    m_transport->commitDoctrineCitationInsertion(ticket, [answer](VoidResult result) {
        if (result) return answer.resolve(CitationCommitResult::confirmed());
        const auto* commitError = result.error().as<PagesCitationCommitError>();
        // A send without confirmation is neither a success nor a failure, so it keeps its own
        // result and description. Any other error ends as `failed`.
        if (commitError && commitError->kind() == PagesCitationCommitError::Kind::sentUnconfirmed) {
            return answer.resolve(CitationCommitResult::sentUnconfirmed(commitError->description()));
        }
        answer.resolve(
            CitationCommitResult::failed(PagesCitationOperations::doctrineFailure(result.error())));
    });
    return answer.future();
}

QFuture<void> PagesDoctrineCitationHostAdapter::cancel(const CitationHostTicket& ticket) {
    m_transport->cancelDoctrineCitationInsertion(ticket);
    // Finished from the start: it tells the caller nothing about how the withdrawal went.
    return QtFuture::makeReadyFuture();
}

QFuture<CitationCopyResult> PagesDoctrineCitationHostAdapter::copy(const CitationPayload& payload) {
    const Answer<CitationCopyResult> answer;
    m_transport->copyDoctrineCitation(payload, [answer](bool copied) {
        // The transport reports only yes or no, so each failed copy carries the same text.
        answer.resolve(copied ? CitationCopyResult::confirmed()
                              : CitationCopyResult::failed(
                                    CitationHostFailure(CitationHostFailure::Code::copyFailed, kCopyFailed)));
    });
    return answer.future();
}

}  // namespace vm
