// The window by keyboard alone: Tab through each mode and the settings sheet, in the light and
// the dark palette, under the program's style, shows every stop it reaches and reads the window
// as a person reads it; and every control there has a name a screen reader says in Korean.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTemporaryDir>

#include "DoctrineDisciplineUI/views/DoctrineDisciplineView.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/common/views/WorkspaceStatusBar.h"
#include "Vellumark/doctrine/views/PagesDoctrineDisciplineView.h"
#include "Vellumark/settings/views/SettingsPresentations.h"
#include "Vellumark/sermon/SermonRecords.h"
#include "Vellumark/templates/views/TemplateCardView.h"
#include "Vellumark/templates/views/TemplateLibraryView.h"
#include "Vellumark/tools/ToolPalette.h"
#include "tests/doctrinecore/fixtures/DataPackBuilder.h"
#include "tests/Vellumark/app/KeyboardWindow.h"
#include "tests/support/AccessibleNames.h"

namespace vm {
namespace {

struct Appearance {
    const char* name;
    QPalette (*palette)();
};

void PrintTo(const Appearance& appearance, std::ostream* out) {
    *out << appearance.name;
}

const Appearance kAppearances[] = {
    {"light", [] { return QApplication::palette(); }},
    {"dark", test::darkPalette},
};

// The window at its default size, made in the palette the test asks for, over a library with
// templates.
class FocusWalkTest : public ::testing::TestWithParam<Appearance>, protected test::KeyboardWindow {
protected:
    FocusWalkTest() : KeyboardWindow(GetParam().palette()) {}

