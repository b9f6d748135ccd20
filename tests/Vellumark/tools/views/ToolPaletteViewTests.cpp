#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "Vellumark/tools/EditingToolPreviewController.h"
#include "Vellumark/tools/ToolPalette.h"
#include "Vellumark/tools/views/LocalToolCards.h"
#include "Vellumark/tools/views/ToolExampleViews.h"
#include "Vellumark/tools/views/ToolPaletteView.h"
#include "suitekit/views/PlatformStyle.h"
#include "suitekit/views/SymbolTable.h"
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

}  // namespace
}  // namespace vm
