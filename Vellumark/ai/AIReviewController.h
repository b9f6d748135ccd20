#pragma once

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "Vellumark/ai/AIResult.h"

namespace vm {

class AIApplicationController;
class AIEditingState;
class BusyFlags;
class Pasteboard;
class StatusLine;

// The review of an AI result before it reaches Pages: ticking and editing the inline edits or
// editing the whole reply, copying what was reviewed, cancelling, and the hand-over to the
// placement. The review reads and writes `aiResult`; while that is empty (the sheet closing)
// it shows the last result it had and drops every edit. Nothing can change while a placement
// runs. Main thread only.
class AIReviewController : public QObject {
    Q_OBJECT
public:
    static inline const QString kCopied = QStringLiteral("✅ 검토 중인 결과를 복사했습니다.");
    static inline const QString kCopyFailed =
        QStringLiteral("❌ 검토 중인 결과를 클립보드에 복사하지 못했습니다.");
    static inline const QString kCancelled = QStringLiteral("AI 결과 적용을 취소했습니다.");

    AIReviewController(AIEditingState& ai, BusyFlags& busy, StatusLine& status, Pasteboard& pasteboard,
                       AIApplicationController& application, QObject* parent = nullptr);

    // The result the review is drawn for: `aiResult`, or the last one while the sheet closes.
    std::optional<AIResult> shownResult() const;
    // "Pages에 삭제 적용" for inline deletions, "Pages에 표시" otherwise.
    QString primaryActionTitle() const;
    // Whether the primary button is enabled.
    bool canApply() const;
    bool isLocked() const;

    // "전체 선택", "해제" and one card's checkbox.
    void selectAll();
    void deselectAll();
    void setSuggestionSelected(const QUuid& id, bool selected);
    // The whole reply's editor.
    QString revised() const;
    void setRevised(const QString& text);
    // The editor of the card at `index`.
    QString replacement(qsizetype index) const;
    void setReplacement(qsizetype index, const QString& text);

    // "결과 복사": the annotated text of the ticked edits, or the whole reply, as plain text.
    void copyResult();
    // "취소".
    void cancelReview();
    // The platform closed the sheet: the result goes, nothing else changes.
    void dismissReview();
    // The primary button.
    void applyReview();

private:
    AIEditingState& m_ai;
    BusyFlags& m_busy;
    StatusLine& m_status;
    Pasteboard& m_pasteboard;
    AIApplicationController& m_application;
    std::optional<AIResult> m_shown;
};

}  // namespace vm
