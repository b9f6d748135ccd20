/*
 * Carries a citation to the host adapter and writes each answer into observable fields. A
 * preparation runs from prepare through askHost to receivePreparation, and apply then commits the
 * preview stored there. The number m_generation rises with each accepted prepare, each commit and
 * each dismissal, and a preparation or copy answer holding an older number no longer changes the
 * sheet. Tickets entered in m_consumed are neither committed again nor withdrawn.
 */
#include "DoctrineDisciplineUI/DoctrineCitationFlow.h"

#include "doctrinecore/DoctrineValues.h"

namespace vm {

namespace {

// Stores the value and sends its field's signal, unless it is equal to the stored one.
template <class T>
void assign(DoctrineCitationFlow& flow, T& field, T value, void (DoctrineCitationFlow::*signal)()) {
    if (field == value) return;
    // The field is written before the signal goes out, so a slot that reads it back sees the new
    // value.
    field = std::move(value);
    Q_EMIT(flow.*signal)();
}

// Lets a host future that ended without a result take the same path as a host that answered with a
// failure.
CitationHostFailure preparationCancelled() {
    return CitationHostFailure(CitationHostFailure::Code::cancelled, DoctrineCitationFlow::kPreparationCancelled);
}

}  // namespace

DoctrineCitationFlow::DoctrineCitationFlow(std::shared_ptr<CitationHostAdapter> host, MainQueue& queue,
                                           QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_queue(queue) {}

QFuture<void> DoctrineCitationFlow::prepare(const CitationPayload& payload) {
    DoctrineTask task;
    // A refused call gets a future that has already ended, and no field changes.
    if (m_phase == Phase::committing || m_needsDocumentInspection) {
        task.finish();
        return task.future();
    }
    // Raised before any field changes, so an earlier preparation is already stale. If the first
    // call holds 1 and the second 2, the answer to the first finds 2 and only has its ticket
    // withdrawn.
    const qint64 generation = ++m_generation;
    // Copied because the next line clears the field while the ticket is still needed for the
    // withdrawal.
    const std::optional<PreparedCitation> old = m_preview;
    setPreview(std::nullopt);
    setPayload(payload);
    setPresented(true);
    setPhase(Phase::preparing);
    setMessage(std::nullopt);
    // The old preview is withdrawn before the host is asked again; a committed one stays.
    if (old && !m_consumed.contains(old->ticket())) {
        // The host is asked whatever the withdrawal's result was, since cancelAtHost ignores it.
        cancelAtHost(old->ticket(), [this, task, payload, generation] { askHost(task, payload, generation); });
    } else {
        askHost(task, payload, generation);
    }
    return task.future();
}

void DoctrineCitationFlow::askHost(const DoctrineTask& task, const CitationPayload& payload, qint64 generation) {
    // A newer prepare or a dismissal may have come in while the old ticket was being withdrawn;
    // the host is then not asked at all.
    if (m_generation != generation) return task.finish();
    if (task.isCancelled()) {
        endCancelledPreparation(generation);
        return task.finish();
    }
    // Copies of a QFuture share one state, so cancelling the copy held by the handler below
    // cancels this request.
    QFuture<CitationPreparationResult> answer = m_host->prepare(payload);
    // The caller giving up reaches the host, which withdraws its preview.
    task.onCancelled([answer]() mutable { answer.cancel(); });
    awaitFuture<CitationPreparationResult>(
        answer, m_queue, this, [this, task, payload, generation](std::optional<CitationPreparationResult> result) {
            // A cancelled answer carries no result: it is the host's cancelled preparation.
            receivePreparation(task, payload, generation,
                               result ? std::move(*result) : CitationPreparationResult(preparationCancelled()));
        });
}

void DoctrineCitationFlow::receivePreparation(const DoctrineTask& task, const CitationPayload& payload,
                                              qint64 generation, CitationPreparationResult result) {
    const auto* prepared = std::get_if<PreparedCitation>(&result);
    // Superseded and cancelled preparations share this branch. endCancelledPreparation checks the
    // number itself, so a superseded one changes no field.
    if (m_generation != generation || task.isCancelled()) {
        // Nobody will show this answer; a preview's ticket must not stay behind at the host.
        if (prepared) {
            // The task ends only after the host has answered the withdrawal, so whoever waits on
            // prepare also waits for that.
            return cancelAtHost(prepared->ticket(), [this, task, generation] {
                endCancelledPreparation(generation);
                task.finish();
            });
        }
        endCancelledPreparation(generation);
        return task.finish();
    }
    // The sheet stays open here, showing the host's failure message in the idle phase.
    if (!prepared) {
        setPhase(Phase::idle);
        setMessage(std::get<CitationHostFailure>(result).message);
        return task.finish();
    }
    // The preview must belong to exactly what was asked: the same payload, a fingerprint equal to
    // the one computed from the request, equal rendered text, and a ticket not yet used for a
    // commit.
    const bool accepted =
        prepared->payload() == payload && prepared->payloadFingerprint() == payload.fingerprint() &&
        doctrine_detail::fieldEqual(prepared->payload().renderedText(), payload.renderedText()) &&
        !m_consumed.contains(prepared->ticket());
    if (accepted) {
        setPreview(*prepared);
        setPhase(Phase::preview);
        setPresented(true);
        return task.finish();
    }
    // The number is checked again after the wait, because a dismissal in between has already
    // closed the sheet and a newer preparation owns it.
    cancelAtHost(prepared->ticket(), [this, task, generation] {
        if (m_generation == generation) {
            setPhase(Phase::idle);
            setMessage(kPreviewChanged);
        }
        task.finish();
    });
}

void DoctrineCitationFlow::endCancelledPreparation(qint64 generation) {
    // Only the current preparation owns the sheet; a superseded one leaves it to its successor.
    if (m_generation != generation) return;
    setPhase(Phase::idle);
    setMessage(kPreparationCancelled);
}

// Runs `then` whether or not the host could cancel; it is not run once the flow is gone.
void DoctrineCitationFlow::cancelAtHost(const CitationHostTicket& ticket, std::function<void()> then) {
    awaitFuture(m_host->cancel(ticket), m_queue, this, [then = std::move(then)](bool) { then(); });
}

void DoctrineCitationFlow::dismiss() {
    // Makes preparations and copies under way stale. A commit's answer does not compare this
    // number, so it still lands.
    ++m_generation;
    if (m_phase == Phase::committing) return;
    const std::optional<PreparedCitation> old = m_preview;
    setPreview(std::nullopt);
    setPayload(std::nullopt);
    setPresented(false);
    setPhase(Phase::idle);
    // After a commit the stored preview keeps its consumed ticket, and withdrawing that one would
    // be wrong.
    if (old && !m_consumed.contains(old->ticket())) {
        // Nobody waits for the withdrawal, and it outlives the flow.
        m_queue.post([host = m_host, ticket = old->ticket()] { host->cancel(ticket); });
    }
}

QFuture<void> DoctrineCitationFlow::apply() {
    DoctrineTask task;
    // A second call during a commit finds the phase already at committing and returns without
    // reaching the host.
    if (m_phase != Phase::preview || !m_preview || m_needsDocumentInspection ||
        m_consumed.contains(m_preview->ticket())) {
        task.finish();
        return task.future();
    }
    const CitationHostTicket ticket = m_preview->ticket();
    // Entered before the host is called, so a failed or unconfirmed commit uses up the ticket too;
    // another try needs a new prepare.
    m_consumed.insert(ticket);
    // Silences a copy still under way, whose message would otherwise overwrite that of the commit.
    ++m_generation;
    setPhase(Phase::committing);
    // The answer always counts: a dismissal or a new preparation leaves a running commit alone.
    awaitFuture<CitationCommitResult>(
        m_host->commit(ticket), m_queue, this, [this, task](std::optional<CitationCommitResult> answer) {
            // All three outcomes end in this phase; they differ in the message and the inspection
            // flag.
            setPhase(Phase::finished);
            // A commit whose answer was withdrawn may still have written: treat it as unconfirmed.
            const CitationCommitResult result = answer.value_or(CitationCommitResult::sentUnconfirmed({}));
            switch (result.kind) {
                case CitationCommitResult::Kind::confirmed:
                    setMessage(kApplied);
                    break;
                case CitationCommitResult::Kind::failed:
                    setMessage(kApplyFailedPrefix + result.failure.message);
                    break;
                case CitationCommitResult::Kind::sentUnconfirmed:
                    setNeedsDocumentInspection(true);
                    setMessage(result.message.isEmpty() ? kSentUnconfirmed
                                                        : kSentUnconfirmed + QLatin1Char('\n') + result.message);
                    break;
            }
            task.finish();
        });
    return task.future();
}

QFuture<void> DoctrineCitationFlow::copy(const CitationPayload& payload) {
    DoctrineTask task;
    if (m_phase == Phase::committing || m_needsDocumentInspection) {
        task.finish();
        return task.future();
    }
    // Copies have a number of their own, so copying does not make a running preparation stale.
    // With copies 1 and 2 under way, the answer to 1 finds 2 and is dropped.
    const qint64 copyGeneration = ++m_copyGeneration;
    const qint64 generation = m_generation;
    awaitFuture<CitationCopyResult>(
        m_host->copy(payload), m_queue, this,
        [this, task, copyGeneration, generation](std::optional<CitationCopyResult> answer) {
            if (answer && m_generation == generation && m_copyGeneration == copyGeneration &&
                !task.isCancelled()) {
                setMessage(answer->isConfirmed() ? kCopied : answer->failure->message);
            }
            task.finish();
        });
    return task.future();
}

// Lifts only the block on new operations; the phase and the message stay as they are.
void DoctrineCitationFlow::acknowledgeDocumentInspection() {
    setNeedsDocumentInspection(false);
}

void DoctrineCitationFlow::setPhase(Phase phase) {
    assign(*this, m_phase, phase, &DoctrineCitationFlow::phaseChanged);
}

void DoctrineCitationFlow::setPreview(std::optional<PreparedCitation> preview) {
    assign(*this, m_preview, preview, &DoctrineCitationFlow::previewChanged);
}

void DoctrineCitationFlow::setPayload(std::optional<CitationPayload> payload) {
    assign(*this, m_payload, payload, &DoctrineCitationFlow::payloadChanged);
}

void DoctrineCitationFlow::setMessage(std::optional<QString> message) {
    assign(*this, m_message, message, &DoctrineCitationFlow::messageChanged);
}

void DoctrineCitationFlow::setNeedsDocumentInspection(bool needed) {
    assign(*this, m_needsDocumentInspection, needed, &DoctrineCitationFlow::needsDocumentInspectionChanged);
}

void DoctrineCitationFlow::setPresented(bool presented) {
    assign(*this, m_isPresented, presented, &DoctrineCitationFlow::isPresentedChanged);
}

}  // namespace vm
