/*
 * Turns the actions of the settings sheet into key store, history and connection work and writes
 * the outcome into the shared AI state. Save, delete, refresh and test finish in callbacks that
 * hold the controller by QPointer and do nothing once it is gone. Whether a key is stored is set
 * from a read, not inferred from the result of a write. The connection test reads the key, then
 * calls the service, under one cancellation token, and ends in finishConnectionTest.
 */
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
      m_alerts(alerts) {
    // A write that answered after its time-out may have stored or removed the key after all:
    // what the panel shows is read again. (A late read changed nothing; reading again after it
    // would only go round while the keyring hangs.)
    connect(&m_service.keychainService(), &Keychain::lateOutcome, this,
            [this](Keychain::Operation operation, const QString& service) {
                if (operation == Keychain::Operation::copyMatching) return;
                // Answers for other service names are ignored; both the current and the legacy
                // name count.
                if (service == KeychainStore::kService || service == KeychainStore::legacyService())
                    refreshStoredAPIKey();
            });
}

void AISettingsController::openAISettings() {
    m_ai.setApiKeyDraft(QString());
    m_ai.setShowAISettings(true);
}

void AISettingsController::saveAPIKey() {
    // The raw draft is kept beside the trimmed key because the callback compares it with the
    // field. A draft of " abc " saves "abc", and the field is cleared only if it still holds " abc
    // ".
    const QString typed = m_ai.apiKeyDraft();
    const QString key = typed.trimmed();
    if (key.isEmpty()) {
        m_ai.setAiConnectionMessage(QStringLiteral("새 API 키를 입력해 주세요."));
        return;
    }
    QPointer<AISettingsController> self(this);
    KeychainStore::save(key, m_service.keychain(), [self, typed](VoidResult saved) {
        if (!self) return;
        // A failed removal of the earlier item still leaves the new key stored.
        self->refreshStoredAPIKey();
        if (!saved) {
            // The typed key stays in the field for another try.
            self->m_ai.setAiConnectionMessage(saved.error().description());
            return;
        }
        // Whatever was typed while the keyring answered stays.
        if (self->m_ai.apiKeyDraft() == typed) self->m_ai.setApiKeyDraft(QString());
        self->m_ai.setAiConnectionMessage(QStringLiteral("API 키를 저장했습니다."));
        self->m_status.setStatus(QStringLiteral("✅ API 키를 Keychain에 저장했습니다."));
    });
}

void AISettingsController::deleteAPIKey() {
    QPointer<AISettingsController> self(this);
    KeychainStore::deleteKey(m_service.keychain(), [self](VoidResult deleted) {
        if (!self) return;
        // The read comes before the result is checked, so the key state is refreshed after a
        // failed removal too.
        self->refreshStoredAPIKey();
        if (!deleted) {
            self->m_ai.setAiConnectionMessage(deleted.error().description());
            return;
        }
        self->m_ai.setApiKeyDraft(QString());
        self->m_ai.setAiConnectionMessage(QStringLiteral("저장된 API 키를 삭제했습니다."));
    });
}

void AISettingsController::closeAISettings() {
    // This only asks the test to stop. The token and the testing flag stay set until the pending
    // callback reaches finishConnectionTest, so reopening the sheet at once can't start a second
    // test.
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
    // The flag doubles as a guard: while one confirmation is open, another request returns here.
    if (!canClearAIHistory() || m_ai.showClearAIHistoryConfirmation()) return;
    m_ai.setShowClearAIHistoryConfirmation(true);
    const Alert alert = clearAIHistoryAlert();
    QPointer<AISettingsController> self(this);
    // The callback keeps its own copy of the alert to find the destructive button by role. With
    // the present order, cancel is 0 and delete is 1, so reordering the buttons needs no change
    // here.
    m_alerts.show(alert, [self, alert](int button) {
        if (!self) return;
        if (button == alert.indexOf(AlertButton::Role::destructive)) self->m_application.clearAIHistory();
        self->m_ai.setShowClearAIHistoryConfirmation(false);
    });
}

void AISettingsController::refreshStoredAPIKey() {
    QPointer<AISettingsController> self(this);
    m_service.loadStoredAPIKey([self](std::optional<QString> key) {
        // Only the presence of a key goes into the state, not its text.
        if (self) self->m_ai.setHasStoredAPIKey(key.has_value());
    });
}

void AISettingsController::testAIConnection() {
    if (m_ai.isTestingAIConnection() || m_busy.isAIRunning()) return;
    // The test counts as running from the key's read on, so a second press does nothing and
    // "닫기" stops it at any step.
    const CancellationToken task;
    // closeAISettings cancels through this copy, while the callbacks check the captured one;
    // copies of a token have to share their state for that to work.
    m_connectionTask = task;
    m_ai.setIsTestingAIConnection(true);
    // Removes the message of an earlier action, so an old result isn't taken for this one.
    m_ai.setAiConnectionMessage(std::nullopt);
    QPointer<AISettingsController> self(this);
    m_service.loadStoredAPIKey([self, task](std::optional<QString> key) {
        if (!self) return;
        self->m_ai.setHasStoredAPIKey(key.has_value());
        // A cancel during the key read ends the test here, before any request is made.
        if (task.isCancelled()) return self->finishConnectionTest(kConnectionCancelled);
        if (!key) {
            self->finishConnectionTest(QStringLiteral("API 키를 먼저 저장해 주세요."));
            self->m_ai.setShowAISettings(true);
            return;
        }
        self->m_service.client(*key).testConnection(
            self->m_ai.aiModel(), task, [self, task](Result<QString> confirmed) {
                if (!self) return;
                // A success that arrives after a cancel is reported as cancelled: it fails this
                // test and enters the next branch through "confirmed ||", which also keeps error()
                // from being called on a success.
                if (confirmed && !task.isCancelled())
                    self->finishConnectionTest(kConnectionSucceeded + *confirmed);
                else if (confirmed || confirmed.error().is<CancellationError>())
                    self->finishConnectionTest(kConnectionCancelled);
                else
                    self->finishConnectionTest(kConnectionFailed + confirmed.error().description());
            });
    });
}

// The common end of a test, whatever its outcome. Clearing the flag is what lets testAIConnection
// run again, so a new exit path there has to come through here.
void AISettingsController::finishConnectionTest(const QString& message) {
    m_ai.setAiConnectionMessage(message);
    m_ai.setIsTestingAIConnection(false);
    m_connectionTask.reset();
}

}  // namespace vm
