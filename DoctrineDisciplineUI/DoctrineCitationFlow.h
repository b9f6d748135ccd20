#pragma once

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineAsync.h"
#include "doctrinecore/CitationHost.h"

namespace vm {

// Carries one citation at a time from the reader to the document host: a preview against the
// document, an insertion at most once per ticket, or a copy to the clipboard, with the state the
// citation sheet and status strip show. Main thread only; each field has its own change signal,
// sent only when the value changes. Every operation's outcome is left in the fields.
class DoctrineCitationFlow final : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, preparing, preview, committing, finished };

    static inline const QString kPreparationCancelled = QStringLiteral("인용 미리보기를 취소했습니다.");
    static inline const QString kPreviewChanged =
        QStringLiteral("미리보기 내용이 바뀌어 준비를 취소했습니다. 원문을 다시 선택하세요.");
    static inline const QString kApplied = QStringLiteral("문서에 인용을 적용했습니다.");
    static inline const QString kApplyFailedPrefix = QStringLiteral("인용을 적용하지 못했습니다. ");
    static inline const QString kSentUnconfirmed = QStringLiteral(
        "문서로 요청을 보냈지만 적용 여부를 확인하지 못했습니다. 중복 적용을 피하려면 문서를 먼저 확인하세요.");
    static inline const QString kCopied = QStringLiteral("출처를 포함한 인용을 복사했습니다.");

    DoctrineCitationFlow(std::shared_ptr<CitationHostAdapter> host, MainQueue& queue, QObject* parent = nullptr);

    Phase phase() const { return m_phase; }
    const std::optional<PreparedCitation>& preview() const { return m_preview; }
    const std::optional<CitationPayload>& payload() const { return m_payload; }
    const std::optional<QString>& message() const { return m_message; }
    // After an insertion that may have reached the document unconfirmed: nothing more is
    // prepared, applied or copied until the user says the document was checked.
    bool needsDocumentInspection() const { return m_needsDocumentInspection; }
    bool isPresented() const { return m_isPresented; }

    // Opens the sheet and asks the host where the payload would go. Does nothing while an
    // insertion runs or an inspection is pending.
    QFuture<void> prepare(const CitationPayload& payload);
    // Closes the sheet and withdraws an unapplied preview; leaves a running insertion alone.
    void dismiss();
    // Inserts the previewed citation, at most once per ticket.
    QFuture<void> apply();
    // Puts the payload's citation on the clipboard; the newest copy's answer wins.
    QFuture<void> copy(const CitationPayload& payload);
    void acknowledgeDocumentInspection();

Q_SIGNALS:
    void phaseChanged();
    void previewChanged();
    void payloadChanged();
    void messageChanged();
    void needsDocumentInspectionChanged();
    void isPresentedChanged();

private:
    void askHost(const DoctrineTask& task, const CitationPayload& payload, qint64 generation);
    void receivePreparation(const DoctrineTask& task, const CitationPayload& payload, qint64 generation,
                            CitationPreparationResult result);
    // A preparation whose caller gave up while it was still the current one.
    void endCancelledPreparation(qint64 generation);
    void cancelAtHost(const CitationHostTicket& ticket, std::function<void()> then);

    void setPhase(Phase phase);
    void setPreview(std::optional<PreparedCitation> preview);
    void setPayload(std::optional<CitationPayload> payload);
    void setMessage(std::optional<QString> message);
    void setNeedsDocumentInspection(bool needed);
    void setPresented(bool presented);

    std::shared_ptr<CitationHostAdapter> m_host;
    MainQueue& m_queue;
    Phase m_phase = Phase::idle;
    std::optional<PreparedCitation> m_preview;
    std::optional<CitationPayload> m_payload;
    std::optional<QString> m_message;
    bool m_needsDocumentInspection = false;
    bool m_isPresented = false;
    qint64 m_generation = 0;
    qint64 m_copyGeneration = 0;
    QSet<CitationHostTicket> m_consumed;
};

}  // namespace vm
