#include "Vellumark/settings/views/SettingsPresentations.h"

#include <QPointer>

#include "Vellumark/common/views/SheetFrame.h"
#include "Vellumark/pages/AppServices.h"
#include "Vellumark/settings/SettingsController.h"
#include "Vellumark/settings/views/AppSettingsView.h"
#include "Vellumark/settings/views/OnboardingView.h"
#include "platform/desktop/ModalAlerts.h"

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

    PresentationCoordinator::Binding reset;
    reset.identity = [&settings] { return shownWhile(settings.showResetEditingToolLayoutConfirmation()); };
    reset.present = [this] { askResetConfirmation(); };
    reset.clear = [&settings] { settings.setShowResetEditingToolLayoutConfirmation(false); };
    m_coordinator.bind(&settings, kResetConfirmation, std::move(reset));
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

void SettingsPresentations::askResetConfirmation() {
    ModalAlerts* alerts = m_controller.context().services.desktop.alerts;
    if (!alerts) {
        m_coordinator.runAction(kResetConfirmation, {});
        return;
    }
    const Alert alert{QStringLiteral("수정 도구 처음 배치 복원"),
                      QStringLiteral("사용자가 만든 도구 폴더와 현재 배치가 사라지고 처음 배치로 돌아갑니다. "
                                     "변경한 도구 이름과 설명은 유지됩니다."),
                      {{QStringLiteral("취소"), AlertButton::Role::cancel},
                       {QStringLiteral("복원"), AlertButton::Role::destructive}}};
    alerts->show(alert, [self = QPointer(this), destructive = *alert.indexOf(AlertButton::Role::destructive)](
                            int answer) {
        // The question may have been taken back meanwhile; then its answer does nothing.
        if (!self || !self->m_coordinator.shownIdentity(kResetConfirmation)) return;
        const SettingsContext& context = self->m_controller.context();
        self->m_coordinator.runAction(kResetConfirmation, [&context, answer, destructive] {
            if (answer == destructive && context.resetEditingToolLayoutToStandard)
                context.resetEditingToolLayoutToStandard();
        });
    });
}

}  // namespace vm
