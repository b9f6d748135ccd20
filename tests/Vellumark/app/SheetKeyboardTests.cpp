// A sheet stays with its window and holds the keyboard: it shows only once its window is on
// screen (so the desktop knows whose sheet it is), the window activated while a sheet is open
// hands the keyboard to the sheet, a preview that comes after Pages was brought forward has
// the keyboard, and a sheet that closes over another gives the keyboard to the one beneath.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QWindow>

#include "DoctrineDisciplineUI/views/DoctrineCitationViews.h"
#include "DoctrineDisciplineUI/views/DoctrineDisciplineView.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderScreen.h"
#include "Vellumark/doctrine/views/PagesDoctrineDisciplineView.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "Vellumark/templates/views/TemplatePresentations.h"
#include "Vellumark/tools/views/EditingToolPresentations.h"
#include "platform/simulated/SimulatedPagesWindow.h"
#include "tests/Vellumark/app/KeyboardWindow.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"

namespace vm {
namespace {

// The workspace beside the stand-in editor, each brought forward by the simulated desktop as
// the program wires them: the stand-in by its own window, the program by its workspace.
class SheetKeyboardTest : public ::testing::Test, protected test::KeyboardWindow {
protected:
    SheetKeyboardTest() : KeyboardWindow(QApplication::palette()), standIn(t.pages(), t.desktop()) {
        t.desktop().setTrusted(true);
        t.desktop().setActivationHandler(test::TestServices::kOwnPid, [this] {
            window->raise();
            window->activateWindow();
        });
        standIn.show();
        settleWindows();
    }

    // What the desktop does in turns of the event loop (showing, activating) done too.
    void settleWindows() {
        settle();
        for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
        settle();
    }
    // Time passing as it does on a desktop: the main queue's delays (Pages read 0.45 s after it
    // was brought forward) in small steps, each followed by what the window system did meanwhile.
    void pass(double seconds) {
        for (double passed = 0; passed < seconds; passed += 0.05) {
            t.queue().advance(0.05);
            for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        }
        settleWindows();
    }
    void bringForward(QWidget& target) {
        target.activateWindow();
        settleWindows();
    }
    QDialog* sheet(const QString& field) const { return window->findChild<QDialog*>(field + QStringLiteral("Dialog")); }
    static bool holdsKeyboard(const QWidget* sheet) {
        return QApplication::activeWindow() == sheet && QApplication::focusWidget() &&
               sheet->isAncestorOf(QApplication::focusWidget());
    }

