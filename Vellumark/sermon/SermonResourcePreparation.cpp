/*
 * Starts loads on the shared data service and turns their results into states and answered
 * completions. A prepare call queues its completion, marks the resource as loading and gives the
 * service a callback; that callback leads to runFinished, which stores the final state before the
 * waiting callers hear the result. Four tables keyed by resource hold the states, tasks, request
 * identifiers and completions. The request identifier decides whether a result still counts: a
 * retry overwrites it and a cancel removes it.
 */
#include "Vellumark/sermon/SermonResourcePreparation.h"

#include <QPointer>

#include "Vellumark/common/StatusLine.h"

namespace vm {

SermonResourcePreparation::SermonResourcePreparation(SermonDataAccess service, StatusLine& status,
                                                     QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_status(status) {}

SermonResourcePreparation::~SermonResourcePreparation() {
    // The service may outlive this object: its loads must not be kept running for nobody.
    for (const auto& task : std::as_const(m_tasks)) task->cancel();
}

SermonResourcePreparationState SermonResourcePreparation::sermonResourcePreparationState(
    const SermonDataResource& resource) const {
    return m_states.value(resource, SermonResourcePreparationState::idle());
}

void SermonResourcePreparation::setState(const SermonDataResource& resource,
                                         const SermonResourcePreparationState& state) {
    // A resource without an entry is stored and announced even when the new state is idle. Once
    // stored, setting an equal state emits nothing, so listeners do not redraw without a change.
    const auto found = m_states.constFind(resource);
    if (found != m_states.constEnd() && *found == state) return;
    m_states.insert(resource, state);
    Q_EMIT stateChanged(resource);
}

void SermonResourcePreparation::prepareSermonResource(const SermonDataResource& resource, bool retry,
                                                      Completion completion) {
    using Kind = SermonResourcePreparationState::Kind;
    if (sermonResourcePreparationState(resource).kind == Kind::ready && !retry) {
        if (completion) completion({});
        return;
    }
    // Queued before the loading check below, so a caller who arrives during a run waits for that
    // run. The random key just keeps the entries apart; waiting callers are answered in no set
    // order.
    if (completion) m_completions[resource].insert(QUuid::createUuid(), std::move(completion));
    if (sermonResourcePreparationState(resource).kind == Kind::loading && !retry) return;

    const SharedSermonDataService& shared = m_service();
    if (!shared) {
        // The service's own error is not shown: the person can do nothing about it here.
        setState(resource, SermonResourcePreparationState::failed(kServiceUnavailable));
        finishSermonResourcePreparation(resource, std::unexpected(sermonLookupError(kServiceUnavailable)));
        return;
    }
    // A retry can find a task still running here. Completions already queued stay in place and get
    // the new run's outcome, while the new identifier makes runFinished drop the old run's result.
    if (const auto running = m_tasks.take(resource)) running->cancel();
    const QUuid requestID = QUuid::createUuid();
    m_requestIDs.insert(resource, requestID);
    setState(resource, SermonResourcePreparationState::loading());
    QPointer<SermonResourcePreparation> self(this);
    m_tasks.insert(resource,
                   (*shared)->prepare(resource, retry, [self, resource, requestID](VoidResult result) {
                       if (self) self->runFinished(resource, requestID, result);
                   }));
}

void SermonResourcePreparation::runFinished(const SermonDataResource& resource, const QUuid& requestID,
                                            const VoidResult& result) {
    // A run replaced by a retry, or ended by a cancel, leaves no trace.
    const auto current = m_requestIDs.constFind(resource);
    if (current == m_requestIDs.constEnd() || *current != requestID) return;
    // The task and identifier are removed before the state changes, so a listener or completion
    // that looks sees no running load and can start another.
    const auto task = m_tasks.take(resource);
    m_requestIDs.remove(resource);
    // A run that reports success although its task was cancelled counts as cancelled: it goes to
    // the last branch and ends as idle, not ready.
    if (result && !(task && task->isCancelled())) {
        setState(resource, SermonResourcePreparationState::ready());
        finishSermonResourcePreparation(resource, {});
    } else if (!result && !isCancellation(result.error())) {
        setState(resource, SermonResourcePreparationState::failed(result.error().description()));
        finishSermonResourcePreparation(resource, result);
    } else {
        setState(resource, SermonResourcePreparationState::idle());
        finishSermonResourcePreparation(resource, std::unexpected(Error(SermonPreparationCancelledError())));
    }
}

void SermonResourcePreparation::finishSermonResourcePreparation(const SermonDataResource& resource,
                                                                const VoidResult& result) {
    // Taken out first: a completion may well prepare the resource again.
    const QHash<QUuid, Completion> waiting = m_completions.take(resource);
    for (const Completion& completion : waiting) completion(result);
}

void SermonResourcePreparation::cancelSermonResourcePreparation(const SermonDataResource& resource) {
    if (const auto task = m_tasks.take(resource)) task->cancel();
    m_requestIDs.remove(resource);
    setState(resource, SermonResourcePreparationState::idle());
    finishSermonResourcePreparation(resource, std::unexpected(Error(SermonPreparationCancelledError())));
    m_status.setStatus(resource.displayName() + QStringLiteral(" 자료 준비를 취소했습니다."));
}

void SermonResourcePreparation::cancelAllSermonResourcePreparation() {
    for (const auto& task : std::as_const(m_tasks)) task->cancel();
    m_tasks.clear();
    m_requestIDs.clear();
    // The keys are copied because each completion is outside code that may prepare a resource
    // again and so change the table during the loop.
    const QList<SermonDataResource> waiting = m_completions.keys();
    for (const SermonDataResource& resource : waiting)
        finishSermonResourcePreparation(resource, std::unexpected(Error(SermonPreparationCancelledError())));
    const QList<SermonDataResource> known = m_states.keys();
    for (const SermonDataResource& resource : known) {
        if (m_states.value(resource).kind == SermonResourcePreparationState::Kind::loading)
            setState(resource, SermonResourcePreparationState::idle());
    }
}

void SermonResourcePreparation::resetSermonResourcePreparationStates() {
    const QList<SermonDataResource> known = m_states.keys();
    // Cleared before the signals go out, so a listener that reads the state back gets idle.
    // Running tasks and queued completions are not touched here.
    m_states.clear();
    for (const SermonDataResource& resource : known) Q_EMIT stateChanged(resource);
}

}  // namespace vm
