#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Vellumark/ai/AIHistory.h"
#include "Vellumark/ai/AIResult.h"
#include "Vellumark/pages/PagesBridge.h"
#include "platform/core/Error.h"

namespace vm {

class AIEditingState;
class BusyFlags;
class MainQueue;
class PreferenceStore;
class StatusLine;

// The road from the review to the document, and what follows a placed result: the reviewed
// result is written as a replacement, red bracket proposals, struck deletions, a purple
// revision, a blue translation or a recommendation; the two follow-ups turn the last placed
// proposals into final text; undo and redo switch the last application. Also keeps the two
// AI histories and their policy. Every write holds `isAIProposalPlacementInProgress` until
// its completion has been handled. Main thread only.
class AIApplicationController : public QObject {
    Q_OBJECT
public:
    using Kind = PagesBridge::PendingProposalKind;
    using HistoryMode = PagesBridge::AIApplicationHistoryMode;

    static constexpr double kProposalRestoreDelay = 1.5;
    static constexpr qsizetype kMaxWholeResultBytes = 200'000;
    static inline const QString kPlacementBusy =
        QStringLiteral("AI 수정 제안을 Pages에 표시하는 중입니다. 표시가 끝난 뒤 다시 눌러 주세요.");
    static inline const QString kPlaced = QStringLiteral("✅ 검토한 AI 결과를 Pages에 표시했습니다.");
    static inline const QString kDeleted =
        QStringLiteral("✅ 선택한 표현을 삭제했습니다. 되돌리기로 원문을 복원할 수 있습니다.");
    static inline const QString kHistoryCleared = QStringLiteral("저장된 AI 이력을 삭제했습니다.");

    AIApplicationController(AIEditingState& ai, BusyFlags& busy, StatusLine& status, PagesBridge& bridge,
                            MainQueue& queue, PreferenceStore& preferences, QObject* parent = nullptr);

    // The review's apply button: checks the reviewed selection again, then writes.
    void applyAIResult();
    // Writes a result rebuilt over a fresh copy of the reviewed selection.
    void applyPreparedAIResult(const AIResult& result);
    // The follow-ups: the last red bracket proposals, or the last purple revision, become text.
    void applyKnownAISuggestions();
    void applyKnownAIPurpleRevisions();
    // Undo or redo of the last AI application.
    void toggleLastAIApplication();
    // A write that reached Pages unconfirmed leaves nothing to follow up or undo.
    void invalidateAIHistoryIfPostWrite(const Error& error);
    // No undo, no pending proposals: what the view keeps after an unconfirmed write.
    void clearAIHistoryViewState();

    // --- History policy --------------------------------------------------------------
    void prepareAIHistoryForLaunch();
    void removePersistedAIHistory();
    // The answer to a change of `keepAIHistory`.
    void applyAIHistoryPolicy();
    // The settings' erase: stops any request, empties both histories and every AI record.
    void clearAIHistory();

    // Stops the running AI request without a message; set by the request controller.
    void setRequestStopper(std::function<void()> stop) { m_stopRequest = std::move(stop); }
    // The window has gone: no write to Pages starts from now on.
    void endSession() { m_sessionEnded = true; }

    AISuggestionSupport::History& suggestionHistory() { return m_suggestionHistory; }
    AIPurpleRevisionSupport::History& revisionHistory() { return m_revisionHistory; }

private:
    struct FollowUp;
    void applyKnownProposals(const FollowUp& followUp);
    // Ends a write that failed: the flag down, the message in the status (and the review).
    void fail(const Error& error, bool showInReview = false);
    void completePlacement(VoidResult written, std::optional<Kind> kind, const AIResult& result,
                           const QList<AIEditSuggestion>& kept);
    void completeDeletion(Result<HistoryMode> written, const AIResult& result);
    // Whether a write may still start; ends the placement quietly when the window is gone.
    bool mayWrite();

    AIEditingState& m_ai;
    BusyFlags& m_busy;
    StatusLine& m_status;
    PagesBridge& m_bridge;
    MainQueue& m_queue;
    PreferenceStore& m_preferences;
    AISuggestionSupport::History m_suggestionHistory;
    AIPurpleRevisionSupport::History m_revisionHistory;
    std::function<void()> m_stopRequest;
    bool m_sessionEnded = false;
};

}  // namespace vm
