#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/EditingToolPreviewController.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/LocalToolCards.h"
#include "Vellumark/tools/views/ToolExampleViews.h"
#include "Vellumark/tools/views/ToolPaletteView.h"
#include "suitekit/views/PlatformStyle.h"
#include "suitekit/views/SymbolTable.h"
#include "tests/Vellumark/tools/views/KeyboardFocus.h"
#include "tests/support/TestServices.h"

namespace vm {
namespace {

// The palette over the real layout controller, with runs recorded instead of performed.
struct PaletteFixture {
    PaletteFixture() {
        layout.loadEditingToolLayout();
        layout.selectFirstToolFolder();
        view = std::make_unique<ToolPaletteView>(
            state, paletteActions(layout, [this](LocalEditingTool tool) { runs.append(tool); }), examples,
            t.clock());
        view->resize(1100, 800);
    }

    // Deleted content goes at the next turn of the event loop.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void choose(const QString& tag) {
        for (int i = 0; i < view->sidebarList()->count(); ++i) {
            QListWidgetItem* item = view->sidebarList()->item(i);
            if (item->data(Qt::UserRole + 1).toString().compare(tag, Qt::CaseInsensitive) == 0) {
                view->sidebarList()->setCurrentItem(item);
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no sidebar row " << tag.toStdString();
    }

    QList<LocalToolCard*> cards() const { return view->mainContent()->findChildren<LocalToolCard*>(); }
    LocalToolCard* card(LocalEditingTool tool) const {
        return view->mainContent()->findChild<LocalToolCard*>(QStringLiteral("localToolCard:") +
                                                              rawValue(tool));
    }
    QStringList texts() const {
        QStringList out;
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view.get())) out << label->text();
        return out;
    }
    QString title() const {
        return view->findChild<QWidget*>(QStringLiteral("toolLibraryHeader"))->findChild<QLabel*>()->text();
    }
    const EditingToolFolder& folder(int index) const { return state.editingToolLayout().folders[index]; }

