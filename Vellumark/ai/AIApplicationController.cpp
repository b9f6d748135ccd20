/*
 * Moves AI edits into a Pages document through asynchronous bridge calls and keeps the view's
 * fields, the busy flag and the status text in step with them. A reviewed result travels from a
 * fresh copy of the selection, through a codec that builds the items, to one bridge write and a
 * completion that records what can follow. Follow-ups take a similar road, starting from the
 * proposal found in the document. One flag is shared by these paths: it goes up before the first
 * bridge call and comes down in the completion, in `fail` or in `mayWrite`. The remaining methods
 * decide which records stay in memory and which in the preferences.
 */
#include "Vellumark/ai/AIApplicationController.h"

#include <QPointer>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/pages/PagesRichTextCodecAIMarkup.h"
#include "platform/core/MainQueue.h"
#include "platform/core/PreferenceStore.h"

namespace vm {

namespace Codec = PagesRichTextCodec;

namespace {

// Wraps a plain message in the `Error` type that the codecs and the bridge return, so `fail` can
// show both alike.
Error appError(const QString& message) {
    return Error(AppError(message));
}

}  // namespace

// What tells the two follow-ups apart.
struct AIApplicationController::FollowUp {
    // Names one proposal throughout a follow-up: which one the bridge looks for, whose original
    // items it returns, and which record is erased at the end.
    Kind kind;
    QString working;
    // The copied proposal with the known proposals replaced, and how many were.
    std::function<Result<Codec::AppliedMarkup>(const QList<StoredPasteboardItem>& copied)> apply;
    // The start of the success message; the count and a fixed ending are added to it. With three
    // edits the inline text reads "✅ 괄호 수정사항 3개를 본문에 적용했습니다…".
    QString successBefore;
    QString pendingKey;
};

// Holds references to the first six arguments, so those objects must outlive the controller. Both
// histories use the same preference store.
AIApplicationController::AIApplicationController(AIEditingState& ai, BusyFlags& busy, StatusLine& status,
                                                 PagesBridge& bridge, MainQueue& queue,
                                                 PreferenceStore& preferences, QObject* parent)
    : QObject(parent),
      m_ai(ai),
      m_busy(busy),
      m_status(status),
      m_bridge(bridge),
      m_queue(queue),
      m_preferences(preferences),
      m_suggestionHistory(preferences),
      m_revisionHistory(preferences) {}

// `showInReview` is for errors met while placing a reviewed result, where the review is still
// open. Follow-ups have no review, so they leave it false and report in the status alone.
void AIApplicationController::fail(const Error& error, bool showInReview) {
    m_busy.setIsAIProposalPlacementInProgress(false);
    if (showInReview) m_ai.setAiPreviewError(error.description());
    m_status.setStatus(QStringLiteral("❌ ") + error.description());
}

// Asked again just before a write, because the session can end while a copy is still running.
// Nothing in this class sets `m_sessionEnded` back to false, so a refusal is final for this
// controller.
bool AIApplicationController::mayWrite() {
    if (!m_sessionEnded) return true;
    m_busy.setIsAIProposalPlacementInProgress(false);
    return false;
}

// --- Placing a reviewed result ---------------------------------------------------------

void AIApplicationController::applyAIResult() {
    // A copy, which the completion below keeps, so the result being placed stays the same even if
    // the field changes while the bridge is copying.
    const std::optional<AIResult> reviewed = m_ai.aiResult();
    if (!reviewed || m_busy.isAIProposalPlacementInProgress() || m_sessionEnded) return;
    // Raised before the copy starts, so a second press during the wait returns at the guard above
    // instead of starting a second placement.
    m_busy.setIsAIProposalPlacementInProgress(true);
    m_ai.setAiPreviewError(std::nullopt);
    QPointer<AIApplicationController> self(this);
    m_bridge.copyExpectedSelectionSnapshot(reviewed->selectionSnapshot,
                                           [self, reviewed](Result<PagesBridge::SnapshotCopyResult> copied) {
                                               if (!self) return;
                                               if (!copied) return self->fail(copied.error(), true);
                                               if (!self->mayWrite()) return;
                                               // The reviewed reply over the selection as it is now; the
                                               // copied text is not used.
                                               AIResult fresh = *reviewed;
                                               // The items and the snapshot are replaced together,
                                               // because the write is later given both and they
                                               // must describe the same copy. `original` stays the
                                               // reviewed text, and the codecs receive it beside
                                               // the fresh items.
                                               fresh.id = QUuid::createUuid();
                                               fresh.originalItems = copied->items;
                                               fresh.selectionSnapshot = copied->snapshot;
                                               self->applyPreparedAIResult(fresh);
                                           });
}

// Picks the form of the write from the proposal mode and the tool, builds its items, and only then
// starts it. The review's selection matters for inline results alone; a whole result uses
// `revised`.
void AIApplicationController::applyPreparedAIResult(const AIResult& result) {
    QList<AIEditSuggestion> kept;
    // Read after the copy has finished, so the choice that counts is the one in force now. Looping
    // over the suggestions keeps them in the result's order, which a `QSet` would not give.
    const QSet<QUuid> selected = m_ai.aiSelectedSuggestionIDs();
    for (const auto& suggestion : result.suggestions)
        if (selected.contains(suggestion.id)) kept.append(suggestion);

    // The write, built before anything starts; a failure leaves the review open with its reason.
    std::function<void()> write;
    QPointer<AIApplicationController> self(this);
    // Runs at once. As a lambda, it lets each branch leave with its own error, and a single check
    // afterwards handles them all.
    const Result<QList<StoredPasteboardItem>> items = [&]() -> Result<QList<StoredPasteboardItem>> {
        if (result.proposalMode == AIProposalMode::inline_) {
            if (auto valid = AISuggestionSupport::validate(kept, result.original); !valid)
                return std::unexpected(valid.error());
            if (result.tool == AIToolKind::removeRepetition) {
                // One suggestion with replacement text refuses the whole deletion, even if the
                // others are empty. The test is `isEmpty`, so a single space also counts as a
                // replacement.
                const bool rewrites = std::any_of(kept.begin(), kept.end(),
                                                  [](const auto& s) { return !s.replacement.isEmpty(); });
                if (rewrites)
                    return std::unexpected(appError(QStringLiteral("삭제 제안은 바꿀 문장을 비워 주세요.")));
                // Deletion runs both codec steps in memory: the suggestions are marked, then
                // applied to the marked items. Only the cleaned items are written, so no proposal
                // is left waiting for a follow-up.
                auto marked = Codec::deletionSuggestionItems(result.original, result.originalItems, kept);
                if (!marked) return std::unexpected(marked.error());
                auto cleaned = Codec::appliedSuggestionItems(*marked, kept);
                if (!cleaned) return std::unexpected(cleaned.error());
                // Uses the application write rather than the proposal write, since its result
                // carries the history mode that undo needs. The original items go along with the
                // cleaned ones.
                write = [this, self, result, cleaned = cleaned->items] {
                    m_bridge.pasteAIApplication(result.originalItems, cleaned, result.selectionSnapshot,
                                                [self, result](Result<HistoryMode> written) {
                                                    if (self)
                                                        self->completeDeletion(std::move(written), result);
                                                });
                };
                return cleaned->items;
            }
            auto marked = Codec::suggestionItems(result.original, result.originalItems, kept);
            if (!marked) return marked;
            // `kept` travels with the write so that its completion records exactly the edits that
            // were placed, whatever is selected by then.
            write = [this, self, result, kept, marked = *marked] {
                m_bridge.pasteProposal(marked, Kind::inline_, result.originalItems, kProposalRestoreDelay,
                                       result.selectionSnapshot, [self, result, kept](VoidResult written) {
                                           if (self)
                                               self->completePlacement(written, Kind::inline_, result, kept);
                                       });
            };
            return marked;
        }
        // The limit counts UTF-8 bytes, not characters. A Hangul syllable takes three bytes, so
        // 66,666 of them make 199,998 and pass, while 66,667 make 200,001 and are refused. Text
        // made only of whitespace counts as empty.
        if (result.revised.trimmed().isEmpty() || result.revised.toUtf8().size() > kMaxWholeResultBytes)
            return std::unexpected(appError(QStringLiteral("결과가 비어 있거나 너무 큽니다.")));
        std::optional<QString> label;
        if (result.tool == AIToolKind::titles) label = QStringLiteral("제목 추천");
        if (result.tool == AIToolKind::subtitles) label = QStringLiteral("소제목 추천");
        // Translations and recommendations are written as editable text, not as a proposal. Their
        // completion gets no kind, so the pending lists and the histories stay as they were.
        if (result.tool == AIToolKind::translate || label) {
            auto shown =
                label ? Codec::recommendationItems(result.original, result.originalItems, result.revised,
                                                   *label)
                      : Codec::blueTranslationItems(result.original, result.originalItems, result.revised);
            if (!shown) return shown;
            write = [this, self, result, shown = *shown] {
                m_bridge.pasteEditable(shown, result.selectionSnapshot, [self, result](VoidResult written) {
                    if (self) self->completePlacement(written, std::nullopt, result, {});
                });
            };
            return shown;
        }
        // Every other whole result becomes a purple revision, placed as a proposal of kind `whole`
        // that `applyKnownAIPurpleRevisions` can later turn into text.
        auto revision = Codec::purpleRevisionItems(result.original, result.originalItems, result.revised);
        if (!revision) return revision;
        write = [this, self, result, revision = *revision] {
            m_bridge.pasteProposal(revision, Kind::whole, result.originalItems, kProposalRestoreDelay,
                                   result.selectionSnapshot, [self, result](VoidResult written) {
                                       if (self) self->completePlacement(written, Kind::whole, result, {});
                                   });
        };
        return revision;
    }();
    if (!items) return fail(items.error(), true);
    if (!mayWrite()) return;
    // Set here as well because this method is public and can be entered without `applyAIResult`
    // having raised the flag.
    m_busy.setIsAIProposalPlacementInProgress(true);
    m_ai.setAiPreviewError(std::nullopt);
    write();
}

// The common end of a placement. An empty `kind` matches neither comparison below, so such a write
// only closes the review and sets the status.
void AIApplicationController::completePlacement(VoidResult written, std::optional<Kind> kind,
                                                const AIResult& result, const QList<AIEditSuggestion>& kept) {
    m_busy.setIsAIProposalPlacementInProgress(false);
    if (!written) {
        // Comes first so that an unconfirmed write clears the pending lists. `aiResult` is not
        // touched on failure, which keeps the review open with the error in it.
        invalidateAIHistoryIfPostWrite(written.error());
        m_ai.setAiPreviewError(written.error().description());
        m_status.setStatus(QStringLiteral("❌ ") + written.error().description());
        return;
    }
    if (kind == Kind::inline_) {
        // Replaces the earlier list, so a follow-up applies only the latest placement. The history
        // instead puts these edits in front of the older ones.
        m_ai.setAiPendingSuggestions(kept);
        m_suggestionHistory.remember(kept);
    } else if (kind == Kind::whole) {
        m_ai.setAiPendingRevisions({AIPurpleRevision{result.original, result.revised}});
        m_revisionHistory.remember(result.original, result.revised);
    }
    // Closes the review. `result` remains usable because the completions pass their own captured
    // copy, not the field being cleared.
    m_ai.setAiResult(std::nullopt);
    m_status.setStatus(kPlaced);
}

void AIApplicationController::completeDeletion(Result<HistoryMode> written, const AIResult& result) {
    if (!written) {
        invalidateAIHistoryIfPostWrite(written.error());
        // Hands the error on as a `VoidResult` so the shared failure path reports it. That path
        // invalidates again, which changes nothing the second time.
        return completePlacement(std::unexpected(written.error()), std::nullopt, result, {});
    }
    // The mode returned by the bridge is what `toggleLastAIApplication` reads to word its next
    // message.
    m_ai.setAiApplicationHistoryMode(*written);
    m_ai.setAiPendingSuggestions({});
    m_ai.setAiPendingRevisions({});
    completePlacement(VoidResult{}, std::nullopt, result, {});
    // Must follow `completePlacement`, which sets the general placed message; in the other order
    // that message would replace this one.
    m_status.setStatus(kDeleted);
}

// --- Follow-ups, undo and redo ------------------------------------------------------------

void AIApplicationController::applyKnownAISuggestions() {
    applyKnownProposals({Kind::inline_,
                         QStringLiteral("Pages에서 마지막 빨간 괄호 수정 제안을 자동으로 찾는 중…"),
                         [this](const QList<StoredPasteboardItem>& copied) {
                             // Reads the pending list when the copy arrives, not when the button
                             // is pressed. The plain `this` is used only after
                             // `applyKnownProposals` has checked `self`.
                             return Codec::appliedSuggestionItems(copied, m_ai.aiPendingSuggestions());
                         },
                         QStringLiteral("✅ 괄호 수정사항 "), PagesBridge::kPendingInlineProposalKey});
}

void AIApplicationController::applyKnownAIPurpleRevisions() {
    applyKnownProposals({Kind::whole,
                         QStringLiteral("Pages에서 마지막 보라색 전체 수정 제안을 자동으로 찾는 중…"),
                         [this](const QList<StoredPasteboardItem>& copied) {
                             return Codec::appliedPurpleRevisionItems(copied, m_ai.aiPendingRevisions());
                         },
                         QStringLiteral("✅ 보라색 AI 수정본 "), PagesBridge::kPendingWholeProposalKey});
}

// Runs both follow-ups: copy the pending proposal, find its original items, apply the known edits
// in memory, then write. A failure in any of the steps before the write leaves the document as it
// was.
void AIApplicationController::applyKnownProposals(const FollowUp& followUp) {
    if (m_busy.isAIProposalPlacementInProgress() || m_busy.isAIRunning()) {
        // The busy case answers with a message, unlike the other actions here, which return
        // silently. A running AI request blocks a follow-up too.
        m_status.setStatus(kPlacementBusy);
        return;
    }
    if (m_sessionEnded) return;
    m_busy.setIsAIProposalPlacementInProgress(true);
    m_status.setStatus(followUp.working);
    QPointer<AIApplicationController> self(this);
    m_bridge.copyPendingProposalSnapshot(followUp.kind, [self, followUp](
                                                            Result<PagesBridge::SnapshotCopyResult> copied) {
        if (!self) return;
        if (!copied) return self->fail(copied.error());
        // The copied items already contain the proposal's markup, so they cannot serve as the text
        // to restore. The bridge's record supplies the items from before the proposal.
        auto originals = self->m_bridge.originalItemsForPendingProposal(followUp.kind, copied->items);
        if (!originals) return self->fail(originals.error());
        auto applied = followUp.apply(copied->items);
        if (!applied) return self->fail(applied.error());
        if (!self->mayWrite()) return;
        const qsizetype count = applied->count;
        self->m_bridge.pasteAIApplication(
            *originals, applied->items, copied->snapshot,
            [self, followUp, count](Result<HistoryMode> written) {
                if (!self) return;
                // The outcome is handled in a job on the queue, not inside the bridge's callback.
                // The busy flag stays up until that job runs.
                self->m_queue.post(
                    [self, followUp, count, written] {
                        self->m_busy.setIsAIProposalPlacementInProgress(false);
                        if (!written) {
                            self->invalidateAIHistoryIfPostWrite(written.error());
                            return self->fail(written.error());
                        }
                        self->m_ai.setAiApplicationHistoryMode(*written);
                        self->m_status.setStatus(
                            followUp.successBefore + QString::number(count) +
                            QStringLiteral(
                                "개를 본문에 적용했습니다. 되돌리기 버튼으로 원문을 복원할 수 있습니다."));
                        // The applied proposal is gone from the document; its list stays.
                        self->m_bridge.pendingProposals.erase(followUp.kind);
                        // Removes the stored record along with the bridge's entry in memory. Both
                        // go only after a successful write; an ordinary failure returns earlier
                        // and leaves them for another try.
                        self->m_preferences.remove(followUp.pendingKey);
                    },
                    self);
            });
    });
}

// One button serves both directions. The mode names what the next press will do, and the bridge
// carries out the switch and returns the new mode.
void AIApplicationController::toggleLastAIApplication() {
    if (m_busy.isAIProposalPlacementInProgress() || m_busy.isAIRunning() || m_sessionEnded) return;
    m_busy.setIsAIProposalPlacementInProgress(true);
    // Only the wording depends on the mode here: any value except `undo`, `unavailable` included,
    // shows the reapply text.
    m_status.setStatus(m_ai.aiApplicationHistoryMode() == HistoryMode::undo
                           ? QStringLiteral("방금 적용한 AI 수정만 되돌리는 중…")
                           : QStringLiteral("AI 수정 내용을 다시 적용하는 중…"));
    QPointer<AIApplicationController> self(this);
    m_bridge.performAIApplicationHistoryAction([self](Result<HistoryMode> switched) {
        if (!self) return;
        self->m_queue.post(
            [self, switched] {
                self->m_busy.setIsAIProposalPlacementInProgress(false);
                // An ordinary error keeps the current mode, so the same action can be tried again.
                // An unconfirmed write sets it to `unavailable`.
                if (!switched) {
                    self->invalidateAIHistoryIfPostWrite(switched.error());
                    self->m_status.setStatus(QStringLiteral("❌ ") + switched.error().description());
                    return;
                }
                self->m_ai.setAiApplicationHistoryMode(*switched);
                // The returned mode is the next action, so it reads as the reverse of what just
                // happened: `redo` means the undo has been done, and the message says the original
                // is back.
                self->m_status.setStatus(*switched == HistoryMode::redo
                                             ? QStringLiteral("✅ AI 적용 전 원문으로 되돌렸습니다.")
                                             : QStringLiteral("✅ AI 수정 내용을 다시 적용했습니다."));
            },
            self);
    });
}

void AIApplicationController::invalidateAIHistoryIfPostWrite(const Error& error) {
    // The bridge drops its own records for the same error.
    if (error.is<PagesPostWriteVerificationError>()) clearAIHistoryViewState();
}

// Touches the view's fields only. The remembered suggestions and revisions, in memory and in the
// preferences, stay.
void AIApplicationController::clearAIHistoryViewState() {
    m_ai.setAiApplicationHistoryMode(HistoryMode::unavailable);
    m_ai.setAiPendingSuggestions({});
    m_ai.setAiPendingRevisions({});
}

// --- History policy ------------------------------------------------------------------

void AIApplicationController::prepareAIHistoryForLaunch() {
    // Removed whatever the setting says: the pending lists in `AIEditingState` start empty, so a
    // stored proposal from an earlier session has no known edits to go with it.
    m_preferences.remove(PagesBridge::kPendingWholeProposalKey);
    m_preferences.remove(PagesBridge::kPendingInlineProposalKey);
    // Clears histories saved while the setting was on, in case it is off now.
    if (!m_ai.keepAIHistory()) {
        m_preferences.remove(AISuggestionSupport::History::kKey);
        m_preferences.remove(AIPurpleRevisionSupport::History::kKey);
    }
}

// Clears the preferences only. The session histories stay in memory and can still be used until
// the session ends.
void AIApplicationController::removePersistedAIHistory() {
    m_preferences.remove(AISuggestionSupport::History::kKey);
    m_preferences.remove(AIPurpleRevisionSupport::History::kKey);
    m_preferences.remove(PagesBridge::kPendingWholeProposalKey);
    m_preferences.remove(PagesBridge::kPendingInlineProposalKey);
}

void AIApplicationController::applyAIHistoryPolicy() {
    m_preferences.remove(PagesBridge::kPendingWholeProposalKey);
    m_preferences.remove(PagesBridge::kPendingInlineProposalKey);
    if (m_ai.keepAIHistory()) {
        // `persistSessionHistory` checks the stored setting itself and does nothing when that is
        // off, so the setting must be saved before this runs. It writes the session's list over
        // the stored one without merging, and an empty list removes the key.
        m_suggestionHistory.persistSessionHistory();
        m_revisionHistory.persistSessionHistory();
    } else {
        removePersistedAIHistory();
    }
}

void AIApplicationController::clearAIHistory() {
    // A placement still under way would record its edits on completion and so refill what was just
    // erased.
    if (m_busy.isAIProposalPlacementInProgress()) return;
    // No stopper may be set yet, and calling an empty `std::function` throws.
    if (m_stopRequest) m_stopRequest();
    // Memory and preferences must both be cleared. With history kept, `history()` joins the two
    // lists and stores the result, so whichever was left would bring the entries back.
    m_suggestionHistory.sessionHistory.clear();
    m_preferences.remove(AISuggestionSupport::History::kKey);
    m_revisionHistory.sessionHistory.clear();
    m_preferences.remove(AIPurpleRevisionSupport::History::kKey);
    m_bridge.clearAIHistory();
    clearAIHistoryViewState();
    m_status.setStatus(kHistoryCleared);
}

}  // namespace vm
