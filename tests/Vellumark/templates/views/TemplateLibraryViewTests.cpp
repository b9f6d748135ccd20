/*
 * Builds the template library screen over an in-memory state and checks what its widgets show and
 * do. The view tests each make a TemplateScreen, change it through state setters, controller calls
 * or button clicks, and read the outcome back from the widgets, the state or the status line.
 * Where an update may finish in a later event loop turn, TemplateScreen::settle() comes before the
 * reading. With the job queue in held mode the first read of the library waits for runAll(), which
 * lets a test look at the screen before the library is in. Widgets that an edit may replace are
 * fetched again by ID or through a QPointer, as an old raw pointer could dangle.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "Vellumark/common/views/DragAndDrop.h"
#include "Vellumark/common/views/LazyColumn.h"
#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/views/TemplateSearchViews.h"
#include "Vellumark/templates/views/TemplateSidebar.h"
#include "platform/core/Encoding.h"
#include "tests/Vellumark/templates/views/TemplateScreenFixture.h"

namespace vm {
namespace {

using namespace test;

QString headerTitle(TemplateLibraryView& view) {
    // The title is read through the accessible name, so these checks cover what a screen reader is
    // told.
    return view.header()->accessibleName();
}

// --- Frame, header, count row --------------------------------------------------------------------

TEST(TemplateLibraryViewTest, FrameHeaderAndCountRowFollowTheState) {
    // The default library holds folder 1, 주일, with templates 2 인사, 3 광고 and 4 축도, and folder 5,
    // 수요, with template 6, also named 인사. The counts and IDs in the later tests rest on this: 3 +
    // 1 gives the 4 expected here.
    TemplateScreen s;
    TemplateLibraryView& view = *s.view;
    EXPECT_EQ(view.sidebar()->width(), 216);
    EXPECT_EQ(headerTitle(view), QStringLiteral("전체 템플릿"));
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("4개의 템플릿"));
    EXPECT_TRUE(view.searchResultsMark()->isHidden());
    EXPECT_TRUE(view.clearRecentsButton()->isHidden());
    EXPECT_EQ(view.banner(), nullptr);

    // Spaces alone list everything, yet say "· 검색 결과".
    s.state.setTemplateSearchText(QStringLiteral("   "));
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("4개의 템플릿"));
    EXPECT_FALSE(view.searchResultsMark()->isHidden());
    s.state.setTemplateSearchText(QStringLiteral("축도"));
    // Of the four templates only number 4 is named 축도.
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("1개의 템플릿"));

    // A folder's name is the title and follows a rename at once.
    s.state.setTemplateSearchText({});
    s.controller.selectFolder(uuidFor(5));
    EXPECT_EQ(headerTitle(view), QStringLiteral("수요"));
    // A rename takes three steps: mark the folder, replace the name being edited, commit. There is
    // no settle() before the title is read, so the header has to change within the call itself.
    s.controller.beginRenameFolder(s.state.folders()[1]);
    s.state.setEditingFolderName(QStringLiteral("수요 저녁"));
    s.controller.renameFolder();
    EXPECT_EQ(headerTitle(view), QStringLiteral("수요 저녁"));
    // ID 99 names no folder. The scope is still the folder scope, so the title falls back to the
    // general word for a folder and nothing is listed, instead of the whole library coming back.
    s.state.setSelectedFolderID(uuidFor(99));
    EXPECT_EQ(headerTitle(view), QStringLiteral("폴더"));
    EXPECT_EQ(view.countLabel()->text(), QStringLiteral("0개의 템플릿"));
}

// Favorites and recents are stored together, so clearing one must leave the other alone. The
// favorite here, 2, is not among the recents, which keeps the two lists apart in the checks.
TEST(TemplateLibraryViewTest, ClearingTheRecentsKeepsTheFavorites) {
    TemplateScreen s;
    // The first set is the favorites and the second list is the recents.
    s.setFavorites({2}, {99, 3});  // 99 names no template
    s.state.setTemplateLibraryScope(TemplateLibraryScope::recent);
    TemplateLibraryView& view = *s.view;
    // Two IDs are in the recents, but just one of them can be turned into a card: template 3, 광고.
    EXPECT_EQ(s.cardNames(), QStringList{QStringLiteral("광고")});
    ASSERT_FALSE(view.clearRecentsButton()->isHidden());
    view.clearRecentsButton()->click();
    TemplateScreen::settle();
    EXPECT_TRUE(view.clearRecentsButton()->isHidden());
    EXPECT_TRUE(s.state.templateProductivity().recentIDs.isEmpty());
    // The favorites are loaded back from the preferences and not taken from the state, so this
    // also fails if clearing wrote a store without them.
    EXPECT_EQ(TemplateProductivityStore::load(s.t.preferences()).favoriteIDs, QSet<QUuid>{uuidFor(2)});
    // With the recents gone their scope lists nothing, and the empty state takes over with the
    // icon of that scope.
    ASSERT_NE(view.emptyState(), nullptr);
    EXPECT_EQ(view.emptyState()->content().icon, QStringLiteral("clock"));
}

// --- Banner --------------------------------------------------------------------------------------

TEST(TemplateLibraryViewTest, BannerHeadingAndButtonsByUnsavedFlagAndBackup) {
    // The heading and the retry button depend on the unsaved flag alone, and the restore button on
    // the backup alone. Running the four combinations shows that neither flag leaks into the
    // other's part.
    const struct {
        bool unsaved;
        bool backup;
        QString heading;
    } cases[] = {
        {false, false, QStringLiteral("라이브러리를 확인해 주세요")},
        {false, true, QStringLiteral("라이브러리를 확인해 주세요")},
        {true, false, QStringLiteral("저장되지 않은 변경이 있습니다")},
        {true, true, QStringLiteral("저장되지 않은 변경이 있습니다")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unsaved << c.backup);
        TemplateScreen s;
        // The backup file and the unsaved flag are in place before the issue is set, because the
        // issue brings up the banner and the banner is read straight after, with no settle()
        // between.
        if (c.backup) s.writeBackup();
        s.state.setLibraryHasUnsavedChanges(c.unsaved);
        s.state.setLibraryIssue(QStringLiteral("저장하지 못했습니다. 디스크가 가득 찼습니다."));
        LibraryRecoveryBannerView* banner = s.view->banner();
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->findChild<QWidget*>(QStringLiteral("libraryRecoveryHeading"))->accessibleName(), c.heading);
        auto* issue = banner->findChild<QLabel*>(QStringLiteral("libraryRecoveryIssue"));
        EXPECT_EQ(issue->text(), QStringLiteral("저장하지 못했습니다. 디스크가 가득 찼습니다."));
        // The message can be selected with the mouse, so a user can copy it out.
        EXPECT_TRUE(issue->textInteractionFlags() & Qt::TextSelectableByMouse);
        // A button that does not apply is not made at all, so its accessor gives null. Reloading
        // is offered in all four cases.
        EXPECT_EQ(banner->retryButton() != nullptr, c.unsaved);
        EXPECT_NE(banner->reloadButton(), nullptr);
        EXPECT_EQ(banner->restoreButton() != nullptr, c.backup);
        // The banner stands between the header row and the search bar.
        s.window.show();
        EXPECT_LT(banner->mapTo(s.view, QPoint()).y(), s.view->searchBar()->mapTo(s.view, QPoint()).y());
        EXPECT_GT(banner->mapTo(s.view, QPoint()).y(), s.view->header()->mapTo(s.view, QPoint()).y());
    }
}

// The retry really writes the library, and the checks cover the three marks of success: the status
// line, the missing banner and the cleared flag. Clearing the flag alone would leave the old issue
// on screen.
TEST(TemplateLibraryViewTest, ASuccessfulRetryReportsAndTakesTheBannerAway) {
    TemplateScreen s;
    s.state.setLibraryHasUnsavedChanges(true);
    s.state.setLibraryIssue(QStringLiteral("저장하지 못했습니다."));
    s.view->banner()->retryButton()->click();
    // The click removes the banner that holds the clicked button, so the turn is allowed to finish
    // before banner() is read.
    TemplateScreen::settle();
    EXPECT_EQ(s.status.status(), QStringLiteral("✅ 변경 내용을 저장했습니다."));
    EXPECT_EQ(s.view->banner(), nullptr);
    EXPECT_FALSE(s.state.libraryHasUnsavedChanges());
}

// --- Empty state ----------------------------------------------------------------------------------

TEST(TemplateLibraryViewTest, TheEmptyStateFitsWhyNothingIsListed) {
    // Reading comes before search in the choice of text, and search before scope. Text made of
    // spaces counts as a search here, although it filters nothing out. Rows that leave out the
    // last value get reading = false.
    const struct {
        const char* name;
        TemplateLibraryScope scope;
        QString search;
        QString title;
        QString objectName;
        bool reset;
        bool reading = false;
    } cases[] = {
        // A search typed before the library is in finds nothing yet, and is not told so.
        {"reading with a query", TemplateLibraryScope::all, QStringLiteral("축도"),
         QStringLiteral("라이브러리를 읽는 중입니다"), QStringLiteral("templateEmptyState"), false, true},
        {"reading", TemplateLibraryScope::all, {}, QStringLiteral("라이브러리를 읽는 중입니다"),
         QStringLiteral("templateEmptyState"), false, true},
        {"search", TemplateLibraryScope::favorites, QStringLiteral("없는말"), QStringLiteral("검색 결과가 없습니다"),
         QStringLiteral("template-search-empty-state"), true},
        {"spaces", TemplateLibraryScope::favorites, QStringLiteral("  "), QStringLiteral("검색 결과가 없습니다"),
         QStringLiteral("template-search-empty-state"), true},
        {"favorites", TemplateLibraryScope::favorites, {}, QStringLiteral("자주 쓰는 서식을 가까이"),
         QStringLiteral("templateEmptyState"), false},
        {"recent", TemplateLibraryScope::recent, {}, QStringLiteral("사용한 템플릿이 여기에 표시됩니다"),
         QStringLiteral("templateEmptyState"), false},
        {"folder", TemplateLibraryScope::folder, {}, QStringLiteral("첫 템플릿을 저장해 보세요"),
         QStringLiteral("templateEmptyState"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In held mode the read job stays queued, so the screen remains in its reading state until
        // runAll(). In the other mode the library is in by the time the constructor returns.
        TemplateScreen s(twoFolders(), c.reading ? SerialJobQueue::Mode::held : SerialJobQueue::Mode::inPlace);
        // Folder 99 does not exist, which leaves the folder scope empty. The favorites and recent
        // scopes are empty anyway, as nothing was marked or used.
        if (!c.reading) s.state.setSelectedFolderID(uuidFor(99));
        s.state.setTemplateLibraryScope(c.scope);
        s.state.setTemplateSearchText(c.search);
        TemplateEmptyStateView* empty = s.view->emptyState();
        ASSERT_NE(empty, nullptr);
        EXPECT_TRUE(s.view->cards().isEmpty());
        EXPECT_EQ(empty->content().title, c.title);
        EXPECT_EQ(empty->objectName(), c.objectName);
        // Just the search form has a reset button; in the other cases resetButton() is null.
        EXPECT_EQ(empty->resetButton() != nullptr, c.reset);
        if (c.reading) {
            // No count of a library not read, and the query, kept, is answered once it is in.
            EXPECT_EQ(s.view->countLabel()->text(), QString());
            EXPECT_TRUE(s.view->searchResultsMark()->isHidden());
            EXPECT_EQ(s.view->searchBar()->field()->text(), c.search);
            s.controller.jobs().runAll();
            TemplateScreen::settle();
            EXPECT_EQ(s.view->emptyState(), nullptr);
            // With no query all four templates are listed once the read is done; the query 축도
            // matches template 4 alone.
            EXPECT_EQ(s.view->cards().size(), c.search.isEmpty() ? 4 : 1);
            EXPECT_EQ(s.view->countLabel()->text(), c.search.isEmpty() ? QStringLiteral("4개의 템플릿")
                                                                        : QStringLiteral("1개의 템플릿"));
            EXPECT_EQ(s.view->searchResultsMark()->isHidden(), c.search.isEmpty());
        }
        if (c.reset) {
            // The reset has to put the scope back as well as clear the text. These cases run in
            // the favorites scope with no favorites, so clearing the text alone would still list
            // nothing.
            empty->resetButton()->click();
            TemplateScreen::settle();
            EXPECT_EQ(s.state.templateSearchText(), QString());
            EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::all);
            EXPECT_EQ(s.view->emptyState(), nullptr);
            EXPECT_EQ(s.view->cards().size(), 4);
        }
    }
    // The last detail quotes the button's title with typographic quotes.
    TemplateScreen empty(QList<TemplateFolder>{makeFolder(1, QStringLiteral("내 템플릿"))});
    EXPECT_TRUE(empty.view->emptyState()->content().detail.contains(QStringLiteral("\u2018선택 영역 저장\u2019")));
    EXPECT_EQ(empty.view->countLabel()->text(), QStringLiteral("0개의 템플릿"));
}

// While the library is read for the first time nothing is counted, and the status line does not
// say the window is ready: the sidebar's scopes, the count row and the ready line come with it.
TEST(TemplateLibraryViewTest, WhileTheLibraryIsReadNothingIsCountedOrReady) {
    TemplateScreen s(twoFolders(), SerialJobQueue::Mode::held);
    // The badges are looked up on each call, so the same lambda serves before and after the read
    // even if the sidebar makes new labels.
    const auto badges = [&s] {
        QStringList texts;
        for (const QString& tag : {TemplateLibraryRules::kSidebarAll, TemplateLibraryRules::kSidebarFavorites,
                                   TemplateLibraryRules::kSidebarRecent})
            texts << s.view->sidebar()->badge(tag)->text();
        return texts;
    };
    // Blank badges and a blank count mean "not known yet"; a 0 would claim an empty library.
    EXPECT_EQ(badges(), (QStringList{{}, {}, {}}));
    EXPECT_EQ(s.view->countLabel()->text(), QString());
    EXPECT_EQ(s.status.status(), TemplateLibraryController::kReading);
    s.controller.jobs().runAll();
    TemplateScreen::settle();
    // The zeros are now real: the library has four templates, no favorites and no recents.
    EXPECT_EQ(badges(), (QStringList{"4", "0", "0"}));
    EXPECT_EQ(s.view->countLabel()->text(), QStringLiteral("4개의 템플릿"));
    // The end of the read replaces the reading line by the initial one. The second screen shows
    // that another line, set in the meantime, is left standing.
    EXPECT_EQ(s.status.status(), StatusLine::kInitial);

    // A line said while the library is read stays.
    TemplateScreen told(twoFolders(), SerialJobQueue::Mode::held);
    told.status.setStatus(QStringLiteral("보존한 사본이 있습니다"));
    told.controller.jobs().runAll();
    EXPECT_EQ(told.status.status(), QStringLiteral("보존한 사본이 있습니다"));
}

// A library file past the 10,000-template limit is not read: the banner says so, and below it
// the screen says the same, counts nothing, and invites no save the disabled buttons refuse.
// Changes that could not be written, with nothing listed, get the banner's own heading too.
TEST(TemplateLibraryViewTest, ALibraryThatCouldNotBeReadIsNotShownAsAnEmptyOne) {
    // The queue is held so that the test can put its own file in place before the library is read.
    TemplateScreen s(twoFolders(), SerialJobQueue::Mode::held);
    // The file is written out as text, one folder with its templates array left open; the closing
    // brackets follow the loop.
    QString json = QStringLiteral("[{\"id\":\"%1\",\"name\":\"가득\",\"templates\":[").arg(uuidString(QUuid::createUuid()));
    // The loop runs from 0 to 10000 inclusive, which makes 10,001 templates, one more than the
    // limit. The first has no comma before it. The two-argument arg() fills %1 and %2 in one go,
    // and the later arg(i) then fills %3, the lowest marker left.
    for (int i = 0; i <= 10000; ++i)
        json += QStringLiteral("%1{\"id\":\"%2\",\"name\":\"t%3\",\"pasteboardItems\":[]}")
                    .arg(i == 0 ? QString() : QStringLiteral(","), uuidString(QUuid::createUuid()))
                    .arg(i);
    json += QStringLiteral("]}]");
    // This must come before runAll(), since the held job reads the file when it runs.
    ASSERT_TRUE(Files::writeAtomically(s.libraryPath(), json.toUtf8()));
    s.controller.jobs().runAll();
    TemplateScreen::settle();
    ASSERT_NE(s.view->banner(), nullptr);
    ASSERT_TRUE(s.state.libraryIssue().has_value());
    EXPECT_TRUE(s.state.libraryIssue()->contains(QStringLiteral("템플릿은 최대 10,000개까지 지원합니다.")))
        << s.state.libraryIssue()->toStdString();
    ASSERT_NE(s.view->emptyState(), nullptr);
    EXPECT_EQ(s.view->emptyState()->content().title, QStringLiteral("라이브러리를 확인해 주세요"));
    // The usual text for an empty folder tells the user to save a selection, which the disabled
    // save button would refuse.
    EXPECT_FALSE(s.view->emptyState()->content().detail.contains(QStringLiteral("선택 영역 저장")));
    EXPECT_EQ(s.view->countLabel()->text(), QString());
    EXPECT_EQ(s.view->sidebar()->badge(TemplateLibraryRules::kSidebarAll)->text(), QString());
    EXPECT_FALSE(s.view->saveButton()->isEnabled());
    EXPECT_FALSE(s.view->sidebar()->newFolderButton()->isEnabled());

    // The second screen has a library in memory that could not be written. Its content is known,
    // so the count reads 0 where the unread library above shows a blank. Folder 99 again gives a
    // scope with nothing in it.
    TemplateScreen unsaved;
    unsaved.state.setSelectedFolderID(uuidFor(99));
    unsaved.state.setTemplateLibraryScope(TemplateLibraryScope::folder);
    unsaved.state.setLibraryHasUnsavedChanges(true);
    unsaved.state.setLibraryIssue(QStringLiteral("저장하지 못했습니다."));
    TemplateScreen::settle();
    ASSERT_NE(unsaved.view->emptyState(), nullptr);
    EXPECT_EQ(unsaved.view->emptyState()->content().title, QStringLiteral("저장되지 않은 변경이 있습니다"));
    EXPECT_EQ(unsaved.view->countLabel()->text(), QStringLiteral("0개의 템플릿"));
}

// --- Save button ---------------------------------------------------------------------------------

TEST(TemplateLibraryViewTest, SaveButtonFormByScopeFolderAndIssue) {
    // The button has no menu when the scope is the folder scope and the selected folder exists;
    // otherwise a menu asks which folder to save to. It is enabled when there is no issue and at
    // least one folder. So "folder gone" (ID 99) has a menu and is enabled, while "issue" keeps
    // the direct form but is disabled.
    const struct {
        const char* name;
        TemplateLibraryScope scope;
        std::optional<int> folder;
        bool issue;
        bool noFolders;
        bool menu;
        bool enabled;
    } cases[] = {
        {"all", TemplateLibraryScope::all, 1, false, false, true, true},
        {"favorites", TemplateLibraryScope::favorites, 1, false, false, true, true},
        {"recent", TemplateLibraryScope::recent, 1, false, false, true, true},
        {"folder shown", TemplateLibraryScope::folder, 5, false, false, false, true},
        {"folder gone", TemplateLibraryScope::folder, 99, false, false, true, true},
        {"issue", TemplateLibraryScope::folder, 1, true, false, false, false},
        {"issue, menu", TemplateLibraryScope::all, 1, true, false, true, false},
        {"no folders", TemplateLibraryScope::all, std::nullopt, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateScreen s;
        if (c.noFolders) s.state.setFolders({});
        // An empty optional stands for no selection at all, which differs from 99, a selection
        // whose folder is missing.
        s.state.setSelectedFolderID(c.folder ? std::optional(uuidFor(*c.folder)) : std::nullopt);
        s.state.setTemplateLibraryScope(c.scope);
        if (c.issue) s.state.setLibraryIssue(QStringLiteral("문제"));
        QPushButton* button = s.view->saveButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QStringLiteral("선택 영역 저장"));
        EXPECT_EQ(button->menu() != nullptr, c.menu);
        // The tooltip explains the choice of folder, so the direct form has none.
        EXPECT_EQ(button->toolTip(), c.menu ? QStringLiteral("저장할 폴더를 선택하세요") : QString());
        EXPECT_EQ(button->isEnabled(), c.enabled);
        // A fixed policy keeps the layout from stretching or squeezing the button away from its
        // size hint.
        EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
}

// Both forms end in the same place, an open sheet with an empty name, but the menu form must first
// choose the folder and switch the scope to it.
TEST(TemplateLibraryViewTest, TheMenuFormShowsTheChosenFolderAndOpensTheSheet) {
    TemplateScreen s;
    s.state.setTemplateLibraryScope(TemplateLibraryScope::favorites);
    // A name left from an earlier sheet; the test fails if either form lets it through.
    s.state.setNewTemplateName(QStringLiteral("예전 이름"));
    QMenu* menu = s.view->saveButton()->menu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("수요"));
    // The second item stands for folder 5, as the menu lists the folders in library order.
    // Triggering it changes the scope and with it the form of the button, so the button and its
    // menu are asked for again afterwards.
    menu->actions()[1]->trigger();
    TemplateScreen::settle();
    EXPECT_EQ(s.state.selectedFolderID(), uuidFor(5));
    EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::folder);
    EXPECT_TRUE(s.state.showNewTemplate());
    EXPECT_EQ(s.state.newTemplateName(), QString());
    EXPECT_EQ(headerTitle(*s.view), QStringLiteral("수요"));
    // Now the folder is on screen: the direct form, which opens the sheet with an empty name.
    EXPECT_EQ(s.view->saveButton()->menu(), nullptr);
    s.state.setShowNewTemplate(false);
    s.state.setNewTemplateName(QStringLiteral("예전 이름"));
    s.view->saveButton()->click();
    EXPECT_TRUE(s.state.showNewTemplate());
    EXPECT_EQ(s.state.newTemplateName(), QString());
}

// --- Search bar ----------------------------------------------------------------------------------

TEST(TemplateLibraryViewTest, TheSearchFieldIsTheSearchTextBothWays) {
    TemplateScreen s;
    TemplateSearchBar& bar = *s.view->searchBar();
    EXPECT_EQ(bar.field()->placeholderText(), QStringLiteral("모든 폴더의 템플릿 검색"));
    EXPECT_EQ(bar.field()->accessibleName(), QStringLiteral("템플릿 검색"));
    EXPECT_EQ(bar.shortcutButton()->accessibleName(), QStringLiteral("템플릿 검색으로 이동"));
    EXPECT_EQ(bar.shortcutButton()->text(), QStringLiteral("Ctrl+F"));
    EXPECT_TRUE(bar.clearButton()->isHidden());
    s.state.setTemplateLibraryScope(TemplateLibraryScope::favorites);
    // insert() puts text at the cursor, and the field's own change carries it to the state.
    bar.field()->insert(QStringLiteral("인사"));
    EXPECT_EQ(s.state.templateSearchText(), QStringLiteral("인사"));
    EXPECT_FALSE(bar.clearButton()->isHidden());
    bar.clearButton()->click();
    EXPECT_EQ(s.state.templateSearchText(), QString());
    EXPECT_TRUE(bar.clearButton()->isHidden());
    // The clear button empties the text and leaves the scope alone, unlike the reset button of the
    // empty state, which also returns to the whole library.
    EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::favorites);
    s.state.setTemplateSearchText(QStringLiteral("광고"));
    EXPECT_EQ(bar.text(), QStringLiteral("광고"));
}

// The focus flag follows the field: losing the focus writes false, so asking for the focus a
// second time is a change the field answers.
TEST(TemplateLibraryViewTest, TheFocusFlagIsBoundBothWays) {
    TemplateScreen s;
    // Another field of the window, to move the focus to.
    auto* other = new QLineEdit(&s.window);
    other->move(0, 680);
    s.window.show();
    s.window.activateWindow();
    // hasFocus() is true only in the active window, so without this wait the focus checks would
    // depend on the window system's timing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
    TemplateSearchBar& bar = *s.view->searchBar();

    // The second round is the one that proves the binding: if the flag had stayed true after the
    // first, setting it to true again would be no change and the field would not react.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        bar.shortcutButton()->click();
        EXPECT_EQ(s.status.status(), QStringLiteral("템플릿 검색 입력 준비"));
        EXPECT_TRUE(bar.field()->hasFocus());
        EXPECT_TRUE(s.state.templateSearchIsFocused());
        EXPECT_TRUE(bar.isHighlighted());
        other->setFocus();
        EXPECT_FALSE(s.state.templateSearchIsFocused());
        EXPECT_FALSE(bar.isHighlighted());
    }
    // Also when it already has the focus.
    bar.field()->setFocus();
    // The earlier rounds left the same text in the status line. Blanking it makes sure the line
    // checked below comes from this click.
    s.status.setStatus({});
    bar.shortcutButton()->click();
    EXPECT_EQ(s.status.status(), QStringLiteral("템플릿 검색 입력 준비"));
    EXPECT_TRUE(bar.field()->hasFocus());
}

// --- Sidebar ---------------------------------------------------------------------------------------

TEST(TemplateLibraryViewTest, SidebarBadgesCountTheWholeLibrary) {
    TemplateScreen s;
    // IDs 99 and 98 name no template and must not be counted: three favorites give 2 and two
    // recents give 1.
    s.setFavorites({2, 6, 99}, {3, 98});
    TemplateSidebar& sidebar = *s.view->sidebar();
    const auto badges = [&] {
        return QStringList{sidebar.badge(QStringLiteral("all"))->text(),
                           sidebar.badge(QStringLiteral("favorites"))->text(),
                           sidebar.badge(QStringLiteral("recent"))->text()};
    };
    EXPECT_EQ(badges(), (QStringList{"4", "2", "1"}));
    s.state.setTemplateSearchText(QStringLiteral("축도"));
    // The badges describe the library and not the filtered list, so a search that leaves one card
    // changes none of them.
    EXPECT_EQ(badges(), (QStringList{"4", "2", "1"}));
    s.state.setTemplateSearchText({});
    // A deletion is marked first and then carried out. The first template of the first folder is
    // 2, a favorite, so the total drops from 4 to 3 and the favorites to 1, the remaining 6, while
    // the recent 3 stays.
    s.state.setDeletingTemplate(s.state.folders()[0].templates[0]);
    s.controller.deleteTemplate();
    EXPECT_EQ(badges(), (QStringList{"3", "1", "1"}));
    // The rows just rebuilt are the ones that follow the favorites.
    s.setFavorites({3, 4, 6}, {3});
    EXPECT_EQ(badges(), (QStringList{"3", "3", "1"}));
    // The folders, in order, with their counts.
    QList<TemplateFolderRow*> rows = sidebar.folderRows();
    ASSERT_EQ(rows.size(), 2);
    // The first folder had three templates and lost one above, hence 2.
    EXPECT_EQ(rows[0]->findChild<QLabel*>(QStringLiteral("folderTemplateCount"))->text(), QStringLiteral("2"));
    EXPECT_EQ(rows[1]->selectButton()->toolTip(), QStringLiteral("수요"));
}

// The selected folder ID and the scope are separate pieces of state, and a row looks selected when
// both point to it. Leaving the folder scope keeps the ID.
TEST(TemplateLibraryViewTest, AFolderRowLooksSelectedOnlyInTheFolderScope) {
    TemplateScreen s;
    TemplateSidebar& sidebar = *s.view->sidebar();
    // Each row becomes its symbol name, with "/semibold" added when the label's weight is
    // DemiBold, so one comparison covers both signs of selection.
    const auto looks = [&] {
        QStringList out;
        for (TemplateFolderRow* row : sidebar.folderRows())
            out.append(row->symbolName() +
                       (row->findChild<QLabel*>(QStringLiteral("folderName"))->font().weight() == QFont::DemiBold
                            ? QStringLiteral("/semibold")
                            : QString()));
        return out;
    };
    EXPECT_EQ(looks(), (QStringList{"folder", "folder"}));
    sidebar.folderRows()[1]->selectButton()->click();
    EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::folder);
    EXPECT_EQ(looks(), (QStringList{"folder", "folder.fill/semibold"}));
    EXPECT_TRUE(sidebar.folderRows()[1]->selectButton()->isChecked());
    // The list's current row has to follow the button as well, since keyboard movement starts from
    // there. A folder's item keeps its UUID string under Qt::UserRole + 1.
    EXPECT_EQ(sidebar.list()->currentItem()->data(Qt::UserRole + 1).toString(), uuidString(uuidFor(5)));
    // Another scope keeps the folder, and no row looks selected; choosing the row again shows it.
    sidebar.list()->setCurrentRow(1);  // 즐겨찾기
    EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::favorites);
    EXPECT_EQ(s.state.selectedFolderID(), uuidFor(5));
    EXPECT_EQ(looks(), (QStringList{"folder", "folder"}));
    // Folder 5 is still the selected ID at this point, so the scope is what has to change; a
    // handler that looked for a new ID alone would do nothing.
    sidebar.folderRows()[1]->selectButton()->click();
    EXPECT_EQ(headerTitle(*s.view), QStringLiteral("수요"));
    // A plain checkable button would switch itself off on the second click, so the row has to hold
    // it checked.
    sidebar.folderRows()[1]->selectButton()->click();  // again: still selected
    EXPECT_TRUE(sidebar.folderRows()[1]->selectButton()->isChecked());
}

// The import, new folder, restore and export buttons are checked together because they act on the
// library as a whole and not on one row.
TEST(TemplateLibraryViewTest, TheSidebarsFileActions) {
    TemplateScreen s;
    TemplateSidebar& sidebar = *s.view->sidebar();
    EXPECT_EQ(sidebar.importButton()->objectName(), QStringLiteral("template-import-open"));
    EXPECT_EQ(sidebar.newFolderIconButton()->toolTip(), QStringLiteral("새 폴더"));
    EXPECT_EQ(sidebar.newFolderIconButton()->accessibleName(), QStringLiteral("새 템플릿 폴더"));
    // "백업 복구" waits for a backup file; the first save leaves one.
    EXPECT_TRUE(sidebar.restoreButton()->isHidden());
    // As with the template sheet, a name left over from before must be gone when the new folder
    // sheet opens.
    s.state.setNewFolderName(QStringLiteral("예전"));
    sidebar.newFolderButton()->click();
    EXPECT_TRUE(s.state.showNewFolder());
    EXPECT_EQ(s.state.newFolderName(), QString());
    s.state.setNewFolderName(QStringLiteral("성탄"));
    // The sheet is confirmed by hand: the name is put in the state and createFolder() uses it,
    // which also saves the library.
    s.controller.createFolder();
    TemplateScreen::settle();
    EXPECT_FALSE(sidebar.restoreButton()->isHidden());
    // The export asks where to, with the library's name.
    sidebar.exportButton()->click();
    // The fixture records the request for a file, so the test can read the suggested name without
    // a dialog. The assert guards the first() below, which needs a non-empty list.
    ASSERT_EQ(s.t.filePanels().requests.size(), 1);
    EXPECT_EQ(s.t.filePanels().requests.first().suggestedName, QStringLiteral("Vellumark-Backup.json"));
}

// A drop is a text with a kind in front: "folder|" and one UUID, or "template|", the folder's
// UUID, "|" and the template's UUID. dropText() tells by its result whether the row accepted it.
TEST(TemplateLibraryViewTest, FolderRowsCarryTheirPayloadAndTakeDrops) {
    TemplateScreen s;
    QList<TemplateFolderRow*> rows = s.view->sidebar()->folderRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1]->dragHandle()->payload(), QStringLiteral("folder|") + uuidString(uuidFor(5)));
    EXPECT_EQ(rows[1]->dragHandle()->toolTip(), QStringLiteral("드래그하여 폴더 순서 변경"));
    EXPECT_EQ(rows[1]->dragHandle()->accessibleName(), QStringLiteral("수요 폴더 순서 변경"));
    EXPECT_EQ(rows[1]->menuButton()->accessibleName(), QStringLiteral("수요 폴더 관리"));
    // Text dragged from elsewhere, and a drop that carries no text, must be turned down without a
    // change.
    EXPECT_FALSE(rows[0]->dropText(QStringLiteral("아무 글")));
    EXPECT_FALSE(rows[0]->dropText(std::nullopt));
    // Folder 5 dropped on the row of folder 1 is placed before it, which turns the order 주일, 수요
    // round.
    EXPECT_TRUE(rows[0]->dropText(rows[1]->dragHandle()->payload()));
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("수요[인사] 주일[인사,광고,축도]"));
    // A template dropped on a folder row moves there; while the library has an issue, nothing does.
    rows = s.view->sidebar()->folderRows();
    EXPECT_TRUE(rows[0]->dropText(QStringLiteral("template|") + uuidString(uuidFor(1)) + u'|' +
                                  uuidString(uuidFor(4))));
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("수요[인사,축도] 주일[인사,광고]"));
    s.state.setLibraryIssue(QStringLiteral("문제"));
    rows = s.view->sidebar()->folderRows();
    // The payload is a valid one, a folder dropped on another, so the refusal comes from the issue
    // alone.
    EXPECT_FALSE(rows[0]->dropText(QStringLiteral("folder|") + uuidString(uuidFor(1))));
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("수요[인사,축도] 주일[인사,광고]"));
}

// A library of many folders makes the rows in view and a few around them, not one for each
// folder; the others are made as they scroll into view.
TEST(TemplateLibraryViewTest, FolderRowsAreMadeAsTheyComeIntoView) {
    QList<TemplateFolder> folders;
    // The 120 folders have no templates; the number only has to be far more than a window can
    // show.
    for (int f = 0; f < 120; ++f) folders.append({uuidFor(1000 + f), QStringLiteral("폴더 %1").arg(f), {}});
    TemplateScreen s(folders);
    // The rows in view depend on the height of the viewport, which is settled once the window is
    // shown.
    s.window.show();
    TemplateSidebar* sidebar = s.view->sidebar();
    QList<TemplateFolderRow*> rows = sidebar->folderRows();
    ASSERT_FALSE(rows.isEmpty());
    // The bound is loose on purpose, half of the folders, so that it does not depend on the row
    // height of a platform's font.
    EXPECT_LT(rows.size(), 60);
    EXPECT_EQ(rows.first()->menuButton()->accessibleName(), QStringLiteral("폴더 0 폴더 관리"));

    // The rows are read right after the scroll with no settle() between, so making them cannot be
    // left to a later turn; a user would see blank rows.
    sidebar->list()->scrollToBottom();
    rows = sidebar->folderRows();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last()->menuButton()->accessibleName(), QStringLiteral("폴더 119 폴더 관리"));
    // A folder renamed while its row is out of view shows its new name when it comes back.
    QList<TemplateFolder> renamed = s.state.folders();
    renamed[0].name = QStringLiteral("첫 폴더");
    s.state.setFolders(renamed);
    sidebar->list()->scrollToTop();
    EXPECT_EQ(sidebar->folderRows().first()->menuButton()->accessibleName(), QStringLiteral("첫 폴더 폴더 관리"));
}

// --- Cards -----------------------------------------------------------------------------------------

// What the sidebar and the cards offer with one folder, two, or while the library has an issue:
// the library's file cannot change then, but exporting, inserting and the star stay.
TEST(TemplateLibraryViewTest, ItemsDisabledWithOneFolderOrAnIssue) {
    // With one folder left it cannot be deleted, and a template has nowhere to move to, so both
    // are off while the other edits stay on. An issue turns off whatever would change the
    // library's file.
    const struct {
        const char* name;
        int folders;
        bool issue;
        bool edits;
        bool deletesFolders;
        bool moves;
    } cases[] = {
        {"two folders", 2, false, true, true, true},
        {"one folder", 1, false, true, false, false},
        {"issue", 2, true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TemplateFolder> folders = twoFolders();
        // The last folder, 5, is dropped, so template 2 in folder 1 is there in all three cases.
        if (c.folders == 1) folders.removeLast();
        TemplateScreen s(folders);
        s.setFavorites({2});
        if (c.issue) s.state.setLibraryIssue(QStringLiteral("문제"));

        TemplateSidebar& sidebar = *s.view->sidebar();
        EXPECT_EQ(sidebar.newFolderIconButton()->isEnabled(), c.edits);
        EXPECT_EQ(sidebar.newFolderButton()->isEnabled(), c.edits);
        EXPECT_EQ(sidebar.importButton()->isEnabled(), c.edits);
        EXPECT_TRUE(sidebar.exportButton()->isEnabled());
        for (TemplateFolderRow* row : sidebar.folderRows()) {
            EXPECT_EQ(menuItem(row->menu(), QStringLiteral("renameFolderItem"))->isEnabled(), c.edits);
            EXPECT_TRUE(menuItem(row->menu(), QStringLiteral("exportFolderItem"))->isEnabled());
            EXPECT_EQ(menuItem(row->menu(), QStringLiteral("deleteFolderItem"))->isEnabled(), c.deletesFolders);
        }

        TemplateCard* card = s.view->card(uuidFor(2));
        ASSERT_NE(card, nullptr);
        QMenu* menu = card->manageMenu();
        for (const char* item : {"renameTemplateItem", "duplicateTemplateItem", "deleteTemplateItem"})
            EXPECT_EQ(menuItem(menu, QString::fromLatin1(item))->isEnabled(), c.edits) << item;
        EXPECT_TRUE(menuItem(menu, QStringLiteral("insertTemplateItem"))->isEnabled());
        EXPECT_TRUE(menuItem(menu, QStringLiteral("favoriteTemplateItem"))->isEnabled());
        QAction* move = menuItem(menu, QStringLiteral("moveTemplateItem"));
        EXPECT_EQ(move->isEnabled(), c.moves);
        // A template's own folder is not offered as a target: template 2 is in 주일, so 수요 is the
        // one entry. In the issue case the move item is disabled, yet its submenu still lists 수요.
        QStringList targets;
        for (QAction* target : openedSubmenu(menu, QStringLiteral("moveTemplateItem"))->actions())
            targets.append(target->text());
        EXPECT_EQ(targets, c.folders == 2 ? QStringList{QStringLiteral("수요")} : QStringList{});
    }
}

// The two places word the adding differently, 즐겨찾기 추가 on the star and 즐겨찾기에 추가 in the menu, and
// use the same words for removing. A shared string would break one of them.
TEST(TemplateLibraryViewTest, TheStarAndTheMenuSayFavoriteTheirOwnWay) {
    TemplateScreen s;
    TemplateCard* card = s.view->card(uuidFor(2));
    EXPECT_EQ(card->favoriteButton()->toolTip(), QStringLiteral("즐겨찾기 추가"));
    EXPECT_EQ(card->favoriteButton()->accessibleName(), QStringLiteral("즐겨찾기 추가"));
    EXPECT_EQ(menuItem(card->manageMenu(), QStringLiteral("favoriteTemplateItem"))->text(),
              QStringLiteral("즐겨찾기에 추가"));
    EXPECT_EQ(card->manageButton()->accessibleName(), QStringLiteral("인사 관리"));
    EXPECT_EQ(card->insertButton()->accessibleName(), QStringLiteral("인사, Pages에 템플릿 붙이기"));
    EXPECT_EQ(card->insertButton()->toolTip(),
              QStringLiteral("클릭하면 Pages의 현재 커서 또는 선택 위치에 템플릿을 붙입니다."));
    // The payload names the folder along with the template, which lets a drop target see where the
    // template comes from.
    EXPECT_EQ(card->dragHandle()->payload(),
              QStringLiteral("template|") + uuidString(uuidFor(1)) + u'|' + uuidString(uuidFor(2)));

    // The star toggles while the library has an issue too, and the card is rebuilt at once.
    s.state.setLibraryIssue(QStringLiteral("문제"));
    card->favoriteButton()->click();
    TemplateScreen::settle();
    // The card was rebuilt by the change, so the earlier pointer must not be used again.
    card = s.view->card(uuidFor(2));
    EXPECT_EQ(card->favoriteButton()->toolTip(), QStringLiteral("즐겨찾기 해제"));
    EXPECT_EQ(card->favoriteButton()->property("symbol").toString(), QStringLiteral("star.fill"));
    EXPECT_EQ(menuItem(card->manageMenu(), QStringLiteral("favoriteTemplateItem"))->text(),
              QStringLiteral("즐겨찾기 해제"));
    // In the favorites scope, clearing the star takes the card away.
    s.state.setTemplateLibraryScope(TemplateLibraryScope::favorites);
    EXPECT_EQ(s.cardNames(), QStringList{QStringLiteral("인사")});
    menuItem(s.view->card(uuidFor(2))->manageMenu(), QStringLiteral("favoriteTemplateItem"))->trigger();
    TemplateScreen::settle();
    EXPECT_TRUE(s.view->cards().isEmpty());
    EXPECT_TRUE(s.state.templateProductivity().favoriteIDs.isEmpty());
}

// Rename and delete merely mark a template for a dialog to act on, while move and duplicate change
// the library at once.
TEST(TemplateLibraryViewTest, CardMenuOpensTheDialogsMarks) {
    TemplateScreen s;
    TemplateCard* card = s.view->card(uuidFor(3));
    menuItem(card->manageMenu(), QStringLiteral("renameTemplateItem"))->trigger();
    EXPECT_EQ(s.state.editingTemplate()->id, uuidFor(3));
    EXPECT_EQ(s.state.editingTemplateName(), QStringLiteral("광고"));
    menuItem(card->manageMenu(), QStringLiteral("deleteTemplateItem"))->trigger();
    EXPECT_EQ(s.state.deletingTemplate()->id, uuidFor(3));
    // Nothing has been deleted or renamed yet, as the marks alone do not touch the folders.
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사]"));
    // Both marks are cleared so that no rename or deletion is pending while the library is changed
    // below.
    s.state.setEditingTemplate(std::nullopt);
    s.state.setDeletingTemplate(std::nullopt);
    openedSubmenu(card->manageMenu(), QStringLiteral("moveTemplateItem"))->actions().first()->trigger();
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,축도] 수요[인사,광고]"));
    // The copy goes to the end of its folder and not next to the original, and since 인사 is taken
    // there it becomes 인사 (2).
    menuItem(s.view->card(uuidFor(2))->manageMenu(), QStringLiteral("duplicateTemplateItem"))->trigger();
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,축도,인사 (2)] 수요[인사,광고]"));
}

// Dropping on a card means reordering within a folder, so a card refuses what a folder row would
// accept: a template from another folder, or a folder.
TEST(TemplateLibraryViewTest, CardsTakeDropsOfTheirOwnFolderOnly) {
    TemplateScreen s;
    const QString folder1 = uuidString(uuidFor(1));
    const QString ownFolderCard = QStringLiteral("template|") + folder1 + u'|' + uuidString(uuidFor(4));
    const QString otherFolderCard =
        QStringLiteral("template|") + uuidString(uuidFor(5)) + u'|' + uuidString(uuidFor(6));
    TemplateCard* target = s.view->card(uuidFor(2));
    EXPECT_FALSE(target->dropText(otherFolderCard));
    EXPECT_FALSE(target->dropText(QStringLiteral("folder|") + folder1));
    EXPECT_FALSE(target->dropText(std::nullopt));
    s.state.setLibraryIssue(QStringLiteral("문제"));
    // The card is looked up again after each change of the issue, in case the change replaced it.
    // The payload refused here is the one accepted below, so the issue is the sole reason.
    EXPECT_FALSE(s.view->card(uuidFor(2))->dropText(ownFolderCard));
    s.state.setLibraryIssue(std::nullopt);
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,광고,축도] 수요[인사]"));
    // Template 4 dropped on template 2 takes the place before it: 인사, 광고, 축도 becomes 축도, 인사, 광고.
    EXPECT_TRUE(s.view->card(uuidFor(2))->dropText(ownFolderCard));
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[축도,인사,광고] 수요[인사]"));
}

TEST(TemplateLibraryViewTest, ACardShowsItsFolderOrTheLibrarysName) {
    TemplateScreen s;
    EXPECT_EQ(s.view->card(uuidFor(6))->findChild<QWidget*>(QStringLiteral("templateFolderLabel"))->accessibleName(),
              QStringLiteral("수요"));
    // Folder 77 is not in the library, so the card has no folder name to show and uses the
    // library's. The card has no parent widget and is declared after s, so it is destroyed before
    // the state and controller it was given.
    TemplateCard orphan(makeTemplate(7, QStringLiteral("고아")), uuidFor(77), s.state, s.controller);
    EXPECT_EQ(orphan.findChild<QWidget*>(QStringLiteral("templateFolderLabel"))->accessibleName(),
              QStringLiteral("내 템플릿"));
}

// A preview is laid out up to its fourth line only; the fourth is cut with "…" when more follows.
TEST(TemplatePreviewTextTest, AtMostFourLines) {
    // "four" sits right on the limit and must stay uncut. "crlf" checks that \r\n counts as one
    // line break; counted as two, the blank lines would use up the four.
    const struct {
        const char* name;
        QString preview;
        QStringList lines;
    } cases[] = {
        {"short", QStringLiteral("하나\n둘"), {"하나", "둘"}},
        {"four", QStringLiteral("1\n2\n3\n4"), {"1", "2", "3", "4"}},
        {"six", QStringLiteral("1\n2\n3\n4\n5\n6"), {"1", "2", "3", "4…"}},
        {"crlf", QStringLiteral("1\r\n2\r\n3\r\n4\r\n5"), {"1", "2", "3", "4…"}},
        {"empty", QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemplatePreviewText preview(c.preview);
        // At a width of 400 these short lines do not wrap, so each line comes from a break in the
        // text.
        EXPECT_EQ(preview.lines(400), c.lines);
        // The fifth line must not even reach the layout, which keeps the cost of a long template's
        // preview bounded.
        EXPECT_FALSE(preview.laidOutText().contains(u'5'));
        // The height follows the number of lines, so an empty preview takes no room: 0 lines give
        // a height of 0.
        EXPECT_EQ(preview.heightForWidth(400), c.lines.size() * QFontMetrics(preview.font()).lineSpacing());
    }
    // One long line wraps onto four and is cut at the end of the fourth.
    TemplatePreviewText wrapped(QStringLiteral("말씀 ").repeated(400));
    const QStringList lines = wrapped.lines(200);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));
    EXPECT_LT(wrapped.laidOutText().size(), 2401);
}

// --- The lazy list -----------------------------------------------------------------------------------

TEST(TemplateLibraryViewTest, OnlyTheCardsInViewAndAMarginExist) {
    QList<SavedTemplate> many;
    // The templates get IDs 100 to 399, so the card at index 0 is template 100.
    for (int i = 0; i < 300; ++i) many.append(makeTemplate(100 + i, QStringLiteral("템플릿 %1").arg(i)));
    TemplateScreen s({makeFolder(1, QStringLiteral("많은 폴더"), many)});
    s.window.show();
    LazyColumn& list = *s.view->cardList();
    // builtRows() pairs an index in the list with its card, in list order, so the first and last
    // pairs bound the built range. It must not be empty here, as first() and last() need an
    // element.
    const auto builtRange = [&] {
        const auto rows = list.builtRows();
        return std::pair{rows.first().first, rows.last().first};
    };
    const auto [first, last] = builtRange();
    EXPECT_EQ(first, 0);
    EXPECT_LT(last, 30);
    for (const auto& [index, card] : list.builtRows()) {
        // Card positions are relative to the viewport, so a card above the view has a negative
        // bottom. It may lie at most kMargin beyond the upper edge, and likewise beyond the lower
        // one.
        EXPECT_GE(card->geometry().bottom(), -LazyColumn::kMargin);
        EXPECT_LE(card->geometry().top(), list.viewport()->height() + LazyColumn::kMargin);
    }
    // Far down, the first cards are gone and the last ones built.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    TemplateScreen::settle();
    const auto [firstAtEnd, lastAtEnd] = builtRange();
    EXPECT_GT(firstAtEnd, 250);
    EXPECT_EQ(lastAtEnd, 299);
    // At the end of the scroll exactly one view height must be left. With a content of 5,000 and a
    // view of 600, for instance, the bar stands at 4,400; another value would mean a gap after the
    // last card or a card cut off.
    EXPECT_EQ(list.contentHeight() - list.verticalScrollBar()->value(), list.viewport()->height());
    // Cards keep the order and the spacing of the list.
    const auto rows = list.builtRows();
    for (qsizetype i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].second->geometry().top() - rows[i - 1].second->geometry().bottom() - 1, 12);
    // A change within the scope keeps the place; another scope starts at the top.
    s.setFavorites({100});
    EXPECT_GT(list.verticalScrollBar()->value(), 0);
    s.state.setTemplateLibraryScope(TemplateLibraryScope::favorites);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0);
    EXPECT_EQ(s.cardNames(), QStringList{QStringLiteral("템플릿 0")});
}

// The list's scroll bar shows only while there is more than the view holds, and the cards take
// the width it leaves them.
TEST(TemplateLibraryViewTest, TheListsScrollBarShowsOnlyWhenThereIsMore) {
    QList<SavedTemplate> many;
    for (int i = 0; i < 30; ++i) many.append(makeTemplate(100 + i, QStringLiteral("템플릿 %1").arg(i)));
    // The whole library has 31 cards, more than the view holds, while folder 2 has a single one,
    // which fits.
    TemplateScreen s({makeFolder(1, QStringLiteral("폴더"), many),
                      makeFolder(2, QStringLiteral("하나"), {makeTemplate(7, QStringLiteral("하나뿐"))})});
    s.window.show();
    // The bar comes and goes as its area hears of the new range, a turn later.
    const auto shown = [] {
        TemplateScreen::settle();
        QCoreApplication::processEvents();
    };
    shown();
    LazyColumn& list = *s.view->cardList();
    // An empty list gives false, so the width check cannot pass just because there was no card to
    // measure.
    const auto cardsFillTheView = [&list] {
        for (const auto& [index, card] : list.builtRows())
            if (card->width() != list.viewport()->width()) return false;
        return !list.builtRows().isEmpty();
    };
    EXPECT_TRUE(list.verticalScrollBar()->isVisible());
    EXPECT_TRUE(cardsFillTheView());
    // This goes from 31 cards to one: the bar must disappear and the card grow into the width the
    // bar gave up. Going back to folder 1 checks the reverse.
    s.controller.selectFolder(uuidFor(2));
    shown();
    ASSERT_EQ(s.view->cards().size(), 1);
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
    EXPECT_TRUE(cardsFillTheView());
    s.controller.selectFolder(uuidFor(1));
    shown();
    EXPECT_TRUE(list.verticalScrollBar()->isVisible());
    EXPECT_TRUE(cardsFillTheView());
}

}  // namespace
}  // namespace vm

namespace vm::test {
namespace {

// An edit changes on screen only what it changed: a new folder adds its row and keeps the others
// and every card, with the counts and the cards' move menus up to date; a renamed folder's row
// alone is made again; a change of what the list shows rebuilds the list.
TEST(TemplateLibraryViewTest, AnEditChangesOnScreenOnlyWhatItChanged) {
    TemplateScreen s;
    TemplateSidebar* sidebar = s.view->sidebar();
    // A QPointer becomes null when its widget is deleted, so it shows whether a widget was kept
    // without touching freed memory.
    QList<QPointer<TemplateFolderRow>> rows;
    for (TemplateFolderRow* row : sidebar->folderRows()) rows.append(row);
    QList<QPointer<TemplateCard>> cards;
    for (TemplateCard* card : s.view->cards()) cards.append(card);
    ASSERT_EQ(rows.size(), 2);
    ASSERT_FALSE(cards.isEmpty());

    s.state.setNewFolderName(QStringLiteral("성탄"));
    s.controller.createFolder();
    TemplateScreen::settle();
    const auto rowsNow = sidebar->folderRows();
    ASSERT_EQ(rowsNow.size(), 3);
    // These compare widgets and not texts: the same row object must still be there, not an equal
    // one made anew.
    EXPECT_EQ(rowsNow[0], rows[0].data());
    EXPECT_EQ(rowsNow[1], rows[1].data());
    EXPECT_EQ(rowsNow[2]->findChild<QLabel*>(QStringLiteral("folderName"))->text(), QStringLiteral("성탄"));
    for (const auto& card : cards) EXPECT_FALSE(card.isNull());
    // The first card was kept, so its move menu has to learn of the new folder by itself. It is
    // opened through openedSubmenu() before its items are read.
    QStringList targets;
    for (QAction* target : openedSubmenu(cards.first()->manageMenu(), QStringLiteral("moveTemplateItem"))->actions())
        targets.append(target->text());
    EXPECT_TRUE(targets.contains(QStringLiteral("성탄"))) << targets.join(u',').toStdString();

    // A renamed folder: its row shows the new name, and the cards that name it.
    s.state.setEditingFolder(s.state.folders()[1]);
    s.state.setEditingFolderName(QStringLiteral("수요 예배"));
    s.controller.renameFolder();
    TemplateScreen::settle();
    EXPECT_EQ(sidebar->folderRows()[0], rows[0].data());
    // The row of the renamed folder is the same widget as before too, with its label and its menu
    // button's accessible name changed in place.
    EXPECT_EQ(sidebar->folderRows()[1], rows[1].data());
    EXPECT_EQ(sidebar->folderRows()[1]->findChild<QLabel*>(QStringLiteral("folderName"))->text(),
              QStringLiteral("수요 예배"));
    EXPECT_EQ(sidebar->folderRows()[1]->menuButton()->accessibleName(), QStringLiteral("수요 예배 폴더 관리"));
    EXPECT_EQ(s.cardNames().size(), cards.size());

    // A template moved between folders: both rows stay with their new counts, and what their
    // items act on is the folder as it is now.
    const QUuid moved = s.state.folders()[0].templates.first().id;
    s.controller.moveTemplate(moved, s.state.folders()[0].id, s.state.folders()[1].id);
    TemplateScreen::settle();
    ASSERT_EQ(sidebar->folderRows()[1], rows[1].data());
    const auto countOf = [](TemplateFolderRow* row) {
        return row->findChild<QLabel*>(QStringLiteral("folderTemplateCount"))->text();
    };
    EXPECT_EQ(countOf(rows[0]), QString::number(s.state.folders()[0].templates.size()));
    EXPECT_EQ(countOf(rows[1]), QString::number(s.state.folders()[1].templates.size()));
    menuItem(rows[1]->menu(), QStringLiteral("renameFolderItem"))->trigger();
    ASSERT_TRUE(s.state.editingFolder().has_value());
    // The whole folder is compared, its templates included. A row that kept a copy of the folder
    // from when it was made would hand over the list from before the move and fail here.
    EXPECT_EQ(*s.state.editingFolder(), s.state.folders()[1]);
    s.state.setEditingFolder(std::nullopt);

    // A folder moved to another place: the rows stay in their places and show the new order,
    // each acting on the folder it now shows.
    const QUuid christmas = s.state.folders()[2].id;
    // The third folder is placed before the first, which pushes the other two down by one.
    s.controller.reorderFolder(christmas, s.state.folders()[0].id);
    TemplateScreen::settle();
    QStringList order;
    for (TemplateFolderRow* row : sidebar->folderRows())
        order.append(row->findChild<QLabel*>(QStringLiteral("folderName"))->text());
    EXPECT_EQ(order, (QStringList{"성탄", "주일", "수요 예배"}));
    // The widget that showed 주일 now shows 성탄. Its ID, drag payload, accessible name and click must
    // follow; one of them still tied to the old folder would act on 주일 while the row reads 성탄.
    ASSERT_EQ(sidebar->folderRows()[0], rows[0].data());
    EXPECT_EQ(rows[0]->folderID(), christmas);
    EXPECT_EQ(rows[0]->dragHandle()->payload(), TemplateLibraryRules::folderDragPayload(christmas));
    EXPECT_EQ(rows[0]->menuButton()->accessibleName(), QStringLiteral("성탄 폴더 관리"));
    rows[0]->selectButton()->click();
    EXPECT_EQ(s.state.selectedFolderID(), christmas);
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_FALSE(rows[1]->isSelected());
}

// The header and a card's folder menu are made again only when what they show changes: a
// template moved elsewhere leaves the save button and the menu's folder items as they were (a
// large library's edit would otherwise make a hundred items for every card on screen), while a
// new folder is in both at once.
TEST(TemplateLibraryViewTest, TheHeaderAndTheMoveMenuFollowTheFoldersOnly) {
    TemplateScreen s;
    TemplateScreen::settle();
    const auto names = [](QMenu* menu) {
        QStringList texts;
        for (QAction* action : menu->actions()) texts.append(action->text());
        return texts;
    };
    const QPointer<QPushButton> save = s.view->saveButton();
    // The scope is the whole library, so the button has its menu form, whose items are the
    // folders.
    ASSERT_NE(save->menu(), nullptr);
    TemplateCard* card = s.view->card(uuidFor(2));
    QMenu* moves = openedSubmenu(card->manageMenu(), QStringLiteral("moveTemplateItem"));
    QList<QPointer<QAction>> targets;
    for (QAction* target : moves->actions()) targets.append(target);
    ASSERT_FALSE(targets.isEmpty());

    // Template 3 changes folder while template 2 stays put, so nothing that the card of 2 or the
    // header shows is affected.
    s.controller.moveTemplate(uuidFor(3), uuidFor(1), uuidFor(5));
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[인사,축도] 수요[인사,광고]"));
    EXPECT_EQ(s.view->saveButton(), save.data());
    // The card is compared first because moves belongs to it; with another card that pointer might
    // be stale.
    ASSERT_EQ(s.view->card(uuidFor(2)), card);
    EXPECT_EQ(moves->actions().size(), targets.size());
    for (const auto& target : targets) EXPECT_FALSE(target.isNull());
    // The kept item still moves its own template.
    targets.first()->trigger();
    TemplateScreen::settle();
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[축도] 수요[인사,광고,인사 (2)]"));

    // A menu once filled (open, say) follows a new folder at once.
    const QPointer<TemplateCard> stayed = s.view->card(uuidFor(4));
    ASSERT_FALSE(stayed.isNull());
    QMenu* stayedMoves = openedSubmenu(stayed->manageMenu(), QStringLiteral("moveTemplateItem"));
    s.state.setNewFolderName(QStringLiteral("성탄"));
    s.controller.createFolder();
    TemplateScreen::settle();
    // The old button is really gone and not just hidden, so code that keeps a pointer to it across
    // a change of folders would be left dangling.
    EXPECT_TRUE(save.isNull());
    EXPECT_TRUE(names(s.view->saveButton()->menu()).contains(QStringLiteral("성탄")));
    ASSERT_EQ(s.view->card(uuidFor(4)), stayed.data());
    EXPECT_TRUE(names(stayedMoves).contains(QStringLiteral("성탄")));
}

// A card stays while it shows the same template in the same folder: an edit rebuilds only the
// cards of the templates it changed, and the others take their new places in the list.
TEST(TemplateLibraryViewTest, ACardStaysWhileItShowsTheSameTemplate) {
    TemplateScreen s;
    // card() gives null for a template that has no card, and the QPointer carries that on.
    const auto cardOf = [&](int id) { return QPointer<TemplateCard>(s.view->card(uuidFor(id))); };
    const auto placeOf = [&](TemplateCard* card) { return s.view->cards().indexOf(card); };
    // The steps run in order on one screen, so each starts from what the last one left. An ID
    // missing from rebuilt must keep its card or have none left.
    struct Step {
        const char* label;
        std::function<void()> edit;
        QStringList listed;
        QList<int> rebuilt;  // the templates whose cards are made again
    };
    const Step steps[] = {
        {"a template renamed",
         [&] {
             s.state.setEditingTemplate(s.state.folders()[0].templates[1]);
             s.state.setEditingTemplateName(QStringLiteral("광고 안내"));
             s.controller.renameTemplate();
         },
         {"인사", "광고 안내", "축도", "인사"},
         {3}},
        {"a template moved to another folder, which its card names",
         [&] { s.controller.moveTemplate(uuidFor(2), uuidFor(1), uuidFor(5)); },
         {"광고 안내", "축도", "인사", "인사 (2)"},
         {2}},
        {"a template deleted",
         [&] {
             // The index is looked up when the step runs, not when the table is built. By then
             // template 2 has left the folder and the second entry is 축도, number 4; at the start
             // it was 광고.
             s.state.setDeletingTemplate(s.state.folders()[0].templates[1]);
             s.controller.deleteTemplate();
         },
         {"광고 안내", "인사", "인사 (2)"},
         {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        QHash<int, QPointer<TemplateCard>> before;
        for (int id : {2, 3, 4, 6}) before.insert(id, cardOf(id));
        step.edit();
        TemplateScreen::settle();
        EXPECT_EQ(s.cardNames(), step.listed);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            TemplateCard* now = s.view->card(uuidFor(it.key()));
            if (!now) continue;  // deleted
            // The card must be the same exactly when its ID is not in rebuilt. A deleted card
            // reads as null from its QPointer, so a new card at the same address is not taken for
            // the old one.
            EXPECT_EQ(now == it.value().data(), !step.rebuilt.contains(it.key())) << it.key();
            // Every card stands where the list shows its template, at its own height.
            const auto rows = s.view->cardList()->builtRows();
            const qsizetype at = placeOf(now);
            // indexOf() gives -1 for a card that is not listed, which must stop the test before it
            // is used as an index.
            ASSERT_GE(at, 0);
            EXPECT_EQ(rows[at].second, now);
            // A kept card that moved must still have the height its text needs at the current
            // width.
            EXPECT_EQ(now->height(), now->heightForWidth(now->width())) << it.key();
        }
        const auto rows = s.view->cardList()->builtRows();
        // The spacing is measured as in the lazy list test. It shows that kept and new cards were
        // placed together, with no gap where a card was removed.
        for (qsizetype i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].second->geometry().top() - rows[i - 1].second->geometry().bottom() - 1, 12);
    }
}

}  // namespace
}  // namespace vm::test
