#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/pages/PagesMessages.h"
#include "Vellumark/templates/views/TemplateViewParts.h"
#include "tests/Vellumark/templates/views/TemplateScreenFixture.h"

namespace vm {
namespace {

using namespace test;
using P = TemplatePresentations;

// The templates screen in an active window, as the keyboard meets it.
struct KeyboardScreen : TemplateScreen {
    KeyboardScreen() {
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // A key pressed where the focus is, and whatever it took away deleted.
    static void press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        settle();
    }
    bool isFavorite(int id) const { return state.templateProductivity().favoriteIDs.contains(uuidFor(id)); }
    // Answers the open dialog of `field`: the name typed, when there is one, then its confirming button.
    void confirm(const QString& field, const QString& name = {}) {
        QDialog* dialog = dialogs->dialog(field);
        if (!dialog) return ADD_FAILURE() << field.toStdString() << " is not open";
        if (!name.isEmpty()) dialog->findChild<QLineEdit*>(QStringLiteral("alertNameField"))->setText(name);
        dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        settle();
    }
};

// The ring drawn for the focused control: shown, and around it.
bool ringAround(QWidget* control) {
    for (QWidget* ring : control->window()->findChildren<QWidget*>(QStringLiteral("focusRing"))) {
        if (!ring->isVisible()) continue;
        const QRect around(ring->mapTo(control->window(), QPoint(0, 0)), ring->size());
        const QRect own(control->mapTo(control->window(), QPoint(0, 0)), control->size());
        if (around.contains(own) && around != own) return true;
    }
    return false;
}

// A card's insert button (and a folder row's) is drawn by its content: Return presses it as
// Space does, with no other key held.
TEST(TemplateKeyboardTest, ReturnPressesAContentButtonAsSpaceDoes) {
    templateViews::ContentButton button(new QLabel(QStringLiteral("광고 1")));
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(&button, key);
    EXPECT_EQ(clicked.size(), 3);
    QTest::keyClick(&button, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&button, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(clicked.size(), 3);
    KeyboardScreen s;
    EXPECT_NE(qobject_cast<templateViews::ContentButton*>(s.view->card(uuidFor(3))->insertButton()), nullptr);
}

// The card's star and its menu rebuild the cards: the focus goes on to the same control of the
// new card, so the next key still reaches something.
TEST(TemplateKeyboardTest, TheFocusStaysOnTheStarOrTheMenuThatActed) {
    KeyboardScreen s;
    s.view->card(uuidFor(3))->favoriteButton()->setFocus(Qt::TabFocusReason);
    for (const bool favorite : {true, false}) {
        SCOPED_TRACE(favorite);
        KeyboardScreen::press(Qt::Key_Space);
        EXPECT_EQ(s.isFavorite(3), favorite);
        QToolButton* star = s.view->card(uuidFor(3))->favoriteButton();
        EXPECT_EQ(QApplication::focusWidget(), star);
        EXPECT_TRUE(ringAround(star));
    }

    // A menu item that changes the cards: the focus is on that card's "⋯" again.
    TemplateCard* card = s.view->card(uuidFor(3));
    card->manageButton()->setFocus(Qt::TabFocusReason);
    menuItem(card->manageMenu(), QStringLiteral("favoriteTemplateItem"))->trigger();
    TemplateScreen::settle();
    EXPECT_TRUE(s.isFavorite(3));
    EXPECT_EQ(QApplication::focusWidget(), s.view->card(uuidFor(3))->manageButton());

    // A rename through its dialog: the renamed card's "⋯" takes the focus when the dialog closes.
    card = s.view->card(uuidFor(3));
    menuItem(card->manageMenu(), QStringLiteral("renameTemplateItem"))->trigger();
    TemplateScreen::settle();
    s.confirm(P::kRenameTemplate, QStringLiteral("주보 광고"));
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,주보 광고,축도] 수요[인사]"));
    EXPECT_EQ(s.window.focusWidget(), s.view->card(uuidFor(3))->manageButton());

    // A delete: the card now in its place takes the focus on its "⋯".
    s.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
    menuItem(s.view->card(uuidFor(3))->manageMenu(), QStringLiteral("deleteTemplateItem"))->trigger();
    TemplateScreen::settle();
    s.confirm(P::kDeleteTemplate);
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,축도] 수요[인사]"));
    EXPECT_EQ(s.window.focusWidget(), s.view->card(uuidFor(4))->manageButton());

    // A list rebuilt while the focus is elsewhere leaves the focus there.
    QLineEdit* search = s.view->searchBar()->field();
    search->setFocus(Qt::TabFocusReason);
    s.state.setTemplateProductivity({});
    TemplateScreen::settle();
    EXPECT_EQ(s.window.focusWidget(), search);
}

// A folder's row is made again when its folder changes: its "⋯" keeps the focus through the
// rename dialog, and the select button through a change made elsewhere.
TEST(TemplateKeyboardTest, AFolderRowsControlKeepsTheFocusWhenTheRowIsMadeAgain) {
    KeyboardScreen s;
    TemplateFolderRow* row = s.view->sidebar()->folderRows().first();
    row->menuButton()->setFocus(Qt::TabFocusReason);
    menuItem(row->menu(), QStringLiteral("renameFolderItem"))->trigger();
    TemplateScreen::settle();
    s.confirm(P::kRenameFolder, QStringLiteral("주일 오전"));
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일 오전[인사,광고,축도] 수요[인사]"));
    EXPECT_EQ(s.window.focusWidget(), s.view->sidebar()->folderRows().first()->menuButton());

    s.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
    s.view->sidebar()->folderRows().last()->selectButton()->setFocus(Qt::TabFocusReason);
    s.state.setLibraryIssue(QStringLiteral("문제"));
    TemplateScreen::settle();
    EXPECT_EQ(QApplication::focusWidget(), s.view->sidebar()->folderRows().last()->selectButton());
}

// A capture that Pages refuses just before an import is chosen: the refusal stays readable under
// the import's line in the window's status bar.
TEST(TemplateKeyboardTest, ARefusedCaptureIsStillToldUnderTheImportsLine) {
    KeyboardScreen s;
    BusyFlags busy;
    auto* bar = new WorkspaceStatusBar(s.status, busy, &s.window);
    bar->show();
    s.t.pages().addWindow({QStringLiteral("설교.pages"), QStringLiteral("file:///tmp/설교.pages"),
                           QStringLiteral("오늘 인사 드립니다"), {3, 2}});
    s.t.pages().setFocusedWindow(std::nullopt);
    s.state.setSelectedFolderID(uuidFor(1));
    s.controller.saveTemplate(QStringLiteral("환영"));
    s.t.queue().runUntilIdle();
    const QString refusal = s.status.status();
    ASSERT_TRUE(refusal.startsWith(QStringLiteral("❌ "))) << refusal.toStdString();

    const QString file = s.t.root() + QStringLiteral("/import.json");
    ASSERT_TRUE(Files::writeAtomically(file, TemplateLibraryCodec::encode(twoFolders(), fixedDate()).value()));
    s.controller.importLibrary(file);
    EXPECT_EQ(s.status.status(), TemplateLibraryController::kImportPending);
    EXPECT_EQ(bar->shownText(), TemplateLibraryController::kImportPending + u'\n' + refusal);
    EXPECT_EQ(bar->activityMark(), QStringLiteral("exclamationmark.circle.fill"));
}

}  // namespace
}  // namespace vm