    test::TestServices t;
    StatusLine status;
    AIEditingState ai{&t.preferences()};
    EditingToolsState state{&t.preferences()};
    EditingToolLayoutController layout{state, ai, status, t.preferences()};
    EditingToolPreviewController examples{state, t.queue()};
    QList<LocalEditingTool> runs;
    std::unique_ptr<ToolPaletteView> view;
};

TEST(ToolPaletteViewTest, OpensOnEmptyFavoritesAndSearchesEveryFolder) {
    PaletteFixture f;
    EXPECT_EQ(f.title(), QStringLiteral("즐겨찾기"));
    EXPECT_NE(f.view->findChild<VLEmptyState*>(QStringLiteral("toolLibraryEmptyState")), nullptr);
    EXPECT_TRUE(f.texts().contains(QStringLiteral("도구가 없습니다")));
    EXPECT_TRUE(f.texts().contains(QStringLiteral("도구의 별을 누르면 이곳에 모아둘 수 있습니다.")));

    f.view->searchField()->setText(QStringLiteral("   "));
    f.settle();
    EXPECT_TRUE(f.texts().contains(QStringLiteral("검색 결과가 없습니다")));

    // A search in the favorites scope reaches every folder; the title still names the scope.
    const QString wanted = title(LocalEditingTool::collapseSpaces);
    f.view->searchField()->setText(wanted);
    f.settle();
    EXPECT_EQ(f.state.editingToolSearchText(), wanted);
    EXPECT_NE(f.card(LocalEditingTool::collapseSpaces), nullptr);
    EXPECT_EQ(f.title(), QStringLiteral("즐겨찾기"));
}

TEST(ToolPaletteViewTest, ScopesFromTheSidebar) {
    PaletteFixture f;
    f.choose(ToolPalette::kScopeAll);
    EXPECT_EQ(f.state.editingToolScope(), ToolPalette::kScopeAll);
    EXPECT_EQ(f.title(), QStringLiteral("전체 도구"));
    EXPECT_EQ(f.cards().size(), availableLocalEditingTools().size());
    EXPECT_TRUE(f.texts().contains(QStringLiteral("문서 도구 · ") + f.folder(0).name));
    EXPECT_TRUE(f.view->aiFollowUpPlace()->isHidden());

    f.choose(f.folder(1).id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(f.state.editingToolScope(), ToolPalette::kScopeFolder);
    EXPECT_EQ(f.title(), f.folder(1).name);
    EXPECT_EQ(f.cards().size(), f.folder(1).tools.size());
    for (LocalToolCard* card : f.cards()) EXPECT_EQ(card->folderID(), f.folder(1).id);

    f.choose(ToolPalette::kScopeRecent);
    EXPECT_EQ(f.title(), QStringLiteral("최근 사용"));
    EXPECT_TRUE(f.texts().contains(QStringLiteral("다른 폴더를 선택하거나 검색어를 바꿔 보세요.")));
}

TEST(ToolPaletteViewTest, CardStarRunAndExample) {
    PaletteFixture f;
    f.choose(ToolPalette::kScopeAll);
    LocalToolCard* card = f.card(LocalEditingTool::trimLines);
    ASSERT_NE(card, nullptr);
    auto* star = card->findChild<ToolFavoriteButton*>();
    EXPECT_EQ(star->accessibleName(), QStringLiteral("즐겨찾기 추가"));
    star->click();
    f.settle();
    EXPECT_EQ(f.state.editingToolFavoritesJSON(), QStringLiteral("[\"local|trimLines\"]"));
    card = f.card(LocalEditingTool::trimLines);
    EXPECT_EQ(card->findChild<ToolFavoriteButton*>()->accessibleName(), QStringLiteral("즐겨찾기 해제"));

    f.choose(ToolPalette::kScopeFavorites);
    ASSERT_EQ(f.cards().size(), 1);
    card = f.cards().first();
    card->mainButton()->click();
    f.settle();
    EXPECT_EQ(f.runs, QList<LocalEditingTool>{LocalEditingTool::trimLines});
    EXPECT_EQ(f.state.editingToolRecentJSON(), QStringLiteral("[\"local|trimLines\"]"));

    // The example opens inside the card and closes again.
    card = f.cards().first();
    auto* exampleButton = card->findChild<EditingToolPreviewButton*>();
    exampleButton->click();
    ASSERT_NE(card->animatedExample(), nullptr);
    EXPECT_EQ(exampleButton->text(), QStringLiteral("예시 닫기"));
    f.t.queue().advance(0.6);
    EXPECT_TRUE(card->animatedExample()->afterPane()->isHighlighted());
    exampleButton->click();
    EXPECT_EQ(card->animatedExample(), nullptr);
}

TEST(ToolPaletteViewTest, CardsTakeDropsAndMoveThroughTheirMenu) {
    PaletteFixture f;
    f.choose(ToolPalette::kScopeAll);
    const EditingToolFolder first = f.folder(0);
    ASSERT_GE(first.tools.size(), 3);
    const LocalEditingTool a = first.tools[0], c = first.tools[2];

    // A dragged onto C's card stands just before C.
    EXPECT_TRUE(f.card(c)->dropText(ToolDragPayload::localTool(first.id, a)));
    f.settle();
    const QList<LocalEditingTool> tools = f.folder(0).tools;
    EXPECT_EQ(tools.indexOf(a) + 1, tools.indexOf(c));
    EXPECT_EQ(f.status.status(), QStringLiteral("✅ 도구를 이동했습니다."));
    // Other kinds of text are refused.
    EXPECT_FALSE(f.card(c)->dropText(ToolDragPayload::folder(first.id)));
    EXPECT_FALSE(f.card(c)->dropText(std::nullopt));

    // The menu offers every other folder; choosing one puts the tool last there.
    LocalToolCard* card = f.card(a);
    auto* move = card->findChild<QMenu*>(QStringLiteral("moveToFolderMenu"));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->actions().size(), f.state.editingToolLayout().folders.size() - 1);
    for (QAction* action : move->actions()) EXPECT_NE(action->text(), first.name);
    move->actions().first()->trigger();
    f.settle();
    EXPECT_FALSE(f.folder(0).tools.contains(a));
    EXPECT_EQ(f.folder(1).tools.last(), a);
    // The card drawn now belongs to its new folder.
    EXPECT_EQ(f.card(a)->folderID(), f.folder(1).id);
}

TEST(ToolPaletteViewTest, FolderRowsOfTheSidebar) {
    PaletteFixture f;
    QList<ToolFolderRow*> rows = f.view->sidebarList()->findChildren<ToolFolderRow*>();
    ASSERT_EQ(rows.size(), f.state.editingToolLayout().folders.size());
    EXPECT_EQ(rows.first()->findChild<ToolDragHandle*>()->payload(), ToolDragPayload::folder(f.folder(0).id));

    // A tool dropped on the second folder's row goes to its end.
    const LocalEditingTool moved = f.folder(0).tools.first();
    EXPECT_TRUE(rows[1]->dropText(ToolDragPayload::localTool(f.folder(0).id, moved)));
    f.settle();
    EXPECT_EQ(f.folder(1).tools.last(), moved);

    // The new-folder buttons open the prompt with an empty name.
    f.state.setNewToolFolderName(QStringLiteral("old"));
    f.view->findChild<QPushButton*>(QStringLiteral("newToolFolderButton"))->click();
    EXPECT_TRUE(f.state.showNewToolFolder());
    EXPECT_TRUE(f.state.newToolFolderName().isEmpty());

    // The row menu: rename opens the prompt; delete removes the folder at once.
    rows = f.view->sidebarList()->findChildren<ToolFolderRow*>();
    auto* menu = rows[1]->findChild<QMenu*>();
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[0]->trigger();
    EXPECT_EQ(f.state.editingToolFolderID(), f.folder(1).id);
    EXPECT_EQ(f.state.editingToolFolderName(), f.folder(1).name);
    // Delete removes an empty folder at once, with no question.
    f.state.setNewToolFolderName(QStringLiteral("빈 폴더"));
    f.layout.createEditingToolFolder();
    f.settle();
    rows = f.view->sidebarList()->findChildren<ToolFolderRow*>();
    const int before = rows.size();
    ASSERT_EQ(before, f.state.editingToolLayout().folders.size());
    const QUuid empty = f.state.editingToolLayout().folders.last().id;
    for (ToolFolderRow* row : rows)
        if (row->folderID() == empty) row->findChild<QMenu*>()->actions()[1]->trigger();
    f.settle();
    EXPECT_EQ(f.state.editingToolLayout().folders.size(), before - 1);
    EXPECT_EQ(f.view->sidebarList()->findChildren<ToolFolderRow*>().size(), before - 1);
}

// Every symbol the mode shows is a real one (the kit's drawing or a theme icon), never the
// placeholder mark: the catalogues' icons and the folders' are all in the symbol table, and no
// view of the palette falls back to the mark in any scope.
TEST(ToolPaletteViewTest, ShowsEverySymbolAsARealSymbol) {
    QStringList names;
    for (LocalEditingTool tool : allLocalEditingTools()) names << icon(tool);
    for (AIToolKind tool : allAIToolKinds()) names << icon(tool);
    for (const EditingToolFolder& folder : EditingToolLayout::standard().folders) names << folder.icon;
    QStringList missing;
    for (const QString& name : names)
        if (!symbols::entry(name) && !missing.contains(name)) missing << name;
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char(' ')).toStdString();

