#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

#include "platform/core/Cancellation.h"
#include "platform/desktop/ModalAlerts.h"

namespace vm {

class AIApplicationController;
class AIEditingState;
class AIServiceAccess;
class BusyFlags;
class StatusLine;
class UrlOpener;

// The AI settings: the API key saved to and deleted from the desktop's secret store, the
// sheet's close button, the erase of the AI histories behind a confirmation, the page where
// keys are managed, and the connection test. Reports in `aiConnectionMessage`; only a saved
// key also writes the status line. Main thread only.
class AISettingsController : public QObject {
    Q_OBJECT
public:
    static inline const QUrl kAPIKeysPage = QUrl(QStringLiteral("https://platform.openai.com/api-keys"));
    static inline const QString kConnectionSucceeded = QStringLiteral("연결 성공 · ");
    static inline const QString kConnectionFailed = QStringLiteral("연결 실패 · ");
    static inline const QString kConnectionCancelled = QStringLiteral("연결 확인을 취소했습니다.");

    AISettingsController(AIEditingState& ai, BusyFlags& busy, StatusLine& status,
                         const AIServiceAccess& service, AIApplicationController& application,
                         UrlOpener& urlOpener, ModalAlerts& alerts, QObject* parent = nullptr);

    // The panel's "AI 설정": an empty key field, then the sheet.
    void openAISettings();
    // "키 저장": the trimmed draft into the secret store. Like every keyring step here it
    // answers later, through the main queue.
    void saveAPIKey();
    // "키 삭제": the current and the earlier product's item, at once.
    void deleteAPIKey();
    // "닫기": stops a running connection test, then closes the sheet. The draft and the
    // message stay.
    void closeAISettings();
    // "API 키 관리": the platform's key page in the browser; false when the desktop refused.
    bool openAPIKeyManagement();
    // "저장된 AI 이력 모두 삭제": shows the confirmation through the desktop's alerts, with
    // `showClearAIHistoryConfirmation` true while it is open; "삭제" erases, "취소" changes
    // nothing.
    void requestClearAIHistory();
    // Whether the erase can be asked for now (not while proposals are being placed).
    bool canClearAIHistory() const;
    static Alert clearAIHistoryAlert();

    // The panel's "연결 확인": whether the stored key reaches the chosen model.
    void testAIConnection();
    // Reads whether a key is stored into `hasStoredAPIKey`; also after each late keyring answer.
    void refreshStoredAPIKey();

private:
    void finishConnectionTest(const QString& message);

    AIEditingState& m_ai;
    BusyFlags& m_busy;
    StatusLine& m_status;
    const AIServiceAccess& m_service;
    AIApplicationController& m_application;
    UrlOpener& m_urlOpener;
    ModalAlerts& m_alerts;
    // The running connection test's handle.
    std::optional<CancellationToken> m_connectionTask;
};

}  // namespace vm
