#include "Vellumark/settings/views/SettingsPresentations.h"

#include <QPushButton>

#include "Vellumark/common/views/SheetFrame.h"
#include "Vellumark/settings/SettingsController.h"
#include "Vellumark/settings/views/AppSettingsView.h"
#include "Vellumark/settings/views/OnboardingView.h"

namespace vm {

namespace {

std::optional<QString> shownWhile(bool shown) {
    return shown ? std::optional(QStringLiteral("shown")) : std::nullopt;
}

}  // namespace

SettingsPresentations::SettingsPresentations(PresentationCoordinator& coordinator, SettingsController& controller,
                                             QWidget* host)
    : QObject(host),
      m_coordinator(coordinator),
      m_controller(controller),
      m_sheets(new PresentedDialogs(coordinator, host, this)) {
    ShellState& shell = controller.context().shell;
    SettingsState& settings = controller.context().settings;
    m_sheets->bind(
        shell, kOnboarding, [&shell] { return shownWhile(shell.showOnboarding()); },
        [this] { return buildOnboarding(); }, [&shell] { shell.setShowOnboarding(false); },
        // Only the start button closes it: neither Escape nor the close box.
        [] { return true; });
    m_sheets->bind(
        shell, kAppSettings, [&shell] { return shownWhile(shell.showAppSettings()); },
        [this] { return buildAppSettings(); }, [&shell] { shell.setShowAppSettings(false); });

    m_sheets->bind(
        settings, kResetConfirmation,
        [&settings] { return shownWhile(settings.showResetEditingToolLayoutConfirmation()); },
        [this] { return buildResetConfirmation(); },
        [&settings] { settings.setShowResetEditingToolLayoutConfirmation(false); });
}

QDialog* SettingsPresentations::buildOnboarding() {
    // The appearance check comes first, so the sheet opens with the current state.
    m_controller.refreshAccessibilityTrustOnShowing();
    PresentedDialog* dialog = m_sheets->makeDialog(kOnboarding, QStringLiteral("Vellumark 시작하기"));
    auto* view = new OnboardingView(m_controller, [this] { m_coordinator.runAction(kOnboarding, {}); });
    viewParts::fillSheet(dialog, view);
    // Nothing but the start button closes it, so the window offers no close box either.
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    // Return starts, as the sheet's one primary action.
    view->startButton()->setDefault(true);
    return dialog;
}

QDialog* SettingsPresentations::buildAppSettings() {
    m_controller.refreshAccessibilityTrustOnShowing();
    PresentedDialog* dialog = m_sheets->makeDialog(kAppSettings, QStringLiteral("Vellumark 설정"));
    viewParts::fillSheet(
        dialog, new AppSettingsView(m_controller, [this] { m_coordinator.runAction(kAppSettings, {}); }));
    return dialog;
}

QDialog* SettingsPresentations::buildResetConfirmation() {
    const SettingsContext& context = m_controller.context();
    PresentedDialog* alert = m_sheets->makeAlert(
        {.field = kResetConfirmation,
         .title = QStringLiteral("수정 도구 처음 배치 복원"),
         .message = QStringLiteral("사용자가 만든 도구 폴더와 현재 배치가 사라지고 처음 배치로 돌아갑니다. "
                                   "변경한 도구 이름과 설명은 유지됩니다."),
         .confirm = QStringLiteral("복원"),
         .destructive = true,
         .action = [&context] {
             if (context.resetEditingToolLayoutToStandard) context.resetEditingToolLayoutToStandard();
         }});
    // Return is "취소": a stray key never throws the person's layout away.
    if (auto* cancel = alert->findChild<QPushButton*>(QStringLiteral("cancelButton"))) cancel->setDefault(true);
    // It sits on the settings sheet that asked, above it, rather than on the window beneath.
    if (QDialog* sheet = m_sheets->dialog(kAppSettings)) alert->setParent(sheet, alert->windowFlags());
    return alert;
}

}  // namespace vm
