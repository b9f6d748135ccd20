/*
 * Serves the review of an AI result: what is shown comes from the state's current result or, once
 * that is cleared, from the last one seen. Edits to the text go the other way, as a changed copy
 * of the whole result set back into the state, whose change signal then refreshes m_shown. Every
 * action first checks the lock, so neither the result nor the ticks change here while a placement
 * in Pages is in progress. Applying is left to the application controller.
 */
#include "Vellumark/ai/AIReviewController.h"

#include "Vellumark/ai/AIApplicationController.h"
#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/common/StatusLine.h"
#include "platform/desktop/Pasteboard.h"

namespace vm {

AIReviewController::AIReviewController(AIEditingState& ai, BusyFlags& busy, StatusLine& status,
                                       Pasteboard& pasteboard, AIApplicationController& application,
                                       QObject* parent)
    : QObject(parent),
      m_ai(ai),
      m_busy(busy),
      m_status(status),
      m_pasteboard(pasteboard),
      m_application(application),
      m_shown(ai.aiResult()) {
    connect(&m_ai, &StateSlice::changed, this, [this](const QString& field) {
        // Only a present result is copied, so m_shown keeps the last one when the state's result
        // is cleared.
        if (field == QLatin1String("aiResult") && m_ai.aiResult()) m_shown = m_ai.aiResult();
    });
}

std::optional<AIResult> AIReviewController::shownResult() const {
    return m_ai.aiResult() ? m_ai.aiResult() : m_shown;
}

QString AIReviewController::primaryActionTitle() const {
    const auto shown = shownResult();
    // Both conditions are needed: removing repetition in whole mode yields a revised text, not
    // deletions, and keeps the general title.
    const bool deletes = shown && shown->proposalMode == AIProposalMode::inline_ &&
                         shown->tool == AIToolKind::removeRepetition;
    return deletes ? QStringLiteral("Pages에 삭제 적용") : QStringLiteral("Pages에 표시");
}

bool AIReviewController::isLocked() const {
    return m_busy.isAIProposalPlacementInProgress();
}

bool AIReviewController::canApply() const {
    const auto shown = shownResult();
    if (!shown || isLocked()) return false;
    // A whole result needs no ticks; an inline one with three edits and none ticked cannot be
    // applied.
    return shown->proposalMode != AIProposalMode::inline_ || !m_ai.aiSelectedSuggestionIDs().isEmpty();
}

void AIReviewController::selectAll() {
    const auto shown = shownResult();
    if (!shown || isLocked()) return;
    QSet<QUuid> every;
    for (const auto& suggestion : shown->suggestions) every.insert(suggestion.id);
    m_ai.setAiSelectedSuggestionIDs(every);
}

void AIReviewController::deselectAll() {
    if (isLocked()) return;
    m_ai.setAiSelectedSuggestionIDs({});
}

void AIReviewController::setSuggestionSelected(const QUuid& id, bool selected) {
    if (isLocked()) return;
    QSet<QUuid> ids = m_ai.aiSelectedSuggestionIDs();
    if (selected)
        ids.insert(id);
    else
        ids.remove(id);
    m_ai.setAiSelectedSuggestionIDs(ids);
}

QString AIReviewController::revised() const {
    const auto shown = shownResult();
    return shown ? shown->revised : QString();
}

void AIReviewController::setRevised(const QString& text) {
    // Editing starts from the state's own result, not from shownResult(), so a late edit cannot
    // bring back a review that was already closed.
    std::optional<AIResult> result = m_ai.aiResult();
    if (!result || isLocked()) return;
    result->revised = text;
    m_ai.setAiResult(result);
}

QString AIReviewController::replacement(qsizetype index) const {
    const auto shown = shownResult();
    // The range is checked here because QList::at requires a valid index; outside it the text
    // reads as empty.
    if (!shown || index < 0 || index >= shown->suggestions.size()) return QString();
    return shown->suggestions.at(index).replacement;
}

void AIReviewController::setReplacement(qsizetype index, const QString& text) {
    std::optional<AIResult> result = m_ai.aiResult();
    if (!result || isLocked() || index < 0 || index >= result->suggestions.size()) return;
    // Only the replacement changes; the suggestion keeps its id, so its tick still applies.
    result->suggestions[index].replacement = text;
    m_ai.setAiResult(result);
}

void AIReviewController::copyResult() {
    const auto current = shownResult();
    if (!current || isLocked()) return;
    const QSet<QUuid> selected = m_ai.aiSelectedSuggestionIDs();
    QList<AIEditSuggestion> chosen;
    // Walking the suggestions rather than the set keeps the edits in the result's order, since a
    // QSet has none.
    for (const auto& suggestion : current->suggestions)
        if (selected.contains(suggestion.id)) chosen.append(suggestion);
    // The edits come from the current result, so an edited replacement is what is copied.
    const AIResult& sheet = m_shown ? *m_shown : *current;
    // Inline mode copies the original annotated with the ticked edits; whole mode copies the
    // revised text, including what the person changed in it.
    const QString text = sheet.proposalMode == AIProposalMode::inline_
                             ? AISuggestionSupport::annotatedText(sheet.original, chosen)
                             : current->revised;
    // The clipboard can refuse the write; that is said rather than reported as copied.
    m_status.setStatus(m_pasteboard.setString(text) ? kCopied : kCopyFailed);
}

void AIReviewController::cancelReview() {
    if (isLocked()) return;
    // Clearing the result leaves m_shown in place, so shownResult() still returns the cancelled
    // review's content.
    m_ai.setAiResult(std::nullopt);
    m_ai.setAiPreviewError(std::nullopt);
    m_ai.setAiSelectedSuggestionIDs({});
    m_status.setStatus(kCancelled);
}

void AIReviewController::dismissReview() {
    if (isLocked()) return;
    // Unlike cancelReview, this leaves the ticks, the preview error and the status line as they
    // are.
    m_ai.setAiResult(std::nullopt);
}

void AIReviewController::applyReview() {
    // canApply() covers the lock, a missing result and an inline review without ticks, so in those
    // cases nothing is handed on.
    if (!canApply()) return;
    m_application.applyAIResult();
}

}  // namespace vm
