/*
 * Takes one AI request through three asynchronous steps: reading the key, copying the Pages
 * selection and sending its text with the prompt. runAITool makes the checks and marks the request
 * as running; each later callback confirms that the controller still exists and that its request
 * id is still the active one before it changes any state. Success opens the review through
 * presentAIReview, failure goes to the status line, and both first release the running state in
 * finishAIRequest. stopRequest clears the id, which silences the callbacks still to come.
 */
#include "Vellumark/ai/AIRequestController.h"

#include <QPointer>

#include "Vellumark/ai/AIApplicationController.h"
#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIServiceAccess.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesBridge.h"

namespace vm {

AIRequestController::AIRequestController(AIEditingState& ai, BusyFlags& busy, StatusLine& status,
                                         PagesBridge& bridge, const AIServiceAccess& service,
                                         AIApplicationController& application, QObject* parent)
    : QObject(parent),
      m_ai(ai),
      m_busy(busy),
      m_status(status),
      m_bridge(bridge),
      m_service(service),
      m_application(application) {
    // The lambda holds a plain `this`, so the application controller must not call the stopper
    // once this object is gone.
    m_application.setRequestStopper([this] { stopRequest(); });
}

void AIRequestController::runAITool(AIToolKind tool) {
    if (m_busy.isAIRunning() || m_busy.isAIProposalPlacementInProgress()) return;
    // This tool sends no request: the application controller takes over, and the option, prompt
    // and key checks below do not apply to it.
    if (tool == AIToolKind::applySuggestions) {
        m_application.applyKnownAISuggestions();
        return;
    }
    // Only these two tools need their typed option; any other option may be empty.
    if (m_ai.selectedAIOption(tool).trimmed().isEmpty()) {
        if (tool == AIToolKind::translate)
            return m_status.setStatus(QStringLiteral("번역할 언어를 입력해 주세요."));
        if (tool == AIToolKind::custom)
            return m_status.setStatus(QStringLiteral("요청 내용을 입력해 주세요."));
    }
    QString prompt = m_ai.resolvedPrompt(tool).trimmed();
    // The check comes before the output format is appended, because that text would make an empty
    // prompt look filled. Trimming makes a prompt of blanks count as empty.
    if (prompt.isEmpty())
        return m_status.setStatus(QStringLiteral("프롬프트를 입력하거나 기본값으로 복원해 주세요."));
    // A tool without a choice of mode runs as whole, so its reply is kept as plain text and not
    // parsed into edits.
    const AIProposalMode mode =
        supportsProposalMode(tool) ? m_ai.selectedAIProposalMode(tool) : AIProposalMode::whole;
    if (mode == AIProposalMode::inline_)
        prompt += tool == AIToolKind::removeRepetition ? deletionOutputFormat() : suggestionOutputFormat();
    // The request runs from the key's read on: a second press, the cancel button and the
    // window's closing all see it, and its id gates the keyring's answer like every other.
    const QUuid requestID = beginRequest(tool);
    // QPointer turns null when the controller is destroyed, so the callback reaches members
    // through `self` and can tell that it came too late.
    QPointer<AIRequestController> self(this);
    m_service.loadStoredAPIKey([=](std::optional<QString> key) {
        if (!self || !AIRequestGate::acceptsCompletion(requestID, self->m_ai.aiRequestID())) return;
        self->m_ai.setHasStoredAPIKey(key.has_value());
        if (!key) {
            // The request ends before the settings open, so a new run is not refused as already
            // running once a key is saved.
            self->finishAIRequest(requestID);
            self->m_status.setStatus(kSaveKeyFirst);
            self->m_ai.setShowAISettings(true);
            return;
        }
        self->runAPITool(requestID, tool, prompt, *key, mode);
    });
}

QUuid AIRequestController::beginRequest(AIToolKind tool) {
    const QUuid requestID = QUuid::createUuid();
    // A new id replaces the earlier one, so from here on callbacks of an older request fail the
    // gate.
    m_ai.setAiRequestID(requestID);
    m_busy.setIsAIRunning(true);
    m_ai.setRunningAITool(tool);
    m_ai.setAiPreviewError(std::nullopt);
    return requestID;
}

void AIRequestController::runAPITool(const QUuid& requestID, AIToolKind tool, const QString& prompt,
                                     const QString& apiKey, AIProposalMode mode) {
    m_status.setStatus(kReading);
    // Read before the copy starts and captured by value, so a model changed during the copy does
    // not affect this request.
    const QString model = m_ai.aiModel();

    QPointer<AIRequestController> self(this);
    m_bridge.copySelectionSnapshot([=](Result<PagesBridge::SnapshotCopyResult> copied) {
        if (!self || !AIRequestGate::acceptsCompletion(requestID, self->m_ai.aiRequestID())) return;
        if (!copied) {
            self->finishAIRequest(requestID);
            self->m_status.setStatus(QStringLiteral("❌ ") + copied.error().description());
            return;
        }
        self->m_status.setStatus(kWaiting);
        const CancellationToken task;
        // The token is stored before the request is sent, so stopRequest can cancel it from the
        // start; the callback asks its own copy whether that happened.
        self->m_requestTask = task;
        const PagesBridge::SnapshotCopyResult selection = *copied;
        self->m_service.client(apiKey).transform(
            selection.text, prompt, model, task, [=](Result<QString> reply) {
                if (!self) return;
                // A reply that arrives after the cancel counts as cancelled.
                if (reply && task.isCancelled()) reply = std::unexpected(Error(CancellationError()));
                // failRequest checks the id itself, so the error of a request already stopped is
                // not shown.
                if (!reply) return self->failRequest(requestID, reply.error());
                if (!AIRequestGate::acceptsCompletion(requestID, self->m_ai.aiRequestID())) return;
                QList<AIEditSuggestion> suggestions;
                if (mode == AIProposalMode::inline_) {
                    // The reply is parsed against the text copied for this request, and a reply
                    // that cannot be parsed ends the request without a review.
                    auto parsed = AISuggestionSupport::parse(*reply, selection.text);
                    if (!parsed) return self->failRequest(requestID, parsed.error());
                    // Removing repetition may only delete, so every edit needs an empty
                    // replacement. One edit with new text among three refuses the whole reply, not
                    // just that edit.
                    const bool rewrites = std::any_of(parsed->begin(), parsed->end(),
                                                      [](const auto& s) { return !s.replacement.isEmpty(); });
                    if (tool == AIToolKind::removeRepetition && rewrites)
                        return self->failRequest(
                            requestID, Error(AppError(QStringLiteral(
                                           "삭제 제안에 새 문장이 포함되어 있습니다. 다시 요청해 주세요."))));
                    suggestions = *parsed;
                }
                // The running state is released before the result is set, so whoever reacts to the
                // new result no longer sees a request running.
                self->finishAIRequest(requestID);
                self->presentAIReview(AIResult{QUuid::createUuid(), selection.text, *reply, tool,
                                               selection.items, suggestions, mode, selection.snapshot});
            });
    });
}

void AIRequestController::failRequest(const QUuid& requestID, const Error& error) {
    // This check must come before finishAIRequest, which clears the id; made afterwards it would
    // fail and the message would be lost.
    if (!AIRequestGate::acceptsCompletion(requestID, m_ai.aiRequestID())) return;
    finishAIRequest(requestID);
    m_status.setStatus(error.is<CancellationError>() ? QStringLiteral("AI 요청을 취소했습니다.")
                                                     : QStringLiteral("❌ ") + error.description());
}

void AIRequestController::finishAIRequest(const QUuid& requestID) {
    // The gate keeps a late callback from ending a newer request, and makes a second call for the
    // same id do nothing.
    if (!AIRequestGate::acceptsCompletion(requestID, m_ai.aiRequestID())) return;
    m_ai.setAiRequestID(std::nullopt);
    m_requestTask.reset();
    m_busy.setIsAIRunning(false);
    m_ai.setRunningAITool(std::nullopt);
}

void AIRequestController::presentAIReview(const AIResult& result) {
    QSet<QUuid> every;
    for (const auto& suggestion : result.suggestions) every.insert(suggestion.id);
    // The ticks are set before the result, so whoever reacts to the result finds every edit
    // selected. In whole mode there are no suggestions and the set is empty.
    m_ai.setAiSelectedSuggestionIDs(every);
    m_ai.setAiPreviewError(std::nullopt);
    m_ai.setAiResult(result);
    m_status.setStatus(kReviewReady);
}

void AIRequestController::stopRequest() {
    // The id goes first, so the aborted request and a copy still in flight end silently.
    m_ai.setAiRequestID(std::nullopt);
    // The exchange empties the member before cancel() runs, so code that cancelling triggers finds
    // no task held. While the key is read or the selection copied there is no token yet, and
    // clearing the id is enough.
    if (auto task = std::exchange(m_requestTask, std::nullopt)) task->cancel();
    m_busy.setIsAIRunning(false);
    m_ai.setRunningAITool(std::nullopt);
}

void AIRequestController::cancelAIRequest() {
    stopRequest();
    m_status.setStatus(kCancelled);
}

}  // namespace vm