    SimulatedPagesWindow standIn;
};

// The onboarding of a first start is asked for while its window is being shown: it waits until
// the window is on screen, then shows as the window's own sheet. Shown before, a window manager
// took it for a window of its own, which the next click on the window buried.
TEST(SheetMappingTest, ASheetAskedForAsItsWindowShowsWaitsForTheWindowAndIsItsSheet) {
    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
    WorkspaceWindow window{t.services(), notifications, events};
    window.show();
    t.queue().runUntilIdle();
    auto* onboarding = window.findChild<QDialog*>(SettingsPresentations::kOnboarding + QStringLiteral("Dialog"));
    ASSERT_NE(onboarding, nullptr);
    ASSERT_FALSE(window.windowHandle()->isExposed());
    EXPECT_FALSE(onboarding->isVisible());
    for (int round = 0; round < 10 && !onboarding->isVisible(); ++round) QCoreApplication::processEvents();
    ASSERT_TRUE(window.windowHandle()->isExposed());
    ASSERT_TRUE(onboarding->isVisible());
    EXPECT_EQ(onboarding->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_EQ(onboarding->windowModality(), Qt::WindowModal);

}

// Taken away while it waits for its window, a sheet never shows.
TEST(SheetMappingTest, ASheetTakenAwayWhileItWaitsNeverShows) {
    test::TestServices t;
    NotificationCenter notifications;
    ManualSystemEvents events;
    WorkspaceWindow window{t.services(), notifications, events};
    window.show();
    auto* waiting = window.findChild<QDialog*>(SettingsPresentations::kOnboarding + QStringLiteral("Dialog"));
    ASSERT_NE(waiting, nullptr);
    ASSERT_FALSE(waiting->isVisible());
    waiting->hide();
    for (int round = 0; round < 10; ++round) QCoreApplication::processEvents();
    EXPECT_TRUE(window.windowHandle()->isExposed());
    EXPECT_FALSE(waiting->isVisible());
}

// Every kind of sheet: the person goes to the stand-in and clicks back on the window (or the
// program is brought forward), and the keyboard is in the sheet, never in the window beneath.
TEST_F(SheetKeyboardTest, TheWindowActivatedUnderASheetHandsTheKeyboardToTheSheet) {
    MainSession& s = session();
    const TemplateFolder folder = s.templateLibrary.folders().first();
    const struct {
        const char* name;
        QString field;
        std::function<void(bool)> show;
    } cases[] = {
        {"onboarding", SettingsPresentations::kOnboarding, [&](bool on) { s.shell.setShowOnboarding(on); }},
        {"settings", SettingsPresentations::kAppSettings, [&](bool on) { s.shell.setShowAppSettings(on); }},
        {"new template folder", TemplatePresentations::kNewFolder,
         [&](bool on) { s.templateLibrary.setShowNewFolder(on); }},
        {"folder deletion", TemplatePresentations::kDeleteFolder,
         [&](bool on) { s.templateLibrary.setDeletingFolder(on ? std::optional(folder) : std::nullopt); }},
        {"AI settings", EditingToolPresentations::kAISettings, [&](bool on) { s.aiEditing.setShowAISettings(on); }},
        {"new tool folder", EditingToolPresentations::kNewFolder,
         [&](bool on) { s.editingTools.setShowNewToolFolder(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bringForward(*window);
        c.show(true);
        settleWindows();
        QDialog* open = sheet(c.field);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(open->isVisible());
        EXPECT_TRUE(holdsKeyboard(open)) << focusedName();

        bringForward(standIn);
        ASSERT_EQ(QApplication::activeWindow(), &standIn);
        bringForward(*window);
        EXPECT_TRUE(holdsKeyboard(open)) << focusedName();
        // The program brought forward by the desktop (a request to show it) does the same.
        bringForward(standIn);
        t.desktop().activateCurrentApplication();
        settleWindows();
        EXPECT_TRUE(holdsKeyboard(open)) << focusedName();
        c.show(false);
        settleWindows();
    }
}

// Two sheets: the settings open, the stand-in used meanwhile, and the onboarding opened over the
// settings when the person comes back. "시작하기" gives the keyboard back to the settings, on the
// control that had it, so Escape closes them and Return presses nothing behind them.
TEST_F(SheetKeyboardTest, ASheetClosingOverAnotherGivesTheKeyboardToTheOneBeneath) {
    MainSession& s = session();
    bringForward(*window);
    s.shell.setShowAppSettings(true);
    settleWindows();
    QDialog* settings = sheet(SettingsPresentations::kAppSettings);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(holdsKeyboard(settings)) << focusedName();
    QWidget* used = QApplication::focusWidget();

    bringForward(standIn);
    s.shell.setShowOnboarding(true);
    settleWindows();
    bringForward(*window);
    QDialog* onboarding = sheet(SettingsPresentations::kOnboarding);
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(holdsKeyboard(onboarding)) << focusedName();

    press(Qt::Key_Return);
    settleWindows();
    ASSERT_FALSE(s.shell.showOnboarding());
    EXPECT_TRUE(holdsKeyboard(settings)) << focusedName();
    EXPECT_EQ(QApplication::focusWidget(), used) << focusedName();
    press(Qt::Key_Escape);
    settleWindows();
    EXPECT_FALSE(s.shell.showAppSettings());
}

// The reader's citation preview reads the selection in Pages, which brings Pages forward: the
// program comes back before the preview asks anything, so the keys a person types to reach
// "문서에 적용" go to the preview and never into the document.
TEST_F(SheetKeyboardTest, APreviewAfterPagesWasBroughtForwardHasTheKeyboard) {
    QTemporaryDir packs;
    const QString pack = test::DataPackBuilder(QStringLiteral("2026.1")).write(packs.path() + QStringLiteral("/2026.1"));
    showMode(MainMode::doctrineDiscipline);
    auto* mode = window->findChild<PagesDoctrineDisciplineView*>();
    ASSERT_NE(mode, nullptr);
    t.filePanels().answerNext(pack);
    mode->importButton()->click();
    settle();
    DoctrineDisciplineModel& model = mode->reader()->model();
    ASSERT_EQ(model.loadState().kind, DoctrineDataLoadState::Kind::ready);
    ASSERT_FALSE(model.toc().isEmpty());
    model.open(model.toc().first().unitID, std::nullopt);
    settle();
    const QString document = standIn.editor()->toPlainText();
    // Which application has the keyboard, turn by turn.
    QList<QWindow*> focusWindows;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window.get(),
                     [&focusWindows](QWindow* focused) { focusWindows << focused; });

    for (bool wholeUnit : {true, false}) {
        SCOPED_TRACE(wholeUnit ? "이 항목 인용" : "이 문단 인용");
        bringForward(*window);
        QPushButton* cite = mode->reader()->readerScreen()->citeButton();
        if (!wholeUnit) {
            cite = nullptr;
            for (QPushButton* button : mode->reader()->readerScreen()->unitBody()->findChildren<QPushButton*>())
                if (button->text() == DoctrineUnitBody::kCiteParagraph && button->isVisible()) cite = button;
        }
        ASSERT_NE(cite, nullptr);
        viewParts::focusAndReveal(cite, Qt::TabFocusReason);
        focusWindows.clear();
        QTest::keyClick(cite, Qt::Key_Space);
        pass(2.0);
        // Pages was brought forward to read its selection.
        EXPECT_TRUE(focusWindows.contains(standIn.windowHandle()));
        DoctrineCitationSheet* preview = mode->reader()->citationSheet();
        ASSERT_NE(preview, nullptr);
        ASSERT_TRUE(model.citation().preview().has_value());
        EXPECT_EQ(t.desktop().frontmost(), test::TestServices::kOwnPid);
        EXPECT_TRUE(holdsKeyboard(preview)) << focusedName();
        const QList<QWidget*> stops = viewParts::tabStops(preview);
        ASSERT_FALSE(stops.isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), stops.first()) << focusedName();
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        type(QStringLiteral("x"));
        EXPECT_EQ(standIn.editor()->toPlainText(), document);
        EXPECT_TRUE(holdsKeyboard(preview)) << focusedName();
        press(Qt::Key_Escape);
        settleWindows();
        EXPECT_EQ(mode->reader()->citationSheet(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), cite) << focusedName();
    }
}

}  // namespace
}  // namespace vm
