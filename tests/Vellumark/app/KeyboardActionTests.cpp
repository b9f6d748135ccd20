// The window by keyboard alone, action by action: Space or Return on a control does what it
// says and leaves the focus where the person acted, also when the control is off while its
// work runs, when a sheet or a chooser it opened closes, and when the screen is made anew under
// it; and what a preview brings into view leaves the focused control in view.

#include <gtest/gtest.h>

#include <QDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "DoctrineDisciplineUI/views/DoctrineContentViews.h"
#include "Vellumark/calendar/views/VLTopReadingCompactView.h"
#include "Vellumark/doctrine/views/PagesDoctrineDisciplineView.h"
#include "Vellumark/settings/views/PagesBaseResourceSettingsView.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "Vellumark/sermon/views/SermonInputCards.h"
#include "Vellumark/sermon/views/SermonMaterialsView.h"
#include "Vellumark/sermon/views/SermonQuickPickerViews.h"
#include "Vellumark/templates/views/TemplateCardView.h"
#include "Vellumark/templates/views/TemplateLibraryView.h"
#include "Vellumark/templates/views/TemplatePresentations.h"
#include "Vellumark/tools/ToolPalette.h"
#include "tests/Vellumark/app/KeyboardWindow.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"

namespace vm {
namespace {

using namespace Qt::StringLiterals;

void writeLibraryAndSermonData(const QString& root) {
    test::writeWindowLibrary(root);
    test::writeWindowSermonData(root);
}

class KeyboardActionTest : public ::testing::Test, protected test::KeyboardWindow {
protected:
    KeyboardActionTest() : KeyboardWindow(QApplication::palette(), writeLibraryAndSermonData) {
        // A document with its first words selected, as a template's capture takes them.
        t.pages().addWindow({u"설교.pages"_s, u"file:///tmp/설교.pages"_s, u"주일 광고입니다"_s, {0, 5}});
    }

