#include <gtest/gtest.h>

#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "Vellumark/app/VellumarkApp.h"
#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/tools/views/ToolPaletteView.h"
#include "platform/desktop/SystemEvents.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

class WindowTest : public ::testing::Test {
protected:
    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
    WorkspaceWindow window{t.services(), notifications, events};
};

TEST_F(WindowTest, OpensTheWorkspaceWindowAtItsDefaultSize) {
    window.show();
    EXPECT_EQ(window.objectName(), QStringLiteral("workspace"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vellumark"));
    EXPECT_EQ(window.size(), QSize(1120, 800));
    // The minimum comes from the content: 960 × 700 for the main view, plus the menu bar.
    EXPECT_EQ(window.contentView()->minimumSize(), QSize(960, 700));
    EXPECT_GE(window.minimumSizeHint().width(), 960);
    EXPECT_GE(window.minimumSizeHint().height(), 700 + window.menuBar()->sizeHint().height());
    EXPECT_TRUE(window.contentView()->session().hasAppeared());
}

// At its smallest the window still shows the whole status bar: no button or badge is cut, in
// either state of the permission.
TEST_F(WindowTest, StatusBarFitsAtTheSmallestWindow) {
    window.show();
    window.resize(window.minimumSizeHint());
    auto* bar = window.findChild<WorkspaceStatusBar*>();
    ASSERT_NE(bar, nullptr);
    for (bool trusted : {true, false}) {
        bar->setAccessibilityTrusted(trusted);
        QCoreApplication::processEvents();
        EXPECT_LE(bar->mapTo(&window, QPoint(bar->width(), bar->height())).x(), window.width());
        for (QWidget* item : bar->findChildren<QWidget*>()) {
            if (!item->isVisible() || (qobject_cast<QLabel*>(item) == nullptr && !item->inherits("QAbstractButton")))
                continue;
            if (item->objectName() == QLatin1String("workspace-status")) continue;  // wraps, at most two lines
            EXPECT_GE(item->width(), item->sizeHint().width()) << item->objectName().toStdString();
        }
    }
}

TEST_F(WindowTest, ModeNavigationShowsEachModeWithItsShortcut) {
    window.show();
    ContentView& view = *window.contentView();
    int position = 1;
    for (MainMode mode : mainMode::allCases) {
        QAbstractButton* segment = view.navigation()->button(mode);
        EXPECT_EQ(segment->text(), mainMode::rawValue(mode));
        EXPECT_EQ(segment->shortcut(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + position++)));
        segment->click();
        EXPECT_EQ(view.session().shell.mode(), mode);
        EXPECT_EQ(view.workspace()->currentIndex(), int(mode));
        if (mode == MainMode::editingTools) {
            EXPECT_NE(qobject_cast<ToolPaletteView*>(view.workspace()->currentWidget()), nullptr);
            continue;
        }
        // Screens not built yet say so.
        auto* notice = qobject_cast<VLEmptyState*>(view.workspace()->currentWidget());
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->findChildren<QLabel*>().isEmpty());
    }
    // The navigation sits in the header's navigation slot.
    EXPECT_TRUE(view.header()->isAncestorOf(view.navigation()));
}

TEST_F(WindowTest, TemplateSearchCommandPostsItsNotification) {
    window.show();
    QStringList posted;
    QObject::connect(&notifications, &NotificationCenter::posted,
                     [&posted](const QString& name) { posted << name; });
    window.contentView()->session().shell.setMode(MainMode::sermonMaterials);
    EXPECT_EQ(window.templateSearchAction()->text(), QStringLiteral("템플릿 검색"));
    EXPECT_EQ(window.templateSearchAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    window.templateSearchAction()->trigger();
    EXPECT_EQ(posted, QStringList{QStringLiteral("Vellumark.FocusTemplateSearch")});
    EXPECT_EQ(window.contentView()->workspace()->currentIndex(), int(MainMode::templates));
    EXPECT_EQ(window.contentView()->statusBar()->statusText()->text(),
              QStringLiteral("템플릿 검색 입력 준비"));
}

TEST_F(WindowTest, StatusBarFollowsTheSession) {
    window.show();
    MainSession& session = window.contentView()->session();
    WorkspaceStatusBar& bar = *window.contentView()->statusBar();
    EXPECT_EQ(bar.statusText()->text(), QStringLiteral("Vellumark 준비 완료"));
    session.status.setStatus(QStringLiteral("❌ 내보내기 실패: 권한 없음"));
    EXPECT_EQ(bar.activityMark(), QStringLiteral("exclamationmark.circle.fill"));
    session.busy.setIsSermonInserting(true);
    EXPECT_EQ(bar.activityMark(), QStringLiteral("busy"));
    session.shell.setIsAccessibilityTrusted(true);
    EXPECT_EQ(bar.permissionButton()->text(), QStringLiteral("접근성 허용됨"));
    bar.settingsButton()->click();
    EXPECT_TRUE(session.shell.showAppSettings());
}

TEST_F(WindowTest, ClosingRunsDisappearanceOnceAndLateEventsAreDropped) {
    window.show();
    MainSession& session = window.contentView()->session();
    notifications.post(NotificationCenter::kFocusTemplateSearch);
    window.close();
    EXPECT_FALSE(session.hasAppeared());
    session.shell.setMode(MainMode::editingTools);
    events.sendBecameActive();
    notifications.post(NotificationCenter::kFocusTemplateSearch);
    t.queue().runUntilIdle();
    EXPECT_EQ(session.shell.mode(), MainMode::editingTools);
    EXPECT_FALSE(session.templateLibrary.templateSearchIsFocused());
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

TEST(VellumarkAppTest, TestAppearanceIsExactAndOnlyInTestMode) {
    using VellumarkApp::Appearance;
    const struct {
        bool testing;
        std::optional<QString> value;
        std::optional<Appearance> appearance;
    } cases[] = {
        {true, QStringLiteral("Dark"), Appearance::dark},
        {true, QStringLiteral("Light"), Appearance::light},
        {true, QStringLiteral("dark"), std::nullopt},
        {true, QStringLiteral("Dark "), std::nullopt},
        {true, std::nullopt, std::nullopt},
        {false, QStringLiteral("Dark"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VellumarkApp::testAppearance(c.testing, c.value), c.appearance)
            << c.testing << c.value.value_or(QStringLiteral("absent")).toStdString();
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

TEST(VellumarkAppTest, ExitWaitsForARunningPagesOperation) {
    PagesOperationGate gate;
    VellumarkApp::finishRunningPagesOperation(gate, 60000);  // nothing runs: returns at once
    const std::optional<QUuid> token = gate.begin();
    ASSERT_TRUE(token);
    // The operation ends on a later turn of the event loop, as the transport's do.
    QTimer::singleShot(0, [&gate, &token] { gate.finish(*token); });
    VellumarkApp::finishRunningPagesOperation(gate, 60000);
    EXPECT_FALSE(gate.isBusy());
}

}  // namespace
}  // namespace vm