    PaletteFixture f;
    for (const QString& tag : {ToolPalette::kScopeFavorites, ToolPalette::kScopeAll, ToolPalette::kScopeRecent}) {
        f.choose(tag);
        for (QWidget* widget : f.view->findChildren<QWidget*>()) {
            if (!widget->objectName().startsWith(QStringLiteral("symbol:"))) continue;
            EXPECT_NE(qobject_cast<SymbolView*>(widget), nullptr)
                << tag.toStdString() << ": " << widget->objectName().toStdString();
        }
    }
}

// A new scope or folder starts at the top, and the scroll bar's handle always says where the
// content stands, also after the content was rebuilt under a scrolled view.
TEST(ToolPaletteViewTest, ScrollBarAgreesWithTheContentAfterEveryRebuild) {
    PaletteFixture f;
    f.view->show();
    auto* scroll = f.view->findChild<QScrollArea*>(QStringLiteral("toolLibraryScroll"));
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    const auto agrees = [&] {
        QCoreApplication::processEvents();
        return scroll->widget()->y() == -bar->value();
    };
    f.choose(ToolPalette::kScopeAll);
    EXPECT_EQ(bar->value(), 0);
    bar->setValue(bar->maximum());
    ASSERT_GT(bar->value(), 0);
    EXPECT_TRUE(agrees());

    f.choose(f.folder(1).id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(agrees());
    bar->setValue(bar->maximum());
    f.choose(ToolPalette::kScopeAll);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(agrees());

    // A change within the scope (a favourite starred) keeps the place in the list.
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    f.layout.toggleFavorite(ToolPalette::toolID(LocalEditingTool::trimLines), false);
    f.settle();
    EXPECT_EQ(bar->value(), kept);
    EXPECT_TRUE(agrees());
}

// The title line keeps its height whether the title is Korean or Latin, so the search field
// under it never moves when the folder changes.
TEST(ToolPaletteViewTest, TitleLineKeepsItsHeightForEveryScript) {
    PaletteFixture f;
    f.view->show();
    const auto titleHeight = [&] {
        QCoreApplication::processEvents();
        return f.view->findChild<QWidget*>(QStringLiteral("toolLibraryHeader"))->findChild<QLabel*>()->sizeHint().height();
    };
    f.choose(ToolPalette::kScopeAll);
    const int korean = titleHeight();
    f.state.setEditingToolFolderName(QStringLiteral("My tools"));
    f.state.setEditingToolFolderID(f.folder(1).id);
    f.layout.renameEditingToolFolder();
    f.choose(f.folder(1).id.toString(QUuid::WithoutBraces));
    ASSERT_EQ(f.title(), QStringLiteral("My tools"));
    EXPECT_EQ(titleHeight(), korean);
}

// --- The keyboard ------------------------------------------------------------------------------

QWidget* cardControl(const PaletteFixture& f, LocalEditingTool tool, const QString& name) {
    LocalToolCard* card = f.card(tool);
    return card ? card->findChild<QWidget*>(name) : nullptr;
}

// The menu button of a folder's row as the sidebar shows it now.
QWidget* folderMenu(const PaletteFixture& f, const QUuid& folder) {
    for (ToolFolderRow* row : f.view->sidebarList()->findChildren<ToolFolderRow*>())
        if (row->folderID() == folder && !row->isHidden()) return row->findChild<QWidget*>(QStringLiteral("folderMenu"));
    return nullptr;
}

QScrollBar* contentBar(const PaletteFixture& f) {
    return f.view->findChild<QScrollArea*>(QStringLiteral("toolLibraryScroll"))->verticalScrollBar();
}

// The control a person used keeps the focus, with its ring, while the cards and the sidebar are
// built anew around it; where it is gone, its card or the card now in its place has it. The list
// stays where it was.
TEST(ToolPaletteKeyboardTest, TheFocusStaysWhereThePersonActed) {
    // The tool whose card is used: the second folder's first, below the list's first screen.
    using Find = std::function<QWidget*(PaletteFixture&, LocalEditingTool used)>;
    struct Case {
        const char* name;
        QString scope;
        Find start;
        std::function<void(PaletteFixture&, LocalEditingTool used, QWidget* start)> act;
        Find expected;
        bool keepsScroll = true;
    };
    const auto control = [](const QString& name) -> Find {
        return [name](PaletteFixture& f, LocalEditingTool used) { return cardControl(f, used, name); };
    };
    const auto space = [](PaletteFixture&, LocalEditingTool, QWidget* control) { test::pressSpace(control); };
    const Find usedFolderMenu = [](PaletteFixture& f, LocalEditingTool) { return folderMenu(f, f.folder(1).id); };
    const QString star = QStringLiteral("toolFavoriteButton"), main = QStringLiteral("toolCardMainButton"),
                  menu = QStringLiteral("toolCardMenu"), example = QStringLiteral("editingToolPreviewButton");
    const Case cases[] = {
        {"Space on the star", ToolPalette::kScopeAll, control(star), space, control(star)},
        {"Space on the main area runs the tool and changes the recents", ToolPalette::kScopeAll, control(main),
         space, control(main)},
        {"Space on the example button", ToolPalette::kScopeAll, control(example), space, control(example)},
        {"a move through the card's menu", ToolPalette::kScopeAll, control(menu),
         [](PaletteFixture& f, LocalEditingTool used, QWidget*) {
             f.layout.moveEditingTool(used, f.folder(1).id, f.folder(0).id, std::nullopt);
         },
         control(menu), false},
        {"a rename through the folder's menu", ToolPalette::kScopeAll, usedFolderMenu,
         [](PaletteFixture& f, LocalEditingTool, QWidget*) {
             f.layout.beginRenamingToolFolder(f.folder(1).id);
             f.state.setEditingToolFolderName(QStringLiteral("바뀐 이름"));
             f.layout.renameEditingToolFolder();
         },
         usedFolderMenu},
        {"a favorite taken out of the favorites", ToolPalette::kScopeFavorites,
         [star](PaletteFixture& f, LocalEditingTool) { return cardControl(f, f.folder(0).tools[0], star); }, space,
         [main](PaletteFixture& f, LocalEditingTool) { return cardControl(f, f.folder(0).tools[1], main); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteFixture f;
        f.view->resize(1100, 520);
        for (int i : {0, 1}) f.layout.toggleFavorite(ToolPalette::toolID(f.folder(0).tools[i]), false);
        f.choose(c.scope);
        ASSERT_TRUE(test::showActive(f.view.get()));
        const LocalEditingTool used = f.folder(1).tools.first();
        QWidget* start = c.start(f, used);
        ASSERT_NE(start, nullptr);
        viewParts::focusAndReveal(start, Qt::TabFocusReason);
        const int scrolled = contentBar(f)->value();
        ASSERT_TRUE(test::showsRing(start));
        c.act(f, used, start);
        f.settle();
        QWidget* expected = c.expected(f, used);
        ASSERT_NE(expected, nullptr);
        QWidget* now = test::focused(f.view.get());
        EXPECT_EQ(now, expected) << (now ? test::focusWalkName(now).toStdString() : "none");
        EXPECT_TRUE(test::showsRing(expected));
        if (c.keepsScroll) {
            EXPECT_EQ(contentBar(f)->value(), scrolled);
        }
    }
}

// Gives a screen back to its owner before the window around it goes.
struct LentScreen {
    QWidget* screen;
    ~LentScreen() { screen->setParent(nullptr); }
};

// Tab through the palette in a window, light and dark, before and after a rename and a move:
// every stop shows the ring (or its own focus) and the walk reads on, never back up; the
// sidebar comes first, then the search field, then every card with its own controls together,
// its main area first, in the folders' order.
TEST(ToolPaletteKeyboardTest, TabWalkKeepsItsOrderThroughRebuilds) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::ProgramLook look(dark ? test::darkPalette() : QApplication::palette());
        PaletteFixture f;
        f.choose(ToolPalette::kScopeAll);
        test::ReadingOrderHost host(f.view.get());
        const LentScreen lent{f.view.get()};
        host.resize(1100, 700);
        ASSERT_TRUE(test::showActive(&host));
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            const test::FocusWalk walk =
                test::walkTabOrder(&host, f.view->findChild<QWidget*>(QStringLiteral("newToolFolderIconButton")));
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.report();
            EXPECT_TRUE(walk.cameRound) << walk.report();
            QList<QWidget*> stops;
            for (const test::FocusWalkStop& stop : walk.stops) stops << stop.widget;
            const qsizetype search = stops.indexOf(f.view->searchField()->field());
            ASSERT_GT(search, 0) << walk.report();
            QWidget* sidebar = f.view->findChild<QWidget*>(QStringLiteral("toolSidebar"));
            for (qsizetype i = 0; i < stops.size(); ++i)
                EXPECT_EQ(sidebar->isAncestorOf(stops[i]), i < search) << walk.report();
            EXPECT_EQ(stops[search - 1]->objectName(), QStringLiteral("newToolFolderButton")) << walk.report();
            // Every folder's menu in the sidebar, in the folders' order.
            QList<QUuid> menuFolders, folderIDs;
            for (QWidget* stop : std::as_const(stops))
                if (stop->objectName() == QLatin1String("folderMenu"))
                    menuFolders.append(static_cast<ToolFolderRow*>(stop->parentWidget())->folderID());
            for (const EditingToolFolder& folder : f.state.editingToolLayout().folders) folderIDs.append(folder.id);
            EXPECT_EQ(menuFolders, folderIDs);
            // The cards in the folders' order, each one's stops together and its main area first.
            QList<LocalEditingTool> expectedOrder, order;
            for (const EditingToolFolder& folder : f.state.editingToolLayout().folders) expectedOrder += folder.tools;
            LocalToolCard* current = nullptr;
            for (QWidget* stop : stops.mid(search + 1)) {
                LocalToolCard* card = nullptr;
                for (QWidget* w = stop; w && !card; w = w->parentWidget()) card = qobject_cast<LocalToolCard*>(w);
                ASSERT_NE(card, nullptr) << stop->objectName().toStdString();
                if (card == current) continue;
                EXPECT_FALSE(order.contains(card->tool())) << "a card's stops apart: " << walk.report();
                EXPECT_EQ(stop, card->mainButton());
                order.append(card->tool());
                current = card;
            }
            EXPECT_EQ(order, expectedOrder);
        };
        check("first walk");
        f.layout.beginRenamingToolFolder(f.folder(1).id);
        f.state.setEditingToolFolderName(QStringLiteral("바뀐 이름"));
        f.layout.renameEditingToolFolder();
        f.settle();
        check("after a rename");
        f.layout.moveEditingTool(f.folder(0).tools.first(), f.folder(0).id, f.folder(1).id, std::nullopt);
        f.settle();
        check("after a move");
    }
}

// The list area itself is no stop: Tab reaches its controls and brings each into view.
TEST(ToolPaletteKeyboardTest, TheScrollAreaIsNoStop) {
    PaletteFixture f;
    f.choose(ToolPalette::kScopeAll);
    for (QWidget* stop : viewParts::tabStops(f.view.get()))
        EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(stop) && !qobject_cast<QListWidget*>(stop), false)
            << stop->objectName().toStdString();
}

}  // namespace
}  // namespace vm