    TemplateLibraryView* templatesScreen() { return shown<TemplateLibraryView>(); }
    test::FocusWalk walkWindow(const QString& pictures) { return KeyboardWindow::walkWindow(picturesPrefix(pictures)); }
    // Where a walk keeps a picture of each stop: under VELLUMARK_VIEW_PICTURES, when it is set.
    QString picturesPrefix(const QString& name) const {
        const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES");
        if (folder.isEmpty()) return {};
        return folder + QStringLiteral("/walk-%1-%2").arg(name, QString::fromLatin1(GetParam().name));
    }
    // The walk's stops in the workspace, by name.
    QStringList workspaceStops(const test::FocusWalk& walk) const {
        QStringList names;
        for (const test::FocusWalkStop& stop : walk.stops)
            if (window->contentView()->workspace()->isAncestorOf(stop.widget)) names << stop.name;
        return names;
    }
};

// The screens of the four modes: the tools with every tool, the worship materials with each
// kind of material and its pickers.
struct Screen {
    const char* name;
    MainMode mode;
    std::function<void(MainSession&)> show;
};

const Screen kScreens[] = {
    {"templates", MainMode::templates, {}},
    {"tools", MainMode::editingTools,
     [](MainSession& s) { s.editingTools.setEditingToolScope(ToolPalette::kScopeAll); }},
    {"bible", MainMode::sermonMaterials,
     [](MainSession& s) { s.sermonMaterials.setSermonMaterialKind(SermonMaterialKind::bible); }},
    {"readings", MainMode::sermonMaterials,
     [](MainSession& s) { s.sermonMaterials.setSermonMaterialKind(SermonMaterialKind::responsiveReading); }},
    {"hymns", MainMode::sermonMaterials,
     [](MainSession& s) { s.sermonMaterials.setSermonMaterialKind(SermonMaterialKind::hymn); }},
    {"reader", MainMode::doctrineDiscipline, {}},
};

// In each mode Tab goes header, screen, status bar and round, every stop showing its focus; the
// mode picker is one stop, on the mode shown.
TEST_P(FocusWalkTest, EachModeIsWalkedInReadingOrder) {
    for (const Screen& screen : kScreens) {
        SCOPED_TRACE(screen.name);
        session().shell.setMode(screen.mode);
        if (screen.show) screen.show(session());
        settle();
        const test::FocusWalk walk = walkWindow(QString::fromLatin1(screen.name));
        EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
        EXPECT_TRUE(walk.cameRound) << walk.report();
        // The picker's one stop is the mode shown.
        QList<QWidget*> segments;
        for (const test::FocusWalkStop& stop : walk.stops)
            if (window->contentView()->navigation()->isAncestorOf(stop.widget)) segments << stop.widget;
        EXPECT_EQ(segments, QList<QWidget*>{window->contentView()->navigation()->button(screen.mode)})
            << walk.report();
        // The screen has stops of its own; the status bar's two buttons, the permission pill and
        // settings, are the last stops in every mode alike.
        EXPECT_FALSE(workspaceStops(walk).isEmpty()) << walk.report();
        ASSERT_GE(walk.stops.size(), 2);
        EXPECT_EQ(walk.stops[walk.stops.size() - 2].widget, window->contentView()->statusBar()->permissionButton())
            << walk.report();
        EXPECT_EQ(walk.stops.last().widget, window->contentView()->statusBar()->settingsButton()) << walk.report();
        const QStringList unnamed = test::unnamedControls(window.get());
        EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
        // Walked as a screen reader walks it: no decorative icon named by its symbol, and every
        // button within reach, the sidebars' "⋯" on their rows included.
        const QStringList tree = test::accessibilityTreeFaults(window.get());
        EXPECT_TRUE(tree.isEmpty()) << tree.join(u'\n').toStdString();
        // Every template, also those the column builds only once it scrolls to them.
        if (screen.mode == MainMode::templates) {
            EXPECT_EQ(workspaceStops(walk).filter(QStringLiteral("templateInsertButton")).size(), test::kWindowTemplates)
                << walk.report();
        }
    }
}

// The templates screen as it reads: its title's save button with the header and the search
// field just under it, the sidebar (the scopes' list, each folder with its "⋯", the sidebar's
// buttons), each card's insert button, star and "⋯" together, then the status bar. No stop
// hides its focus: Space on a card's insert button pastes into the document.
TEST_P(FocusWalkTest, TheTemplatesScreenReadsHeaderSearchSidebarCardsStatus) {
    session().shell.setMode(MainMode::templates);
    settle();
    TemplateLibraryView* screen = templatesScreen();
    ASSERT_NE(screen, nullptr);
    const test::FocusWalk walk = walkWindow(QStringLiteral("templates-order"));
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
    ASSERT_TRUE(walk.cameRound) << walk.report();

    TemplateSidebar& sidebar = *screen->sidebar();
    QList<QWidget*> expected{screen->saveButton(), screen->searchBar()->field(), sidebar.newFolderIconButton(),
                             sidebar.list()};
    for (TemplateFolderRow* row : sidebar.folderRows()) expected << row->selectButton() << row->menuButton();
    expected << sidebar.newFolderButton() << sidebar.importButton() << sidebar.exportButton();
    QList<QWidget*> walked;
    for (const test::FocusWalkStop& stop : walk.stops)
        if (window->contentView()->workspace()->isAncestorOf(stop.widget)) walked << stop.widget;
    ASSERT_GE(walked.size(), expected.size() + 3 * test::kWindowTemplates) << walk.report();
    EXPECT_EQ(walked.mid(0, expected.size()), expected) << walk.report();
    // Then the cards, each one's three stops together, in the list's order.
    const QList<QWidget*> cards = walked.mid(expected.size());
    EXPECT_EQ(cards.size(), 3 * test::kWindowTemplates) << walk.report();
    for (qsizetype i = 0; i + 2 < cards.size(); i += 3) {
        TemplateCard* card = nullptr;
        for (QWidget* owner = cards[i]; owner && !card; owner = owner->parentWidget())
            card = qobject_cast<TemplateCard*>(owner);
        ASSERT_NE(card, nullptr) << walk.report();
        EXPECT_EQ(cards.mid(i, 3), card->focusStops()) << i;
    }
    // Before the screen the header's stops, after it the status bar's.
    qsizetype save = 0;
    while (save < walk.stops.size() && walk.stops[save].widget != screen->saveButton()) ++save;
    ASSERT_GT(save, 0);
    ASSERT_LT(save + walked.size(), walk.stops.size());
    EXPECT_TRUE(header()->isAncestorOf(walk.stops[save - 1].widget)) << walk.report();
    EXPECT_TRUE(window->contentView()->statusBar()->isAncestorOf(walk.stops[save + walked.size()].widget))
        << walk.report();
}

// Shift-Tab walks the same stops backwards.
TEST_P(FocusWalkTest, ShiftTabRetracesTheWalk) {
    session().shell.setMode(MainMode::editingTools);
    settle();
    const test::FocusWalk walk = walkWindow(QString());
    ASSERT_TRUE(walk.cameRound) << walk.report();
    QList<QWidget*> back;
    walk.stops.first().widget->setFocus(Qt::TabFocusReason);
    for (qsizetype i = 0; i < walk.stops.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        settle();
        back.prepend(QApplication::focusWidget());
    }
    QList<QWidget*> forward;
    for (const test::FocusWalkStop& stop : walk.stops) forward << stop.widget;
    EXPECT_EQ(back, forward);
}

// The settings sheet: down its cards, then its footer, and round.
TEST_P(FocusWalkTest, SettingsSheetIsWalkedInReadingOrder) {
    session().shell.setShowAppSettings(true);
    settle();
    auto* sheet = window->findChild<QDialog*>(SettingsPresentations::kAppSettings + QStringLiteral("Dialog"));
    ASSERT_NE(sheet, nullptr);
    const QList<QWidget*> stops = viewParts::tabStops(sheet);
    ASSERT_FALSE(stops.isEmpty());
    test::FocusWalkOptions options;
    options.picturesPrefix = picturesPrefix(QStringLiteral("settings"));
    const test::FocusWalk walk = test::walkTabOrder(sheet, stops.first(), options);
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
    EXPECT_TRUE(walk.cameRound) << walk.report();
    EXPECT_EQ(walk.stops.last().name, QStringLiteral("settingsCloseButton \"닫기\"")) << walk.report();
    const QStringList unnamed = test::unnamedControls(sheet);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
    const QStringList tree = test::accessibilityTreeFaults(sheet);
    EXPECT_TRUE(tree.isEmpty()) << tree.join(u'\n').toStdString();
}

// The rule-book reader with a pack: its table of contents, its unit's links and paragraphs.
TEST_P(FocusWalkTest, ReaderWithAPackIsWalkedInReadingOrder) {
    QTemporaryDir packs;
    const QString pack = test::DataPackBuilder(QStringLiteral("2026.1")).write(packs.path() + QStringLiteral("/2026.1"));
    session().shell.setMode(MainMode::doctrineDiscipline);
    settle();
    auto* mode = window->findChild<PagesDoctrineDisciplineView*>();
    ASSERT_NE(mode, nullptr);
    t.filePanels().answerNext(pack);
    mode->importButton()->click();
    settle();
    ASSERT_EQ(mode->reader()->model().loadState().kind, DoctrineDataLoadState::Kind::ready);
    const test::FocusWalk walk = walkWindow(QStringLiteral("reader-pack"));
    EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
    EXPECT_TRUE(walk.cameRound) << walk.report();
    EXPECT_GT(workspaceStops(walk).size(), 3) << walk.report();
    const QStringList unnamed = test::unnamedControls(window.get());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
    const QStringList tree = test::accessibilityTreeFaults(window.get());
    EXPECT_TRUE(tree.isEmpty()) << tree.join(u'\n').toStdString();
    // The edition picker is named by what it picks, its edition read as its value.
    auto* picker = mode->reader()->findChild<QComboBox*>(QStringLiteral("doctrine.editionPicker"));
    ASSERT_NE(picker, nullptr);
    QAccessibleInterface* named = QAccessible::queryAccessibleInterface(picker);
    EXPECT_EQ(named->role(), QAccessible::ComboBox);
    EXPECT_EQ(named->text(QAccessible::Name), QStringLiteral("판본"));
    EXPECT_EQ(named->text(QAccessible::Value), picker->currentText());
    EXPECT_FALSE(picker->currentText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Appearances, FocusWalkTest, ::testing::ValuesIn(kAppearances),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vm
