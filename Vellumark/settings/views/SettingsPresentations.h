#pragma once

#include <QDialog>
#include <QObject>
#include <QWidget>

#include "Vellumark/common/PresentationCoordinator.h"
#include "Vellumark/common/views/PresentedDialogs.h"

namespace vm {

class SettingsController;

// The onboarding sheet, the settings sheet and the tool-layout reset question, each bound
// through the presentation coordinator to its one field. The onboarding sheet closes only by
// its start button; the settings sheet by "닫기" or Escape. Each sheet checks the permission
// again every time it is shown, except in test mode. The reset question is the shared alert,
// "취소" then a red "복원", on the settings sheet; Return and Escape are "취소".
class SettingsPresentations : public QObject {
    Q_OBJECT
public:
    static inline const QString kOnboarding = QStringLiteral("showOnboarding");
    static inline const QString kAppSettings = QStringLiteral("showAppSettings");
    static inline const QString kResetConfirmation = QStringLiteral("showResetEditingToolLayoutConfirmation");

    SettingsPresentations(PresentationCoordinator& coordinator, SettingsController& controller, QWidget* host);

    // The open sheet or alert of a field, null when it is closed.
    QDialog* dialog(const QString& field) const { return m_sheets->dialog(field); }

private:
    QDialog* buildOnboarding();
    QDialog* buildAppSettings();
    QDialog* buildResetConfirmation();

    PresentationCoordinator& m_coordinator;
    SettingsController& m_controller;
    PresentedDialogs* m_sheets;
};

}  // namespace vm
