#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/settings/views/AppSettingsView.h"
#include "Vellumark/settings/views/OnboardingView.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "platform/desktop/SystemEvents.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

class SettingsSessionTest : public ::testing::Test {
protected:
    std::unique_ptr<MainSession> makeSession() {
        auto session = std::make_unique<MainSession>(t.services(), notifications, events);
        session->load();
        return session;
    }

    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
};

// The cards reach the session's own operations: the tool layout reset reports in the status line,
// and the settings' messages live in their own slice.
TEST_F(SettingsSessionTest, CardsReachTheSessionsOperations) {
    auto session = makeSession();
    const SettingsContext& context = session->settingsController.context();
    context.resetEditingToolLayoutToStandard();
    EXPECT_EQ(session->status.status(), QStringLiteral("✅ 수정 도구의 폴더와 도구 배치를 처음 상태로 복원했습니다."));
    EXPECT_EQ(context.churchCalendar(), session->churchCalendar());
    EXPECT_EQ(context.headerBibleTranslation(), BibleTranslation::koreanRevised);
    t.desktop().setTrusted(false);
    session->settingsController.recheckAccessibilityTrust();
    EXPECT_FALSE(session->shell.isAccessibilityTrusted());
    EXPECT_FALSE(session->settings.sermonDefaultStyleSettingsMessage().has_value());
}

// A first start: the onboarding sheet opens over the window and only "시작하기" (Return) closes it;
// Ctrl+comma then opens the settings sheet, which Escape closes.
TEST_F(SettingsSessionTest, FirstStartShowsOnboardingThenCtrlCommaOpensTheSettings) {
    WorkspaceWindow window(t.services(), notifications, events);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MainSession& session = window.contentView()->session();
    ASSERT_TRUE(session.shell.showOnboarding());
    auto* onboarding = window.findChild<QDialog*>(QStringLiteral("showOnboardingDialog"));
    ASSERT_NE(onboarding, nullptr);
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_EQ(onboarding->size(), QSize(800, 560));
    QTest::keyClick(onboarding, Qt::Key_Escape);
    EXPECT_TRUE(session.shell.showOnboarding());
    QTest::keyClick(onboarding, Qt::Key_Return);
    EXPECT_FALSE(session.shell.showOnboarding());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window.findChild<QDialog*>(QStringLiteral("showOnboardingDialog")), nullptr);

    // Ctrl+comma presses the settings button at once; the button clicks a moment later.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QPushButton* button = window.contentView()->statusBar()->settingsButton();
    EXPECT_EQ(button->toolTip(), QStringLiteral("Vellumark 설정 · Ctrl+,"));
    QSignalSpy pressed(button, &QAbstractButton::pressed);
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(pressed.size(), 1);
    button->click();
    ASSERT_TRUE(session.shell.showAppSettings());
    auto* settings = window.findChild<QDialog*>(QStringLiteral("showAppSettingsDialog"));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->size(), QSize(760, 700));
    QTest::keyClick(settings, Qt::Key_Escape);
    EXPECT_FALSE(session.shell.showAppSettings());
}

}  // namespace
}  // namespace vm
