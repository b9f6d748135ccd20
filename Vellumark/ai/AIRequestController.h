#pragma once

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

#include "Vellumark/ai/AIResult.h"
#include "Vellumark/ai/AIToolKind.h"
#include "platform/core/Cancellation.h"

namespace vm {

class AIApplicationController;
class AIEditingState;
class AIServiceAccess;
class BusyFlags;
class PagesBridge;
class StatusLine;

// The road from an AI tool's run button to the review: the checks, the copy of the selection,
// one request to the Responses API and the result that opens the review. One request runs at
// a time; its id gates every completion, so a cancelled or superseded request changes nothing
// when it ends. Cancelling also aborts the request on the wire. Main thread only.
class AIRequestController : public QObject {
    Q_OBJECT
public:
    static inline const QString kReading = QStringLiteral("Pages 선택 영역을 가져오는 중…");
    static inline const QString kWaiting =
        QStringLiteral("AI가 문장을 검토하는 중… 결과는 적용 전에 확인할 수 있습니다.");
    static inline const QString kReviewReady =
        QStringLiteral("AI 검토 완료 · 내용을 확인한 뒤 적용해 주세요.");
    static inline const QString kCancelled =
        QStringLiteral("AI 요청을 취소했습니다. 늦게 도착한 결과도 적용하지 않습니다.");
    static inline const QString kSaveKeyFirst = QStringLiteral("AI 설정에서 API 키를 저장해 주세요.");

    AIRequestController(AIEditingState& ai, BusyFlags& busy, StatusLine& status, PagesBridge& bridge,
                        const AIServiceAccess& service, AIApplicationController& application,
                        QObject* parent = nullptr);

    // The run buttons' entry: every check in order, then the request. Refusals are plain
    // sentences, without a failure mark.
    void runAITool(AIToolKind tool);
    // Ends the running request when `requestID` is still the active one.
    void finishAIRequest(const QUuid& requestID);
    void presentAIReview(const AIResult& result);
    // The cancel button and the window's closing.
    void cancelAIRequest();
    // Forgets the running request and aborts it, saying nothing.
    void stopRequest();

private:
    // Marks a request as running under a new id, which the id returned gates.
    QUuid beginRequest(AIToolKind tool);
    // Copies the selection and sends it, once every check has passed and the key was read.
    void runAPITool(const QUuid& requestID, AIToolKind tool, const QString& prompt, const QString& apiKey,
                    AIProposalMode mode);
    void failRequest(const QUuid& requestID, const Error& error);

    AIEditingState& m_ai;
    BusyFlags& m_busy;
    StatusLine& m_status;
    PagesBridge& m_bridge;
    const AIServiceAccess& m_service;
    AIApplicationController& m_application;
    // The running request's handle, from the copied selection until the reply.
    std::optional<CancellationToken> m_requestTask;
};

}  // namespace vm
