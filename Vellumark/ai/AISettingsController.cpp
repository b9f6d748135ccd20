#include "Vellumark/ai/AISettingsController.h"

#include <QPointer>

#include "Vellumark/ai/AIApplicationController.h"
#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/ai/AIServiceAccess.h"
#include "Vellumark/common/StatusLine.h"
#include "platform/desktop/UrlOpener.h"

namespace vm {

AISettingsController::AISettingsController(AIEditingState& ai, BusyFlags& busy, StatusLine& status,
                                           const AIServiceAccess& service,
                                           AIApplicationController& application, UrlOpener& urlOpener,
                                           ModalAlerts& alerts, QObject* parent)
    : QObject(parent),
      m_ai(ai),
      m_busy(busy),
      m_status(status),
      m_service(service),
      m_application(application),
      m_urlOpener(urlOpener),
      m_alerts(alerts) {}

void AISettingsController::openAISettings() {
    m_ai.setApiKeyDraft(QString());
    m_ai.setShowAISettings(true);
}

void AISettingsController::saveAPIKey() {
    const QString key = m_ai.apiKeyDraft().trimmed();
    if (key.isEmpty()) {
        m_ai.setAiConnectionMessage(QStringLiteral("새 API 키를 입력해 주세요."));
        return;
    }
    const VoidResult saved = KeychainStore::save(key, m_service.keychain());
    // A failed removal of the earlier item still leaves the new key stored.
    refreshStoredAPIKey();
    if (!saved) {
        // The typed key stays in the field for another try.
        m_ai.setAiConnectionMessage(saved.error().description());
        return;
    }
    m_ai.setApiKeyDraft(QString());
    m_ai.setAiConnectionMessage(QStringLiteral("API 키를 저장했습니다."));
    m_status.setStatus(QStringLiteral("✅ API 키를 Keychain에 저장했습니다."));
}

void AISettingsController::deleteAPIKey() {
    const VoidResult deleted = KeychainStore::deleteKey(m_service.keychain());
    refreshStoredAPIKey();
    if (!deleted) {
        m_ai.setAiConnectionMessage(deleted.error().description());
        return;
    }
    m_ai.setApiKeyDraft(QString());
    m_ai.setAiConnectionMessage(QStringLiteral("저장된 API 키를 삭제했습니다."));
}

void AISettingsController::closeAISettings() {
    if (m_connectionTask) m_connectionTask->cancel();
    m_ai.setShowAISettings(false);
}

bool AISettingsController::openAPIKeyManagement() {
    return m_urlOpener.open(kAPIKeysPage);
}

Alert AISettingsController::clearAIHistoryAlert() {
    return Alert{QStringLiteral("AI 이력을 모두 삭제할까요?"),
                 QStringLiteral("저장된 원문·수정문과 이번 실행의 되돌리기 기록을 삭제합니다. Pages 문서의 "
                                "내용은 바뀌지 않습니다."),
                 {{QStringLiteral("취소"), AlertButton::Role::cancel},
                  {QStringLiteral("삭제"), AlertButton::Role::destructive}}};
}

bool AISettingsController::canClearAIHistory() const {
    return !m_busy.isAIProposalPlacementInProgress();
}

void AISettingsController::requestClearAIHistory() {
    if (!canClearAIHistory() || m_ai.showClearAIHistoryConfirmation()) return;
    m_ai.setShowClearAIHistoryConfirmation(true);
    const Alert alert = clearAIHistoryAlert();
    QPointer<AISettingsController> self(this);
    m_alerts.show(alert, [self, alert](int button) {
        if (!self) return;
        if (button == alert.indexOf(AlertButton::Role::destructive)) self->m_application.clearAIHistory();
        self->m_ai.setShowClearAIHistoryConfirmation(false);
    });
}

void AISettingsController::refreshStoredAPIKey() {
    m_ai.setHasStoredAPIKey(m_service.storedAPIKey().has_value());
}

void AISettingsController::testAIConnection() {
    if (m_ai.isTestingAIConnection() || m_busy.isAIRunning()) return;
    const std::optional<QString> key = m_service.storedAPIKey();
    m_ai.setHasStoredAPIKey(key.has_value());
    if (!key) {
        m_ai.setAiConnectionMessage(QStringLiteral("API 키를 먼저 저장해 주세요."));
        m_ai.setShowAISettings(true);
        return;
    }
    m_ai.setIsTestingAIConnection(true);
    m_ai.setAiConnectionMessage(std::nullopt);
    const CancellationToken task;
    m_connectionTask = task;
    QPointer<AISettingsController> self(this);
    m_service.client(*key).testConnection(m_ai.aiModel(), task, [self, task](Result<QString> confirmed) {
        if (!self) return;
        QString message;
        if (confirmed && !task.isCancelled())
            message = kConnectionSucceeded + *confirmed;
        else if (confirmed || confirmed.error().is<CancellationError>())
            message = kConnectionCancelled;
        else
            message = kConnectionFailed + confirmed.error().description();
        self->m_ai.setAiConnectionMessage(message);
        self->m_ai.setIsTestingAIConnection(false);
        self->m_connectionTask.reset();
    });
}

}  // namespace vm
