#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <cstring>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "Vellumark/ai/KeychainStore.h"
#include "Vellumark/app/TerminationSignals.h"
#include "Vellumark/app/VellumarkApp.h"
#include "Vellumark/app/WorkspaceWindow.h"
#include "Vellumark/calendar/views/HeaderBibleVerseView.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/doctrine/views/PagesDoctrineDisciplineView.h"
#include "Vellumark/pages/PagesBridge.h"
#include "Vellumark/sermon/views/SermonMaterialsView.h"
#include "Vellumark/settings/views/AppSettingsView.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/views/TemplateLibraryView.h"
#include "Vellumark/templates/views/TemplatePresentations.h"
#include "Vellumark/templates/views/TemplateSearchViews.h"
#include "Vellumark/tools/views/EditingToolPresentations.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/ToolPaletteView.h"
#include "platform/core/Files.h"
#include "platform/desktop/SystemEvents.h"
#include "platform/simulated/SimulatedPagesWindow.h"
#include "suitekit/views/SymbolTable.h"
#include "tests/support/DiagnosticsLogCapture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/TestServices.h"
#include "platform/core/BackgroundThreads.h"

namespace vm {
namespace {

class WindowTest : public ::testing::Test {
protected:
    // Someone who has started before: the permission is granted and the onboarding stays away.
    WindowTest() { t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true); }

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

// A page that fits shows no scroll bar (a bar whose handle fills its track says nothing); one
// that runs longer than the window shows it.
TEST_F(WindowTest, APageShowsAScrollBarOnlyWithSomethingToScroll) {
    window.show();
    MainSession& session = window.contentView()->session();
    const struct {
        const char* name;
        QSize size;
        MainMode mode;
        QString toolScope;
        const char* scroll;
        bool scrolls;
    } cases[] = {
        {"worship materials before any preview", {1120, 800}, MainMode::sermonMaterials, {}, "sermonMaterialsScroll", false},
        // Without a pack, at the smallest window: the page's blank foot gives way.
        {"worship materials, smallest window", {960, 700}, MainMode::sermonMaterials, {}, "sermonMaterialsScroll", false},
        {"no tools", {1120, 800}, MainMode::editingTools, ToolPalette::kScopeFavorites, "toolLibraryScroll", false},
        {"no tools, smallest window", {960, 700}, MainMode::editingTools, ToolPalette::kScopeFavorites, "toolLibraryScroll", false},
        {"every tool", {960, 700}, MainMode::editingTools, ToolPalette::kScopeAll, "toolLibraryScroll", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.resize(c.size.width(), c.size.height() + window.menuBar()->sizeHint().height());
        session.shell.setMode(c.mode);
        if (!c.toolScope.isEmpty()) session.editingTools.setEditingToolScope(c.toolScope);
        t.queue().runUntilIdle();
        QCoreApplication::processEvents();
        auto* page = window.findChild<QScrollArea*>(QString::fromLatin1(c.scroll));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->isVisible());
        EXPECT_EQ(page->verticalScrollBar()->isVisible(), c.scrolls);
        EXPECT_EQ(page->verticalScrollBar()->maximum() > 0, c.scrolls);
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
        // Every mode has its screen.
        const QMetaObject* screen = nullptr;
        switch (mode) {
        case MainMode::templates: screen = &TemplateLibraryView::staticMetaObject; break;
        case MainMode::editingTools: screen = &ToolPaletteView::staticMetaObject; break;
        case MainMode::sermonMaterials: screen = &SermonMaterialsView::staticMetaObject; break;
        case MainMode::doctrineDiscipline: screen = &PagesDoctrineDisciplineView::staticMetaObject; break;
        }
        ASSERT_NE(screen, nullptr);
        EXPECT_NE(screen->cast(view.workspace()->currentWidget()), nullptr) << screen->className();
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

// The window's keys act only while it is the active window: Ctrl-F or a mode key pressed in
// another window (the stand-in editor's) leaves the workspace alone.
TEST_F(WindowTest, ShortcutsActOnlyInTheActiveWorkspaceWindow) {
    QStringList posted;
    QObject::connect(&notifications, &NotificationCenter::posted,
                     [&posted](const QString& name) { posted << name; });
    MainSession& session = window.contentView()->session();
    session.shell.setMode(MainMode::editingTools);
    // A mode key presses its segment at once and clicks it a moment later.
    QSignalSpy modeKey(window.contentView()->navigation()->button(MainMode::sermonMaterials),
                       &QAbstractButton::pressed);
    window.show();
    QWidget other;
    other.setWindowTitle(QStringLiteral("설교.pages"));
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    QTest::keyClick(&other, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(&other, Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(modeKey.size(), 0);
    EXPECT_EQ(session.shell.mode(), MainMode::editingTools);

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(modeKey.size(), 1);
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(posted, QStringList{QStringLiteral("Vellumark.FocusTemplateSearch")});
    EXPECT_EQ(session.shell.mode(), MainMode::templates);
}

// Ctrl-F from another mode shows the templates and puts the keyboard in the search field, the
// second time too, after the focus went elsewhere.
TEST_F(WindowTest, TemplateSearchCommandFocusesTheSearchFieldEachTime) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MainSession& session = window.contentView()->session();
    auto* screen = window.findChild<TemplateLibraryView*>();
    ASSERT_NE(screen, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        session.shell.setMode(MainMode::editingTools);
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        t.queue().runUntilIdle();
        EXPECT_EQ(session.shell.mode(), MainMode::templates);
        EXPECT_TRUE(screen->searchBar()->field()->hasFocus());
        EXPECT_TRUE(session.templateLibrary.templateSearchIsFocused());
    }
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

// The header stays whole beside a sheet: the first start's sheet, and an alert, stand below the
// header's foot and cover none of it, so the verse in its reading slot keeps its full height in
// view. (Qt alone would place a sheet 40 points above the window's middle, over the verse.)
TEST_F(WindowTest, SheetsStandBelowTheHeaderAndItsVerse) {
    t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, false);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MainSession& session = window.contentView()->session();
    auto* header = window.findChild<QWidget*>(viewParts::kWindowHeaderName);
    auto* verse = window.findChild<HeaderBibleVerseView*>();
    ASSERT_TRUE(header && verse);
    ASSERT_TRUE(header->isAncestorOf(verse));
    const QRect headerArea(header->mapToGlobal(QPoint(0, 0)), header->size());
    const QRect verseArea(verse->mapToGlobal(QPoint(0, 0)), verse->size());
    const auto sheetStandsClear = [&](const QString& name) {
        SCOPED_TRACE(name.toStdString());
        auto* sheet = window.findChild<QDialog*>(name);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->isVisible());
        const QRect frame = sheet->frameGeometry();
        EXPECT_FALSE(frame.intersects(verseArea));
        EXPECT_GE(frame.top(), headerArea.bottom() + 1);
        EXPECT_EQ(QRect(verse->mapToGlobal(QPoint(0, 0)), verse->size()), verseArea);
    };
    ASSERT_TRUE(session.shell.showOnboarding());
    sheetStandsClear(QStringLiteral("showOnboardingDialog"));
    session.shell.setShowOnboarding(false);
    session.templateLibraryController.beginNewFolder();
    QCoreApplication::processEvents();
    sheetStandsClear(QStringLiteral("showNewFolderDialog"));
}

// A first start: the onboarding sheet opens over the window and only "시작하기" (Return) closes it;
// Ctrl+comma then opens the settings sheet, which Escape closes.
TEST_F(WindowTest, FirstStartShowsOnboardingThenCtrlCommaOpensTheSettings) {
    t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, false);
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
    // As wide as ever; at this window's size shorter than its 700 points, its cards scrolling.
    EXPECT_EQ(settings->width(), 760);
    EXPECT_LE(settings->height(), 700);
    QTest::keyClick(settings, Qt::Key_Escape);
    EXPECT_FALSE(session.shell.showAppSettings());
}

// The stand-in editor plays another application inside this process. Turning its 손쉬운 사용
// switch off there and clicking back into the workspace is the program becoming active: the
// permission is checked again, the status bar says so and the onboarding opens.
TEST(WindowActivationTest, ComingBackFromTheStandInChecksThePermissionAgain) {
    test::TestServices t;
    t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true);
    t.desktop().setTrusted(true);
    NotificationCenter notifications;
    LinuxSystemEvents events;
    WorkspaceWindow window{t.services(), notifications, events};
    SimulatedPagesWindow standIn(t.pages(), t.desktop());
    const auto focus = [](QWidget& target) {
        target.activateWindow();
        return QTest::qWaitForWindowActive(&target);
    };
    standIn.show();
    window.show();
    ASSERT_TRUE(focus(window));
    MainSession& session = window.contentView()->session();
    WorkspaceStatusBar& bar = *window.contentView()->statusBar();
    ASSERT_TRUE(session.shell.isAccessibilityTrusted());
    ASSERT_FALSE(session.shell.showOnboarding());

    ASSERT_TRUE(focus(standIn));
    standIn.showAccessibilitySettings();
    standIn.accessibilitySwitch()->click();
    ASSERT_FALSE(t.desktop().isProcessTrusted());
    // Nothing is re-checked while the person is in the other application.
    EXPECT_TRUE(session.shell.isAccessibilityTrusted());

    ASSERT_TRUE(focus(window));
    EXPECT_FALSE(session.shell.isAccessibilityTrusted());
    EXPECT_NE(bar.permissionButton()->text(), QStringLiteral("접근성 허용됨"));
    EXPECT_TRUE(session.shell.showOnboarding());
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

namespace vm {
namespace {

// The earlier product's settings and key go over through whatever keyring the desktop has. The
// migration finishes without a keyring service; a keyring that fails is asked again at the next
// launch; the settings are copied once either way, so a key the person removed stays removed.
TEST(VellumarkAppTest, LegacyMigrationFinishesWithoutAKeyringAndCopiesSettingsOnce) {
    const QString legacyKey = KeychainStore::legacyService();
    struct Case {
        const char* name;
        std::function<void(InMemoryKeychain&)> arrange;
        bool completed;
        std::optional<QByteArray> key;
    };
    const Case cases[] = {
        {"no keyring service",
         [](InMemoryKeychain& k) {
             k.intercept = [](Keychain::Operation, const KeychainDictionary&) -> std::optional<qint32> {
                 return KeychainStatus::notAvailable;
             };
         },
         true, std::nullopt},
        {"a keyring that answers only after the time-out",
         [&](InMemoryKeychain& k) {
             k.setItem(legacyKey, KeychainStore::kAccount, "sk-old");
             k.answerDelaySeconds = 3 * Keychain::kDefaultTimeoutSeconds;
         },
         false, std::nullopt},
        {"a working keyring with the earlier key",
         [&](InMemoryKeychain& k) { k.setItem(legacyKey, KeychainStore::kAccount, "sk-old"); }, true,
         QByteArray("sk-old")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestServices t;
        const LegacyNameMigration::Locations locations{t.root() + "/config", t.root() + "/data"};
        {
            const QString folder = locations.preferencesFolder + "/" + LegacyNameMigration::legacyName();
            QDir().mkpath(folder);
            PreferenceStore legacy(PreferenceStore::fileForDomain(folder, LegacyNameMigration::legacyDomain()),
                                   nullptr);
            legacy.setBool(QStringLiteral("Harrowleaf.keepAIHistory"), true);
            ASSERT_TRUE(legacy.flush());
        }
        InMemoryKeychain keychain(t.queue());
        c.arrange(keychain);

        VellumarkApp::migrateLegacyName(t.services(), keychain, locations);
        t.queue().runUntilIdle();
        EXPECT_EQ(t.preferences().boolValue(QStringLiteral("Vellumark.keepAIHistory")), true);

        // The person clears the setting; the next launch never brings it back.
        t.preferences().remove(QStringLiteral("Vellumark.keepAIHistory"));
        VellumarkApp::migrateLegacyName(t.services(), keychain, locations);
        t.queue().runUntilIdle();
        EXPECT_FALSE(t.preferences().contains(QStringLiteral("Vellumark.keepAIHistory")));
        EXPECT_EQ(t.preferences().boolValue(LegacyNameMigration::kCompletedKey, false), c.completed);
        EXPECT_EQ(keychain.item(KeychainStore::kService, KeychainStore::kAccount), c.key);
    }
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// A shown window over services whose folders the test prepares, with the person's preferences
// in their file.
struct PreparedWindow {
    explicit PreparedWindow(std::function<void(const QString& root)> beforeStart = {})
        : t(test::TestServices::Options{false, {}, std::move(beforeStart)}) {
        t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true);
        window = std::make_unique<WorkspaceWindow>(t.services(), notifications, events);
        window->show();
        t.queue().runUntilIdle();
    }
    MainSession& session() { return window->contentView()->session(); }
    QString statusText() { return window->contentView()->statusBar()->statusText()->text(); }
    // What to do before the start: a file of the person's data folder, written with these bytes.
    static std::function<void(const QString& root)> withDataFile(const QString& name,
                                                                 const QByteArray& bytes) {
        return [name, bytes](const QString& root) {
            QDir(root).mkpath(QStringLiteral("data/Vellumark"));
            QFile file(QDir(root).filePath(QStringLiteral("data/Vellumark/") + name));
            if (file.open(QIODevice::WriteOnly)) file.write(bytes);
        };
    }
    static QByteArray contents(const QString& path) {
        return Files::readRegularFile(path, 1 << 20).value_or(QByteArray("missing"));
    }

    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
    std::unique_ptr<WorkspaceWindow> window;
};

// The disk runs full while the person changes the header's text size: the status line says so
// once for the whole spell, the log keeps the reason, the size stays in the window and the file
// keeps what it held; the next write that succeeds clears the state and stores the size.
TEST(FullDiskWindowTest, APreferencesWriteFailureIsToldOnceInTheStatusLine) {
    PreparedWindow w;
    MainSession& session = w.session();
    const QString file = w.t.preferences().filePath();
    const QByteArray before = PreparedWindow::contents(file);
    ASSERT_TRUE(before.contains("hideOnboardingWhenAccessible"));
    QStringList failures;
    QObject::connect(&session.status, &StateSlice::changed, [&] {
        if (w.statusText() == MainSession::kPreferencesWriteFailedStatus) failures << w.statusText();
    });
    const auto storageFailures = [&] {
        int count = 0;
        for (const auto& r : w.t.diagnostics().records()) {
            if (r.category == DiagnosticsStore::Category::storage && r.code == DiagnosticsStore::Code::failure)
                ++count;
        }
        return count;
    };
    test::DiagnosticsLogCapture log;
    {
        test::ScopedWriteFault full({test::ScopedWriteFault::Step::write, 0, ENOSPC});
        session.calendarHeader.setHeaderTopReadingFontSize(16);
        w.t.queue().runUntilIdle();
        EXPECT_EQ(w.statusText(), QStringLiteral("❌ 설정을 저장하지 못했습니다."));
        session.calendarHeader.setHeaderTopReadingFontSize(17);
        w.t.queue().runUntilIdle();
    }
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(storageFailures(), 1);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Vellumark.json"))) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << log.text().toStdString();
    EXPECT_EQ(PreparedWindow::contents(file), before);
    EXPECT_EQ(session.calendarHeader.headerTopReadingFontSize(), 17);
    EXPECT_EQ(w.t.preferences().doubleValue(CalendarHeaderState::kTopReadingFontSizeKey),
              CalendarHeaderState::storedTopReadingFontSize(17));

    // Room again: the next change is written, with the one before it, and the status is ready.
    session.calendarHeader.setHeaderTopReadingFontSize(18);
    w.t.queue().runUntilIdle();
    EXPECT_EQ(w.statusText(), StatusLine::kInitial);
    EXPECT_EQ(PreferenceStore::openReadOnly(file)->doubleValue(CalendarHeaderState::kTopReadingFontSizeKey),
              CalendarHeaderState::storedTopReadingFontSize(18));

    // A later spell is told again.
    test::ScopedWriteFault full({test::ScopedWriteFault::Step::sync, 0, EIO});
    session.calendarHeader.setHeaderTopReadingFontSize(19);
    w.t.queue().runUntilIdle();
    EXPECT_EQ(failures.size(), 2);
    EXPECT_EQ(storageFailures(), 2);
}

// The template library's file is gone but its backup is there: the window starts with the
// banner and its "백업 복구" instead of an empty library, and the backup stays as it was until
// the person restores it.
TEST(FullDiskWindowTest, AMissingLibraryBesideItsBackupStartsWithTheRestoreOffered) {
    QList<TemplateFolder> six;
    for (int i = 1; i <= 6; ++i)
        six.append(TemplateFolder{QUuid::createUuid(), QStringLiteral("폴더 %1").arg(i), {}});
    const QByteArray backup = TemplateLibraryCodec::encode(six).value();
    PreparedWindow w(PreparedWindow::withDataFile(QStringLiteral("TemplateLibrary.backup.json"), backup));
    MainSession& session = w.session();
    const QString backupPath = session.templateLibrary.libraryStore->backupURL();
    const QString issue =
        TemplateLibraryController::kLoadIssuePrefix + TemplateLibraryError::onlyBackupFound().description();
    EXPECT_EQ(session.templateLibrary.libraryIssue(), issue);
    EXPECT_EQ(w.statusText(), QStringLiteral("❌ ") + issue);

    session.shell.setMode(MainMode::templates);
    auto* view = qobject_cast<TemplateLibraryView*>(w.window->contentView()->workspace()->currentWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->banner(), nullptr);
    ASSERT_NE(view->banner()->restoreButton(), nullptr);
    QCoreApplication::processEvents();
    if (const QString pictures = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES"); !pictures.isEmpty())
        w.window->grab().save(QDir(pictures).filePath(QStringLiteral("library-missing-backup-banner.png")));

    // Edits are refused and write nothing.
    session.templateLibrary.setNewFolderName(QStringLiteral("새 폴더"));
    session.templateLibraryController.createFolder();
    session.templateLibraryController.createFolder();
    EXPECT_EQ(w.statusText(), QStringLiteral("❌ ") + issue);
    EXPECT_FALSE(QFileInfo::exists(session.templateLibrary.libraryStore->url()));
    EXPECT_EQ(PreparedWindow::contents(backupPath), backup);

    w.t.alerts().answerNext(AlertButton::Role::defaultAction);
    view->banner()->restoreButton()->click();
    w.t.queue().runUntilIdle();
    EXPECT_EQ(session.templateLibrary.folders(), six);
    EXPECT_EQ(session.templateLibrary.libraryIssue(), std::nullopt);
    EXPECT_EQ(PreparedWindow::contents(session.templateLibrary.libraryStore->url()), backup);
    EXPECT_EQ(PreparedWindow::contents(backupPath), backup);
}

// Every dialog that asks for a name takes Return as its confirming button, whatever is typed (a
// blank name gets the action's own "❌" message, as the button gives it), and Escape as "취소".
// The names the dialog changes show whether its action ran.
TEST(NameDialogWindowTest, ReturnIsTheConfirmingButtonAndEscapeCancels) {
    const StoredPasteboardItem text{{{QStringLiteral("public.utf8-plain-text"), QByteArray("인사")}}};
    const QList<TemplateFolder> library{TemplateFolder{
        QUuid::createUuid(),
        QStringLiteral("주일"),
        {SavedTemplate{
            QUuid::createUuid(), QStringLiteral("인사"), {}, {text}, QDateTime::currentDateTimeUtc()}}}};
    PreparedWindow w(PreparedWindow::withDataFile(QStringLiteral("TemplateLibrary.json"),
                                                  TemplateLibraryCodec::encode(library).value()));
    MainSession& s = w.session();
    ASSERT_EQ(s.templateLibrary.folders().size(), 1);
    const auto templateFolders = [&s] {
        QStringList names;
        for (const TemplateFolder& folder : s.templateLibrary.folders()) names << folder.name;
        return names;
    };
    const auto templates = [&s] {
        QStringList names;
        for (const SavedTemplate& t : s.templateLibrary.folders()[0].templates) names << t.name;
        return names;
    };
    const auto toolFolders = [&s] {
        QStringList names;
        for (const EditingToolFolder& folder : s.editingTools.editingToolLayout().folders)
            names << folder.name;
        return names;
    };
    const struct {
        const char* name;
        QString field;  // the state field that presents it, which names the dialog
        std::function<void()> open;
        std::function<QStringList()> names;
    } dialogs[] = {
        {"새 폴더 만들기", TemplatePresentations::kNewFolder,
         [&s] { s.templateLibraryController.beginNewFolder(); }, templateFolders},
        {"폴더 이름 변경", TemplatePresentations::kRenameFolder,
         [&s] { s.templateLibraryController.beginRenameFolder(s.templateLibrary.folders()[0]); },
         templateFolders},
        {"템플릿 이름 변경", TemplatePresentations::kRenameTemplate,
         [&s] {
             s.templateLibraryController.beginRenameTemplate(s.templateLibrary.folders()[0].templates[0]);
         },
         templates},
        {"새 도구 폴더", EditingToolPresentations::kNewFolder, [&s] { s.toolLayout.beginNewToolFolder(); },
         toolFolders},
        {"도구 폴더 이름 변경", EditingToolPresentations::kRenameFolder,
         [&s] { s.toolLayout.beginRenamingToolFolder(s.editingTools.editingToolLayout().folders[0].id); },
         toolFolders},
    };
    const auto settle = [&w] {
        vm::backgroundThreads()->waitForDone();
        w.t.queue().runUntilIdle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Each dialog types its own title as the name, which no folder or template has yet.
    const struct {
        const char* name;
        bool blank;
        Qt::Key key;
        bool confirms;
    } keys[] = {
        {"Return on a blank name", true, Qt::Key_Return, false},
        {"Escape", false, Qt::Key_Escape, false},
        {"Return on a name", false, Qt::Key_Return, true},
    };
    for (const auto& d : dialogs) {
        for (const auto& k : keys) {
            SCOPED_TRACE(std::string(d.name) + ", " + k.name);
            d.open();
            settle();
            QPointer<QDialog> dialog = w.window->findChild<QDialog*>(d.field + QStringLiteral("Dialog"));
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(dialog->isVisible());
            auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("alertNameField"));
            ASSERT_NE(field, nullptr);
            const QStringList before = d.names();
            const QString typed = QString::fromUtf8(d.name);
            field->setText(k.blank ? QStringLiteral("  ") : typed);
            s.status.setStatus(QStringLiteral("Vellumark 준비 완료"));
            QTest::keyClick(field, k.key);
            settle();
            // Return is the confirming button, a blank name too: the dialog closes and the
            // action says what is wrong, as the button does.
            EXPECT_TRUE(!dialog || !dialog->isVisible());
            EXPECT_EQ(w.statusText().startsWith(QStringLiteral("❌")), k.blank) << w.statusText().toStdString();
            if (k.confirms)
                EXPECT_TRUE(d.names().contains(typed) && !before.contains(typed))
                    << d.names().join(u',').toStdString();
            else
                EXPECT_EQ(d.names(), before);
        }
    }
}

// Every symbol a screen asks for is a name of the symbol table, whose rows each draw a symbol of
// their own or an icon of the theme (its own test): a walk through the four modes (the rule-book
// mode without a pack, with its link to the official page, among them), the settings sheet with
// every card built, and the first start's sheet.
TEST(SymbolWalkTest, EveryScreenAsksOnlyForSymbolsTheTableDraws) {
    PreparedWindow w;
    MainSession& s = w.session();
    QWidget& window = *w.window;
    const auto settle = [&w] {
        w.t.queue().runUntilIdle();
        QCoreApplication::processEvents();
    };
    for (MainMode mode : mainMode::allCases) {
        s.shell.setMode(mode);
        settle();
        window.grab();
    }
    auto* link = window.findChild<QPushButton*>(QStringLiteral("doctrine.officialPage"));
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->icon().isNull());

    s.shell.setShowAppSettings(true);
    settle();
    auto* settings =
        window.findChild<QDialog*>(SettingsPresentations::kAppSettings + QStringLiteral("Dialog"));
    ASSERT_NE(settings, nullptr);
    auto* view = settings->findChild<AppSettingsView*>();
    ASSERT_NE(view, nullptr);
    for (QWidget* card : view->cards()) {
        view->cardArea()->ensureWidgetVisible(card);
        settle();
        EXPECT_TRUE(!qobject_cast<VLDeferredSettingsCard*>(card) ||
                    qobject_cast<VLDeferredSettingsCard*>(card)->isBuilt());
    }
    settings->grab();
    s.shell.setShowAppSettings(false);
    s.shell.setShowOnboarding(true);
    settle();
    auto* onboarding =
        window.findChild<QDialog*>(SettingsPresentations::kOnboarding + QStringLiteral("Dialog"));
    ASSERT_NE(onboarding, nullptr);
    onboarding->grab();

    EXPECT_TRUE(symbols::unknownNamesAsked().isEmpty())
        << symbols::unknownNamesAsked().join(u", ").toStdString();
    for (const QWidget* top : QApplication::topLevelWidgets())
        for (const SymbolView* symbol : top->findChildren<SymbolView*>())
            EXPECT_TRUE(symbols::entry(symbol->systemName())) << symbol->systemName().toStdString();
}

}  // namespace
}  // namespace vm

namespace vm {
namespace {

// Closing the window while edits wait to be written, the library's jobs on their own thread as
// in the program and each flush to disk held until the test lets it go, as a slow disk holds it.
struct ClosingScene {
    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
    std::optional<WorkspaceWindow> window;
    QSemaphore flushing, mayFlush;
    // The folder's sync after a save's rename, when one is held.
    QSemaphore syncingFolder, maySyncFolder;
    std::optional<test::ScriptedFileSystemCalls> calls;

    // The library holds "내 템플릿"; then D1 is made and its save held at its flush, and D2 and D3
    // are made behind it, in a save of their own. The first `failingFlushes` flushes fail as on
    // a full disk. With `heldFolderSync`, that save's sync of the folder after its rename (1 for
    // D1's, 2 for D2 and D3's) is held too, once its flush is let go.
    explicit ClosingScene(int failingFlushes, std::optional<int> heldFolderSync = std::nullopt) {
        t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true);
        window.emplace(t.services(), notifications, events);
        controller().setJobMode(SerialJobQueue::Mode::thread);
        window->show();  // which loads the library
        until([&] { return !controller().hasLibraryJobs(); });
        calls.emplace();
        for (int i = 1; i <= 2; ++i) {
            calls->before(test::ScriptedFileSystemCalls::Call::sync, i, [this] {
                flushing.release();
                mayFlush.acquire();
            });
            if (i <= failingFlushes) calls->failAt(test::ScriptedFileSystemCalls::Call::sync, i, ENOSPC);
        }
        if (heldFolderSync)
            calls->before(test::ScriptedFileSystemCalls::Call::syncFolder, *heldFolderSync, [this] {
                syncingFolder.release();
                maySyncFolder.acquire();
            });
        createFolder(QStringLiteral("D1"));
        flushing.acquire();  // D1's save is on its way to the disk
        createFolder(QStringLiteral("D2"));
        createFolder(QStringLiteral("D3"));
    }
    ~ClosingScene() {
        // Whatever the window left behind ends before the files go.
        mayFlush.release(2);
        maySyncFolder.release();
        controller().jobs().waitUntilIdle(60'000);
        calls.reset();
    }
    MainSession& session() { return window->contentView()->session(); }
    TemplateLibraryController& controller() { return session().templateLibraryController; }
    QString status() { return session().status.status(); }
    // What the person reads: the status bar's own line.
    QString shown() { return window->contentView()->statusBar()->statusText()->text(); }
    void createFolder(const QString& name) {
        session().templateLibrary.setNewFolderName(name);
        controller().createFolder();
    }
    // Runs the main thread's work, answers of the library's thread included, until `done`.
    void until(const std::function<bool()>& done) {
        for (t.queue().runPending(); !done(); t.queue().runPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QStringList savedFolders() {
        TemplateLibraryStore reader(session().templateLibrary.libraryStore->url(), TemplateLibraryFileAccess::live());
        const QList<TemplateFolder> folders = reader.load().value();
        QStringList names;
        for (const auto& folder : folders) names.append(folder.name);
        return names;
    }
};

const QString kAllThree = QStringLiteral("‘D1’ 폴더, ‘D2’ 폴더, ‘D3’ 폴더");

QString waitingFor(const QString& what) {
    return TemplateLibraryClosing::kWaitingPrefix + what + TemplateLibraryClosing::kWaitingSuffix;
}
QString pastTheLimit(const QString& what) {
    return TemplateLibraryClosing::kUnfinishedPrefix + what + TemplateLibraryClosing::kCloseAgainSuffix;
}
QString unsaved(const QString& what) {
    return TemplateLibraryClosing::kUnsavedPrefix + what + TemplateLibraryClosing::kCloseAgainSuffix;
}

// Every way of closing against what the file, the status and the log say. A close asked again
// while the library's work runs keeps waiting; past the limit the status names what is not
// written, and a close then ends at once; a save that ends after that line lets the close the
// person asked for go, and one that fails there keeps the window until its line is read. A save
// that failed, before the close or while it waits, keeps the window with a line that says a close
// drops it, and only the close after that goes. A start that calls the close off still hears of
// the limit. A signal ends the program through the same wait, whatever the wait ends with. The
// log names as lost, when the program ends, what the file lacks then, and only that.
TEST(ClosingWithLibraryWork, NoCloseDropsAnEditUnsaid) {
    const QStringList everything = {TemplateLibraryStore::kDefaultFolderName, "D1", "D2", "D3"};
    const QStringList nothing = {TemplateLibraryStore::kDefaultFolderName};
    enum class Ends {
        afterTheWork,      // the window goes once the saves are written (or, after a signal, given up)
        atTheNextClose,    // the window stays, saying what a close drops; the next close goes
    };
    // Past the limit, with the saves still held.
    enum class Then {
        closeAgain,  // the person closes again: the window goes, the saves are given up
        savesEnd,    // the disk comes back
        savesFail,   // the disk fails
    };
    struct Case {
        const char* label;
        bool signal;
        bool failsBeforeTheClose;  // both saves fail before any close
        int closes;                // before the flush is let go
        bool calledOff;            // a start asks for the window while the close waits
        bool pastTheLimit;         // the flush is held past the limit
        Then then;
        int failingFlushes;        // of the two saves
        Ends ends;
        QStringList saved;  // in the file when the window has gone
        bool lossLogged;    // at the program's end, when the window has gone
    };
    const Case cases[] = {
        {"close once", false, false, 1, false, false, Then::closeAgain, 0, Ends::afterTheWork, everything, false},
        {"close twice", false, false, 2, false, false, Then::closeAgain, 0, Ends::afterTheWork, everything, false},
        {"close three times", false, false, 3, false, false, Then::closeAgain, 0, Ends::afterTheWork, everything,
         false},
        {"close after the limit", false, false, 1, false, true, Then::closeAgain, 0, Ends::atTheNextClose, nothing,
         true},
        {"saves that end after the limit's line", false, false, 1, false, true, Then::savesEnd, 0,
         Ends::afterTheWork, everything, false},
        {"saves that fail after the limit's line", false, false, 1, false, true, Then::savesFail, 2,
         Ends::atTheNextClose, nothing, true},
        {"a close called off, past the limit", false, false, 1, true, true, Then::closeAgain, 0, Ends::atTheNextClose,
         nothing, true},
        {"a save failing during the wait", false, false, 1, false, false, Then::closeAgain, 2, Ends::atTheNextClose,
         nothing, true},
        {"a save that failed before the close", false, true, 1, false, false, Then::closeAgain, 2,
         Ends::atTheNextClose, nothing, true},
        {"a failed save that the next one mends", false, false, 1, false, false, Then::closeAgain, 1,
         Ends::afterTheWork, everything, false},
        {"SIGTERM", true, false, 0, false, false, Then::closeAgain, 0, Ends::afterTheWork, everything, false},
        {"SIGTERM past the limit", true, false, 0, false, true, Then::closeAgain, 0, Ends::afterTheWork, nothing,
         true},
        {"SIGTERM with a save failing", true, false, 0, false, false, Then::closeAgain, 2, Ends::afterTheWork, nothing,
         true},
        {"SIGTERM after a save failed", true, true, 0, false, false, Then::closeAgain, 2, Ends::afterTheWork, nothing,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::DiagnosticsLogCapture log;
        ClosingScene scene(c.failingFlushes);
        WorkspaceWindow& window = *scene.window;
        QSignalSpy closed(&window, &WorkspaceWindow::closed);
        if (c.failsBeforeTheClose) {
            scene.mayFlush.release(2);
            scene.until([&] { return !scene.controller().hasLibraryJobs(); });
            EXPECT_TRUE(scene.status().startsWith(QStringLiteral("❌ ") + TemplateLibraryController::kSaveIssuePrefix));
        }
        // What the window says while it waits, or, with nothing left to write, what a close drops.
        const QString waiting = c.failsBeforeTheClose ? unsaved(kAllThree) : waitingFor(kAllThree);
        std::optional<TerminationSignals> termination;
        if (c.signal) {
            termination.emplace([&window] { window.endProgram(); });
            ASSERT_EQ(::raise(SIGTERM), 0);
            scene.until([&] { return closed.count() == 1 || scene.status() == waiting; });
        }
        for (int i = 0; i < c.closes; ++i) EXPECT_FALSE(window.close());
        if (!c.signal || !c.failsBeforeTheClose) {
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(scene.status(), waiting);
            EXPECT_EQ(scene.shown(), waiting);
        }
        if (c.calledOff) {
            EXPECT_TRUE(window.keepForStart());
            // Not the line before the close: the saves are still being written.
            EXPECT_EQ(scene.status(), TemplateLibraryClosing::kStillWritingPrefix + kAllThree +
                                          TemplateLibraryClosing::kStillWritingSuffix);
        }

        if (c.failsBeforeTheClose && !c.signal) {
            EXPECT_TRUE(window.close());  // told: this close ends at once
        } else if (c.pastTheLimit) {
            scene.t.queue().advance(TemplateLibraryClosing::kLimitSeconds + 0.1);
            EXPECT_TRUE(log.text().contains(QStringLiteral("still not written after 15 s: ") + kAllThree))
                << log.text().toStdString();
            if (!c.signal) {
                EXPECT_TRUE(window.isVisible());
                EXPECT_EQ(scene.status(), pastTheLimit(kAllThree));
                if (c.then == Then::closeAgain) {
                    EXPECT_TRUE(window.close());  // told: this close ends at once
                } else {
                    scene.mayFlush.release(2);
                    if (c.ends == Ends::atTheNextClose) {
                        scene.until([&] { return !scene.controller().hasLibraryJobs(); });
                        scene.t.queue().runPending();
                        EXPECT_TRUE(window.isVisible());
                        EXPECT_EQ(scene.status(), unsaved(kAllThree));
                        EXPECT_TRUE(window.close());
                    }
                }
            }
            scene.t.queue().runPending();
        } else if (!c.failsBeforeTheClose) {
            scene.mayFlush.release(2);
            if (c.ends == Ends::afterTheWork) {
                scene.until([&] { return closed.count() == 1; });
            } else {
                scene.until([&] { return !scene.controller().hasLibraryJobs(); });
                scene.t.queue().runPending();
                EXPECT_TRUE(window.isVisible());
                EXPECT_EQ(closed.count(), 0);
                EXPECT_EQ(scene.status(), unsaved(kAllThree));
                EXPECT_TRUE(window.close());
            }
        }
        scene.until([&] { return closed.count() == 1; });
        EXPECT_FALSE(window.isVisible());
        // The window has gone; nothing was logged as lost while the saves might still end.
        EXPECT_FALSE(log.text().contains(QStringLiteral("ended before"))) << log.text().toStdString();
        scene.controller().writes()->logOwedAtEnd();
        EXPECT_EQ(log.text().contains(QStringLiteral("the program ended before these were written: ") + kAllThree),
                  c.lossLogged)
            << log.text().toStdString();
        EXPECT_EQ(scene.savedFolders(), c.saved);
    }
}

// Past the limit, with D1 in the file and its save held at the folder's sync after the rename,
// and D2 and D3 still being written behind it: a person's close hears what each is, and the next
// close goes; a signal's end goes at the limit. Either way the file keeps D1, and the log names
// as lost only what the file lacks.
TEST(ClosingWithLibraryWork, PastTheLimitASaveHeldAtItsFolderSyncHoldsNoEnd) {
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGTERM" : "a person's close");
        test::DiagnosticsLogCapture log;
        ClosingScene scene(0, 1);
        WorkspaceWindow& window = *scene.window;
        QSignalSpy closed(&window, &WorkspaceWindow::closed);
        scene.mayFlush.release();
        scene.syncingFolder.acquire();  // D1 is in the file; its folder is being synced
        std::optional<TerminationSignals> termination;
        if (signal) {
            termination.emplace([&window] { window.endProgram(); });
            ASSERT_EQ(::raise(SIGTERM), 0);
        } else {
            EXPECT_FALSE(window.close());
        }
        scene.until([&] { return scene.status() == waitingFor(kAllThree); });
        scene.t.queue().advance(TemplateLibraryClosing::kLimitSeconds + 0.1);
        if (!signal) {
            EXPECT_TRUE(window.isVisible());
            const QString told = TemplateLibraryClosing::kUnfinishedPrefix + QStringLiteral("‘D2’ 폴더, ‘D3’ 폴더") +
                                 TemplateLibraryClosing::kUnconfirmedBeside + QStringLiteral("‘D1’ 폴더") +
                                 TemplateLibraryClosing::kCloseAgainSuffix;
            EXPECT_EQ(scene.status(), told);
            EXPECT_EQ(scene.shown(), told);
            EXPECT_TRUE(window.close());
        }
        scene.until([&] { return closed.count() == 1; });
        EXPECT_TRUE(log.text().contains(
            QStringLiteral("in the file, but the folder's sync after it had not ended after 15 s: ‘D1’ 폴더")))
            << log.text().toStdString();
        EXPECT_TRUE(log.text().contains(QStringLiteral("still not written after 15 s: ‘D2’ 폴더, ‘D3’ 폴더")))
            << log.text().toStdString();
        scene.controller().writes()->logOwedAtEnd();
        EXPECT_TRUE(log.text().contains(QStringLiteral("the program ended before these were written: ‘D2’ 폴더, ‘D3’ 폴더")))
            << log.text().toStdString();
        EXPECT_EQ(scene.savedFolders(), (QStringList{TemplateLibraryStore::kDefaultFolderName, "D1"}));
    }
}

// The red line past the limit goes once the saves it named have reached the file: while the
// window waits, the line says they are in the file, not yet confirmed on the disk; after a start
// called the close off, the line of the last save's end stands alone. Nothing of the red line
// stays under the lines that follow.
TEST(ClosingWithLibraryWork, ARedLineGoesWhenTheSavesItNamedEnd) {
    for (const bool calledOff : {false, true}) {
        SCOPED_TRACE(calledOff ? "a close called off" : "a close that waits");
        ClosingScene scene(0, calledOff ? std::nullopt : std::optional(2));
        WorkspaceWindow& window = *scene.window;
        QSignalSpy closed(&window, &WorkspaceWindow::closed);
        EXPECT_FALSE(window.close());
        scene.t.queue().advance(TemplateLibraryClosing::kLimitSeconds + 0.1);
        EXPECT_EQ(scene.shown(), pastTheLimit(kAllThree));
        if (calledOff) {
            EXPECT_TRUE(window.keepForStart());
            EXPECT_EQ(scene.shown(), pastTheLimit(kAllThree));
            // Both saves end on the file's thread before the window hears of either.
            scene.mayFlush.release(2);
            while (!scene.controller().jobs().isIdle()) QThread::yieldCurrentThread();
            scene.until([&] { return !scene.controller().hasLibraryJobs(); });
            scene.t.queue().runUntilIdle();
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(scene.status(), QStringLiteral("📁 D3 폴더를 만들었습니다."));
            EXPECT_EQ(scene.shown(), scene.status());
            continue;
        }
        scene.mayFlush.release(2);
        scene.syncingFolder.acquire();  // all three are in the file; the last folder's sync is held
        scene.until([&] { return scene.controller().writes()->owed().isEmpty() && !scene.status().contains(u'❌'); });
        QCoreApplication::processEvents();
        const QString unconfirmed = TemplateLibraryClosing::kUnconfirmedPrefix + QStringLiteral("‘D2’ 폴더, ‘D3’ 폴더") +
                                    TemplateLibraryClosing::kCloseWithoutWaitingSuffix;
        EXPECT_EQ(scene.status(), unconfirmed);
        EXPECT_EQ(scene.shown(), unconfirmed);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.close());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(scene.savedFolders(), (QStringList{TemplateLibraryStore::kDefaultFolderName, "D1", "D2", "D3"}));
    }
}

// A save still held when the window has gone may end before the program does (the preferences'
// own flush at the end, on a slow disk): the log then names nothing as lost, and the file holds it.
TEST(ClosingWithLibraryWork, ASaveThatEndsBeforeTheProgramIsNotNamedAsLost) {
    test::DiagnosticsLogCapture log;
    ClosingScene scene(0);
    WorkspaceWindow& window = *scene.window;
    QSignalSpy closed(&window, &WorkspaceWindow::closed);
    TerminationSignals termination([&window] { window.endProgram(); });
    ASSERT_EQ(::raise(SIGTERM), 0);
    scene.until([&] { return scene.status() == waitingFor(kAllThree); });
    scene.t.queue().advance(TemplateLibraryClosing::kLimitSeconds + 0.1);
    scene.until([&] { return closed.count() == 1; });
    scene.mayFlush.release(2);
    scene.controller().jobs().waitUntilIdle(60'000);
    scene.controller().writes()->logOwedAtEnd();
    EXPECT_FALSE(log.text().contains(QStringLiteral("ended before"))) << log.text().toStdString();
    EXPECT_EQ(scene.savedFolders(), (QStringList{TemplateLibraryStore::kDefaultFolderName, "D1", "D2", "D3"}));
}

// While the window waits to close, each save that ends leaves the waiting line naming what is
// still being written; no success line takes its place, and the window goes when the last ends.
TEST(ClosingWithLibraryWork, TheWaitingLineNamesWhatIsLeftUntilTheWaitEnds) {
    ClosingScene scene(0);
    WorkspaceWindow& window = *scene.window;
    QSignalSpy closed(&window, &WorkspaceWindow::closed);
    EXPECT_FALSE(window.close());
    EXPECT_EQ(scene.shown(), waitingFor(kAllThree));
    scene.mayFlush.release();  // D1's save goes to the disk; D2 and D3's is held at its own flush
    scene.flushing.acquire();
    scene.until([&] { return !scene.controller().unfinishedLibraryWork().contains(QStringLiteral("‘D1’ 폴더")); });
    scene.t.queue().runPending();
    QCoreApplication::processEvents();
    EXPECT_EQ(scene.status(), waitingFor(QStringLiteral("‘D2’ 폴더, ‘D3’ 폴더")));
    EXPECT_EQ(scene.shown(), waitingFor(QStringLiteral("‘D2’ 폴더, ‘D3’ 폴더")));
    EXPECT_TRUE(window.isVisible());
    scene.mayFlush.release();
    scene.until([&] { return closed.count() == 1; });
    EXPECT_EQ(scene.savedFolders(), (QStringList{TemplateLibraryStore::kDefaultFolderName, "D1", "D2", "D3"}));
}

// A start while the window waits to close: the person wants the window, so it stays once the
// saves end, saying what is still being written, else what it said before the close; a later close goes through the wait
// again. So it does when the wait has just ended and the window's close is on its way. A
// signal's end is never called off, and a window that has gone never comes back.
TEST(ClosingWithLibraryWork, AStartDuringTheWaitKeepsTheWindow) {
    enum class When { waiting, closeOnItsWay, signal };
    for (const When when : {When::waiting, When::closeOnItsWay, When::signal}) {
        SCOPED_TRACE(static_cast<int>(when));
        ClosingScene scene(0);
        WorkspaceWindow& window = *scene.window;
        QSignalSpy closed(&window, &WorkspaceWindow::closed);
        const QString before = scene.status();
        std::optional<TerminationSignals> termination;
        if (when == When::signal) {
            termination.emplace([&window] { window.endProgram(); });
            ASSERT_EQ(::raise(SIGTERM), 0);
            scene.until([&] { return scene.status() == waitingFor(kAllThree); });
            EXPECT_FALSE(window.keepForStart());
            EXPECT_EQ(scene.status(), waitingFor(kAllThree));
            scene.mayFlush.release(2);
            scene.until([&] { return closed.count() == 1; });
            continue;
        }
        EXPECT_FALSE(window.close());
        if (when == When::closeOnItsWay) {
            // Both saves end and answer; the close they end with waits for the next turn.
            // (The answers come as the window system's events; the close, on the program's queue.)
            scene.mayFlush.release(2);
            while (scene.controller().hasLibraryJobs()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            EXPECT_EQ(closed.count(), 0);
        }
        EXPECT_TRUE(window.keepForStart());
        // What is still being written, while it is; then what the window said before.
        EXPECT_EQ(scene.status(), when == When::waiting ? TemplateLibraryClosing::kStillWritingPrefix + kAllThree +
                                                              TemplateLibraryClosing::kStillWritingSuffix
                                                        : before);
        scene.mayFlush.release(2);
        scene.until([&] { return !scene.controller().hasLibraryJobs(); });
        scene.t.queue().runUntilIdle();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(closed.count(), 0);
        if (when == When::waiting) {
            EXPECT_EQ(scene.status(), QStringLiteral("📁 D3 폴더를 만들었습니다."));
        }
        EXPECT_EQ(scene.savedFolders(), (QStringList{TemplateLibraryStore::kDefaultFolderName, "D1", "D2", "D3"}));
        EXPECT_TRUE(window.close());  // nothing left to wait for
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(window.keepForStart());
    }
}

// A close while the library is only being read, at the start: a read holds nothing the person
// made, so the close neither waits for it nor names it as a save, and nothing is logged as lost.
TEST(ClosingWithLibraryWork, AReadIsNotWaitedFor) {
    test::DiagnosticsLogCapture log;
    // A leftover of a save cut short: the start's read tidies it first, and is held right there.
    test::TestServices t(test::TestServices::Options{false, {}, [](const QString& root) {
        QDir(root).mkpath(QStringLiteral("data/Vellumark"));
        QFile leftover(QDir(root).filePath(QStringLiteral("data/Vellumark/.TemplateLibrary.json.vellumark-saving-Ab3xY9")));
        if (leftover.open(QIODevice::WriteOnly)) leftover.write("{\"cut");
    }});
    t.preferences().setBool(ShellState::hideOnboardingWhenAccessibleKey, true);
    t.services().fileJobMode = SerialJobQueue::Mode::thread;
    QSemaphore reading, mayRead;
    test::ScriptedFileSystemCalls calls;
    calls.before(test::ScriptedFileSystemCalls::Call::unlink, 1, [&] {
        reading.release();
        mayRead.acquire();
    });
    NotificationCenter notifications;
    ManualSystemEvents events;
    WorkspaceWindow window(t.services(), notifications, events);
    TemplateLibraryController& controller = window.contentView()->session().templateLibraryController;
    QSignalSpy closed(&window, &WorkspaceWindow::closed);
    window.show();
    reading.acquire();
    t.queue().runPending();
    EXPECT_TRUE(controller.hasLibraryJobs());
    EXPECT_FALSE(controller.hasLibraryWrites());
    EXPECT_TRUE(window.close());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.contentView()->session().status.status().startsWith(TemplateLibraryClosing::kWaitingPrefix));
    EXPECT_FALSE(log.text().contains(QStringLiteral("closed before these were written"))) << log.text().toStdString();
    mayRead.release();
    controller.jobs().waitUntilIdle(60'000);
}

// A library a save cut short left in a hidden file, found in neither the library nor its
// backup, is kept at the start as a preserved copy, and the status line says so once: what was
// kept, and where.
TEST(ClosingWithLibraryWork, ACopyKeptAtTheStartIsNamedInTheStatusLine) {
    const QList<TemplateFolder> lost = {TemplateFolder{QUuid::createUuid(), QStringLiteral("잃을 뻔한 폴더"), {}}};
    PreparedWindow w(PreparedWindow::withDataFile(QStringLiteral(".TemplateLibrary.json.vellumark-saving-Ab3xY9"),
                                                  TemplateLibraryCodec::encode(lost).value()));
    const QDir support(w.t.services().environment->applicationSupportDirectory());
    const QStringList kept = support.entryList({QStringLiteral("TemplateLibrary-preserved-*.json")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(w.statusText(), TemplateLibraryController::kPreservedLeftoverPrefix + support.filePath(kept.first()));
    // Once: the next line of the program's takes its place, and a reload finds nothing more.
    w.session().status.setStatus(StatusLine::kInitial);
    w.session().templateLibraryController.loadLibrary();
    w.t.queue().runUntilIdle();
    EXPECT_EQ(w.statusText(), StatusLine::kInitial);
}

// Several kept copies are told by their number and their folder, so that the line reads whole
// at the window's default width; their paths go to the log.
TEST(ClosingWithLibraryWork, SeveralCopiesKeptAtTheStartAreCountedInALineThatFits) {
    test::DiagnosticsLogCapture log;
    PreparedWindow w([](const QString& root) {
        for (const char* suffix : {"Ab3xY9", "Cd4zW8", "Ef5vU7"}) {
            const QList<TemplateFolder> lost = {
                TemplateFolder{QUuid::createUuid(), QStringLiteral("잃을 뻔한 폴더 ") + QLatin1String(suffix), {}}};
            PreparedWindow::withDataFile(QStringLiteral(".TemplateLibrary.json.vellumark-saving-") + QLatin1String(suffix),
                                         TemplateLibraryCodec::encode(lost).value())(root);
        }
    });
    const QDir support(w.t.services().environment->applicationSupportDirectory());
    const QStringList kept = support.entryList({QStringLiteral("TemplateLibrary-preserved-*.json")}, QDir::Files);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(w.statusText(), TemplateLibraryController::kPreservedLeftoversLine.arg(3).arg(support.absolutePath()));
    for (const QString& name : kept) EXPECT_TRUE(log.text().contains(support.filePath(name))) << name.toStdString();

    QLabel* line = w.window->contentView()->statusBar()->statusText();
    ASSERT_EQ(w.window->width(), 1120);
    const QFontMetrics metrics(line->font());
    const QRect needed = metrics.boundingRect(QRect(0, 0, line->width(), 10'000), Qt::TextWordWrap, line->text());
    EXPECT_LE(needed.width(), line->width());
    EXPECT_LE(needed.height(), 2 * metrics.lineSpacing());
}

// The signal's handler marks the program ending the moment the signal comes, before the main
// loop turns and asks the window to end: a start's request crossing over meanwhile sees it.
TEST(ClosingWithLibraryWork, ASignalMarksTheProgramEndingAtOnce) {
    std::atomic<bool> ending = false;
    int ended = 0;
    {
        TerminationSignals termination([&ended] { ++ended; }, &ending);
        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(ending.load());
        EXPECT_EQ(ended, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(ended, 1);
    }
}

}  // namespace
}  // namespace vm