    // Chooses the entry of that title in the menu that the next key opens, with the keyboard.
    static void chooseInNextMenu(const QString& title) {
        QTimer::singleShot(0, [title] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (int step = 0; step < menu->actions().size() + 1; ++step) {
                if (menu->activeAction() && menu->activeAction()->text() == title) break;
                QTest::keyClick(menu, Qt::Key_Down);
            }
            ASSERT_NE(menu->activeAction(), nullptr);
            EXPECT_EQ(menu->activeAction()->text(), title);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
    // Tab until the focus is on `target`; false when it never comes.
    bool tabTo(const QWidget* target) {
        for (int press = 0; press < 60 && focused() != target; ++press) this->press(Qt::Key_Tab);
        return focused() == target;
    }
    // The worship materials on a kind, shown through the header.
    SermonMaterialsView* worshipMaterials(SermonMaterialKind kind) {
        showMode(MainMode::sermonMaterials);
        auto* screen = shown<SermonMaterialsView>();
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        screen->kindRow(kind)->click();
        settle();
        return screen;
    }
    // The Bible card of the worship materials with a reference typed into its field, which has
    // the focus.
    SermonInputCard* typedReference(SermonMaterialsView* screen, const QString& reference) {
        SermonInputCard* card = screen->inputCard(SermonMaterialKind::bible);
        card->field()->setFocus(Qt::TabFocusReason);
        type(reference);
        return card;
    }
    // The glide to a preview, as a person sees it a quarter second later: ended.
    static void endGlide(SermonMaterialsView* screen) {
        if (QPropertyAnimation* glide = screen->scrollAnimation()) glide->setCurrentTime(glide->duration());
    }
    // Whether a control stands whole, with its ring, in what the page shows.
    static bool shownWhole(const SermonMaterialsView* screen, const QWidget* control) {
        auto* page = screen->findChild<QScrollArea*>(u"sermonMaterialsScroll"_s);
        const QRect place(control->mapTo(page->viewport(), QPoint()), control->size());
        return page->viewport()->rect().contains(
            place.adjusted(-viewParts::kFocusRingReach, -viewParts::kFocusRingReach, viewParts::kFocusRingReach,
                           viewParts::kFocusRingReach));
    }
};

// Space on "Pages에 입력" writes the passage, and the focus stays on the button through the
// writing, while the button is off, and in view when the passage's preview comes in above it: a
// second Space writes the passage again.
TEST_F(KeyboardActionTest, TheWorshipMaterialsInsertKeepsTheFocusForTheNextSpace) {
    SermonMaterialsView* screen = worshipMaterials(SermonMaterialKind::bible);
    ASSERT_NE(screen, nullptr);
    SermonInputCard* card = typedReference(screen, u"요3:16-17"_s);
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), card->insertButton());
    press(Qt::Key_Space);
    EXPECT_EQ(t.pages().text().count(u"요한복음 3장 16절 말씀"_s), 1) << t.pages().text().toStdString() << session().status.status().toStdString();
    EXPECT_EQ(focused(), card->insertButton()) << focusedName();
    // The passage's preview came in above the button, which stays in view.
    ASSERT_NE(screen->previewCard(), nullptr);
    EXPECT_TRUE(shownWhole(screen, card->insertButton()));
    press(Qt::Key_Space);
    EXPECT_EQ(t.pages().text().count(u"요한복음 3장 16절 말씀"_s), 2) << t.pages().text().toStdString();
    EXPECT_EQ(focused(), card->insertButton()) << focusedName();
}

// Space on "Pages에 입력", then a click on "찬송가" in the sidebar (which takes no focus): the
// focus goes to the first control of the hymn card, not on to the status bar's permission pill,
// where Space would open the settings.
TEST_F(KeyboardActionTest, AnotherKindOfMaterialTakesTheFocusFromTheCardItHides) {
    SermonMaterialsView* screen = worshipMaterials(SermonMaterialKind::bible);
    ASSERT_NE(screen, nullptr);
    SermonInputCard* card = typedReference(screen, u"요3:16"_s);
    ASSERT_TRUE(tabTo(card->insertButton()));
    press(Qt::Key_Space);
    ASSERT_EQ(focused(), card->insertButton()) << focusedName();

    // And back: the card that comes is above the one that goes.
    for (SermonMaterialKind kind : {SermonMaterialKind::hymn, SermonMaterialKind::bible}) {
        QTest::mouseClick(screen->kindRow(kind), Qt::LeftButton);
        settle();
        const QList<QWidget*> stops = viewParts::tabStops(screen->inputCard(kind));
        ASSERT_FALSE(stops.isEmpty());
        EXPECT_EQ(focused(), stops.first()) << focusedName();
        EXPECT_TRUE(shownWhole(screen, stops.first()));
    }
}

// In the header verse's editor every Tab stop shows the ring; its scrolling column is none.
TEST_F(KeyboardActionTest, EveryStopOfTheHeaderVersesEditorShowsTheRing) {
    auto* verse = header()->findChild<TopReadingVerseArea*>();
    ASSERT_NE(verse, nullptr);
    verse->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    auto* editor = window->findChild<TopReadingEditor*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(focused(), editor->textEditor());
    QStringList stops;
    for (int press = 0; press < 40; ++press) {
        this->press(Qt::Key_Tab);
        QWidget* stop = focused();
        ASSERT_NE(stop, nullptr);
        if (stop == editor->textEditor()) break;
        stops << test::focusWalkName(stop);
        EXPECT_TRUE(editor->isAncestorOf(stop)) << stops.join(u", "_s).toStdString();
        EXPECT_TRUE(test::focusWalkDetail::showsFocusItsOwnWay(stop) || test::focusWalkDetail::ringShows(stop))
            << stops.join(u", "_s).toStdString();
    }
    EXPECT_EQ(focused(), editor->textEditor()) << stops.join(u", "_s).toStdString();
    EXPECT_TRUE(stops.contains(test::focusWalkName(editor->applyButton()))) << stops.join(u", "_s).toStdString();
    press(Qt::Key_Escape);
}

// A source link of the reader that the desktop cannot open (no browser) says so in the status
// line, with the address to open by hand.
TEST_F(KeyboardActionTest, ALinkThatCannotBeOpenedSaysSo) {
    QTemporaryDir packs;
    const QString pack = test::DataPackBuilder(u"2026.1"_s).write(packs.path() + u"/2026.1"_s);
    showMode(MainMode::doctrineDiscipline);
    auto* mode = shown<PagesDoctrineDisciplineView>();
    ASSERT_NE(mode, nullptr);
    t.filePanels().answerNext(pack);
    mode->importButton()->click();
    settle();
    DoctrineLinkLabel* link = nullptr;
    for (auto* each : mode->findChildren<DoctrineLinkLabel*>())
        if (each->isVisible() && each->url()) link = each;
    ASSERT_NE(link, nullptr);
    t.urlOpener().accepts = false;
    link->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_EQ(t.urlOpener().opened, QList<QUrl>{*link->url()});
    EXPECT_EQ(session().status.status(), MainSession::kLinkNotOpenedStatus + link->url()->toDisplayString());
    EXPECT_TRUE(window->contentView()->statusBar()->statusText()->text().startsWith(u"❌ 링크를 열지 못했습니다."_s));
}

// "선택 영역 저장" → a folder from its menu → a name → Return: the button the person pressed has
// the focus again, although choosing the folder made the screen's title row anew.
TEST_F(KeyboardActionTest, TheTemplateSaveSheetGivesTheFocusBackToItsButton) {
    showMode(MainMode::templates);
    auto* screen = shown<TemplateLibraryView>();
    ASSERT_NE(screen, nullptr);
    screen->saveButton()->setFocus(Qt::TabFocusReason);
    chooseInNextMenu(u"수요"_s);
    press(Qt::Key_Space);
    auto* sheet = window->findChild<QDialog*>(TemplatePresentations::kSaveSheet + u"Dialog"_s);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    type(u"새 광고"_s);
    press(Qt::Key_Return);
    ASSERT_FALSE(sheet->isVisible());
    activateAgain();
    EXPECT_EQ(session().status.status(), TemplateLibraryController::kCaptured);
    EXPECT_EQ(focused(), screen->saveButton()) << focusedName();
}

// "이름 변경" from a card's "⋯", a new name and Return: the focus is back on that card's "⋯", not
// on its insert area, where Space pastes the template into the document.
TEST_F(KeyboardActionTest, ACardsRenameGivesTheFocusBackToItsMenuButton) {
    showMode(MainMode::templates);
    auto* screen = shown<TemplateLibraryView>();
    ASSERT_NE(screen, nullptr);
    ASSERT_GE(screen->cards().size(), 2);
    const QUuid renamed = screen->cards()[1]->templateID();
    screen->cards()[1]->manageButton()->setFocus(Qt::TabFocusReason);
    chooseInNextMenu(u"이름 변경"_s);
    press(Qt::Key_Space);
    auto* alert = window->findChild<QDialog*>(TemplatePresentations::kRenameTemplate + u"Dialog"_s);
    ASSERT_NE(alert, nullptr);
    press(Qt::Key_End);
    type(u" 수정"_s);
    press(Qt::Key_Return);
    activateAgain();
    TemplateCard* card = screen->card(renamed);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>(u"templateName"_s)->text(), u"광고 2 수정"_s);
    EXPECT_EQ(focused(), card->manageButton()) << focusedName();
    EXPECT_EQ(t.pages().text(), u"주일 광고입니다"_s);
}

// A chooser that a button opens takes the window away while it is open; the button is off until
// the chosen file's import ends. Then the focus is on the button again, not on the first control
// of the settings sheet, nor on the reader's edition picker.
TEST_F(KeyboardActionTest, AnImportButtonHasTheFocusAgainAfterItsChooser) {
    QTemporaryDir packs;
    const QString pack = test::DataPackBuilder(u"2026.1"_s).write(packs.path() + u"/2026.1"_s);
    struct Case {
        const char* name;
        std::function<QPushButton*()> open;
        std::optional<QString> answer;
    };
    const Case cases[] = {
        {"settings",
         [this]() -> QPushButton* {
             session().shell.setShowAppSettings(true);
             settle();
             auto* sheet = window->findChild<QDialog*>(SettingsPresentations::kAppSettings + u"Dialog"_s);
             auto* card = sheet ? sheet->findChild<PagesBaseResourceSettingsView*>() : nullptr;
             return card ? card->importButton() : nullptr;
         },
         packs.path() + u"/none.brackenfoldpack"_s},
        {"reader",
         [this]() -> QPushButton* {
             showMode(MainMode::doctrineDiscipline);
             auto* mode = shown<PagesDoctrineDisciplineView>();
             return mode ? mode->importButton() : nullptr;
         },
         pack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPushButton* button = c.open();
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(tabTo(button));
        t.filePanels().setHoldsAnswers(true);
        press(Qt::Key_Space);
        ASSERT_TRUE(t.filePanels().hasPending());
        // The chooser is a window of its own, which the person answers with Return.
        QWidget chooser;
        chooser.show();
        chooser.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
        t.filePanels().answerPending(c.answer);
        chooser.close();
        button->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(button->window()));
        settle();
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(focused(), button) << focusedName();
        t.filePanels().setHoldsAnswers(false);
        session().shell.setShowAppSettings(false);
        activateAgain();
    }
}

// A preview glides the page to its card above the input; the control the person used stays whole
// in view when the glide ends, the field after Return, and a hymn's tile after Space, at the
// default size and at the smallest.
TEST_F(KeyboardActionTest, APreviewLeavesTheFocusedControlInView) {
    for (const QSize size : {QSize(1120, 800), QSize(960, 700)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        SermonMaterialsView* screen = worshipMaterials(SermonMaterialKind::bible);
        ASSERT_NE(screen, nullptr);
        SermonInputCard* bible = screen->inputCard(SermonMaterialKind::bible);
        bible->field()->setFocus(Qt::TabFocusReason);
        bible->field()->clear();
        type(u"요3:16-36"_s);
        press(Qt::Key_Return);
        endGlide(screen);
        ASSERT_NE(screen->previewCard(), nullptr);
        EXPECT_EQ(focused(), bible->field());
        EXPECT_TRUE(shownWhole(screen, bible->field()));

        screen->kindRow(SermonMaterialKind::hymn)->click();
        settle();
        auto* picker = screen->inputCard(SermonMaterialKind::hymn)->findChild<HymnQuickPicker*>();
        ASSERT_NE(picker, nullptr);
        ASSERT_NE(picker->numberTile(1), nullptr);
        ASSERT_TRUE(tabTo(picker->numberTile(1)));
        press(Qt::Key_Space);
        endGlide(screen);
        ASSERT_NE(screen->previewCard(), nullptr);
        EXPECT_EQ(focused(), picker->numberTile(1));
        EXPECT_TRUE(shownWhole(screen, picker->numberTile(1)));
    }
}

// Every stop shows the ring, also the multi-line ones whose caret alone would show the focus:
// the body of a passage's preview, and "설명" of a tool's "이름·설명 변경".
TEST_F(KeyboardActionTest, MultiLineTextsShowTheRingLikeEveryStop) {
    SermonMaterialsView* screen = worshipMaterials(SermonMaterialKind::bible);
    ASSERT_NE(screen, nullptr);
    screen->inputCard(SermonMaterialKind::bible)->field()->setFocus(Qt::TabFocusReason);
    type(u"요3:16-17"_s);
    press(Qt::Key_Return);
    endGlide(screen);
    ASSERT_NE(screen->previewCard(), nullptr);
    auto* body = screen->previewCard()->findChild<QWidget*>(u"sermonBiblePreviewText"_s);
    ASSERT_NE(body, nullptr);
    const test::FocusWalk walk = walkWindow();
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
    EXPECT_TRUE(walk.indexOf(test::focusWalkName(body)) >= 0) << walk.report();

    showMode(MainMode::editingTools);
    session().editingTools.setEditingToolScope(ToolPalette::kScopeAll);
    settle();
    auto* menuButton = window->findChild<QToolButton*>(u"toolCardMenu"_s);
    ASSERT_NE(menuButton, nullptr);
    ASSERT_TRUE(tabTo(menuButton));
    chooseInNextMenu(u"이름·설명 변경"_s);
    press(Qt::Key_Space);
    auto* sheet = window->findChild<QDialog*>(u"editingLocalToolDialog"_s);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->isVisible());
    const QList<QWidget*> stops = viewParts::tabStops(sheet);
    ASSERT_FALSE(stops.isEmpty());
    const test::FocusWalk sheetWalk = test::walkTabOrder(sheet, stops.first());
    EXPECT_TRUE(sheetWalk.faults.isEmpty()) << sheetWalk.report();
    EXPECT_TRUE(std::ranges::any_of(sheetWalk.stops, [](const test::FocusWalkStop& stop) {
        return qobject_cast<QPlainTextEdit*>(stop.widget) || qobject_cast<QTextEdit*>(stop.widget);
    })) << sheetWalk.report();
}

// The header's verse is a stop of the header, in reading order, with the ring. The menu key (or
// Shift+F10) opens its menu at the verse, whose "다른 말씀" brings another verse; Return opens its
// editor, where Tab leaves the text for the translation switch, which the arrows turn; Escape
// closes the editor, and the focus is on the verse again.
TEST_F(KeyboardActionTest, TheHeaderVerseIsReachedAndUsedByTheKeyboard) {
    auto* verse = header()->findChild<TopReadingVerseArea*>();
    ASSERT_NE(verse, nullptr);
    const test::FocusWalk walk = walkWindow();
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
    const qsizetype verseStop = walk.indexOf(test::focusWalkName(verse));
    ASSERT_GE(verseStop, 0) << walk.report();
    EXPECT_GT(verseStop, walk.indexOf(test::focusWalkName(window->contentView()->navigation()->button(MainMode::templates))))
        << walk.report();

    verse->setFocus(Qt::TabFocusReason);
    const QString shown = session().calendarHeader.headerBibleReading().verse.reference;
    chooseInNextMenu(VLTopReadingCompactView::kChooseAnotherTitle);
    press(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_NE(session().calendarHeader.headerBibleReading().verse.reference, shown);
    EXPECT_EQ(window->focusWidget(), verse);
    activateAgain();  // the menu, a window of its own, has gone

    press(Qt::Key_Return);
    auto* editor = window->findChild<TopReadingEditor*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(focused(), editor->textEditor());
    const QString draft = editor->draft();
    for (int press = 0; press < 10 && focused() != editor->translationPicker(); ++press) this->press(Qt::Key_Tab);
    ASSERT_EQ(focused(), editor->translationPicker()) << focusedName();
    EXPECT_EQ(editor->draft(), draft);
    press(Qt::Key_Down);
    EXPECT_EQ(session().calendarHeader.headerBibleTranslationRawValue(), u"NIV"_s);
    press(Qt::Key_Escape);
    EXPECT_FALSE(window->findChild<TopReadingEditor*>() && window->findChild<TopReadingEditor*>()->isVisible());
    EXPECT_EQ(focused(), verse) << focusedName();
}

}  // namespace
}  // namespace vm
