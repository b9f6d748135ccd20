/*
 * Checks the editing tool palette from the text of a drag up to the saved layout. Table tests pin
 * how payloads are read and how lists of tool IDs are kept. The fixture tests then call the
 * controller and compare the places a change has to reach: the layout in memory, the bytes in the
 * preference store and the status line. Folders are addressed by position, so a test that reorders
 * or deletes them takes their IDs first. The closing tests use a store that cannot be written and
 * a scene that loads the standard layout.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "Vellumark/ai/AIEditingState.h"
#include "Vellumark/common/StatusLine.h"
#include "Vellumark/tools/EditingToolLayoutController.h"
#include "platform/core/Encoding.h"
#include "platform/core/MainQueue.h"
#include "platform/core/PreferenceStore.h"
#include "tests/Vellumark/tools/ToolTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace vm {
namespace {

using Tool = LocalEditingTool;
using AI = AIToolKind;
using test::makeFolder;

// A controller over an in-memory store. The states and the controller hold on to the members above
// them, so the declaration order is also the order they must be built in.
struct Scene {
    std::unique_ptr<PreferenceStore> store = PreferenceStore::inMemory();
    StatusLine status;
    EditingToolsState tools{store.get()};
    AIEditingState ai{store.get()};
    EditingToolLayoutController controller{tools, ai, status, *store};

    explicit Scene(QList<EditingToolFolder> folders = {}) {
        // Without folders the layout is left as the state made it, which lets a test call the load
        // itself.
        if (!folders.isEmpty()) tools.setEditingToolLayout({folders, {}, {}, {}, {}});
    }
    const EditingToolLayout& layout() { return tools.editingToolLayout(); }
    QStringList folderNames() {
        QStringList names;
        for (const auto& f : layout().folders) names << f.name;
        return names;
    }
    QUuid id(int index) { return layout().folders[index].id; }
    // Reads the bytes straight from the store, past the state. The result is empty when nothing
    // was written or the bytes do not decode, so comparing it with `layout()` fails in both cases.
    std::optional<EditingToolLayout> stored() {
        const auto bytes = store->dataValue(EditingToolLayoutStore::kKey);
        return bytes ? EditingToolLayout::decoded(*bytes) : std::nullopt;
    }
};

// The tests count on these positions: folder 0 has four local tools, folder 1 has one, and folder
// 2 has no local tool but one AI tool.
class EditingToolLayoutControllerTest : public ::testing::Test, protected Scene {
protected:
    EditingToolLayoutControllerTest()
        : Scene({makeFolder("A", {Tool::trimLines, Tool::joinLines, Tool::sortLines, Tool::koreanMoney}),
                 makeFolder("보관함", {Tool::collapseSpaces}), makeFolder("C", {}, {AI::polish}, true)}) {}
};

// --- Drag payloads -----------------------------------------------------------------------

TEST(ToolDragPayload, ReadingTable) {
    // The same ID is used in upper and lower case, since a payload may carry either.
    const QUuid id = QUuid::createUuid();
    const QString upper = uuidString(id);
    const QString lower = upper.toLower();
    struct Case {
        QString payload;
        int kind;  // -1 refused, 0 folder, 1 local, 2 AI
    };
    // Empty pieces are dropped before counting, so "|editingFolder||ID|" still has the two pieces
    // a folder needs. A tool needs exactly three: with "|x" added there are four and it is
    // refused. The kind and the tool's raw value must match in case, the shown title is no
    // substitute for the raw value, and an ID in braces is refused.
    const Case cases[] = {
        {ToolDragPayload::folder(id), 0},
        {"editingFolder|" + lower, 0},
        {"|editingFolder||" + upper + "|", 0},
        {ToolDragPayload::localTool(id, Tool::collapseSpaces), 1},
        {"editingTool||" + upper + "|collapseSpaces", 1},
        {"editingTool|" + upper + "|collapseSpaces|x", -1},
        {"editingTool|" + upper, -1},
        {"editingTool|" + upper + "|Collapsespaces", -1},
        {"editingTool|" + upper + "|중복 공백 정리", -1},
        {"EditingTool|" + upper + "|collapseSpaces", -1},
        {"editingTool|{" + upper + "}|collapseSpaces", -1},
        {"editingTool|not-a-uuid|collapseSpaces", -1},
        {ToolDragPayload::aiTool(id, AI::polish), 2},
        {"editingFolder|" + upper + "|x", -1},
        {"", -1},
        {"collapseSpaces", -1},
    };
    for (const Case& c : cases) {
        const auto parsed = ToolDragPayload::parse(c.payload);
        // The number is the position of the alternative in the parsed variant, so reordering its
        // alternatives changes what this table means.
        EXPECT_EQ(parsed ? int(parsed->index()) : -1, c.kind) << c.payload.toStdString();
    }
    EXPECT_EQ(ToolDragPayload::localTool(id, Tool::collapseSpaces),
              "editingTool|" + upper + "|collapseSpaces");
    EXPECT_FALSE(ToolDragPayload::parse(std::nullopt));
}

// --- Tool IDs, favorites and recents ------------------------------------------------------

TEST(ToolPalette, ToolIDListsReadAndWrite) {
    EXPECT_EQ(ToolPalette::toolID(Tool::trimLines), "local|trimLines");
    EXPECT_EQ(ToolPalette::toolID(AI::polish), "ai|" + rawValue(AI::polish));
    EXPECT_EQ(ToolPalette::decodeToolIDs(R"(["a","ai|다듬기"])"), (QStringList{"a", "ai|다듬기"}));
    // One element that is not a string spoils the whole list: "[\"a\",null]" gives nothing, not
    // "a".
    for (const char* bad : {"", "{}", "[1]", "[\"a\",null]", "nope"})
        EXPECT_EQ(ToolPalette::decodeToolIDs(bad), QStringList()) << bad;
    // The written form is compact and keeps Hangul as it is, unescaped; stored strings are
    // compared with it exactly below.
    EXPECT_EQ(ToolPalette::encodeToolIDs({"local|x", "ai|다듬기"}), R"(["local|x","ai|다듬기"])");
    EXPECT_EQ(ToolPalette::encodeToolIDs({}), "[]");
}

TEST(ToolPalette, RecentsMoveToFrontAndKeepThirty) {
    QStringList recents;
    // Each new entry goes to the front, so the list ends as 29, 28, … 0. Remembering "5" again
    // moves it and keeps the size at 30; "new" would make 31, so the last entry, "0", is cut off.
    for (int i = 0; i < 30; ++i) recents = ToolPalette::remembered(recents, QString::number(i));
    EXPECT_EQ(recents.size(), 30);
    recents = ToolPalette::remembered(recents, "5");
    EXPECT_EQ(recents.first(), "5");
    EXPECT_EQ(recents.count("5"), 1);
    recents = ToolPalette::remembered(recents, "new");
    EXPECT_EQ(recents.size(), 30);
    EXPECT_FALSE(recents.contains("0"));  // the oldest went
}

TEST(ToolPalette, FavoritesAreASortedSet) {
    // The last argument says whether the tool is a favorite now: false adds it, true takes it out.
    // The result is sorted whatever the order of adding, so "ai|…" comes before "local|…" although
    // it was added second.
    QStringList favorites = ToolPalette::toggledFavorite({}, "local|trimLines", false);
    favorites = ToolPalette::toggledFavorite(favorites, "ai|" + rawValue(AI::polish), false);
    EXPECT_EQ(favorites, (QStringList{"ai|" + rawValue(AI::polish), "local|trimLines"}));
    // Code-point order: U+FF5E before U+1F600, though its UTF-16 units sort after.
    EXPECT_EQ(ToolPalette::toggledFavorite({"\U0001F600"}, "\uFF5E", false),
              (QStringList{"\uFF5E", "\U0001F600"}));
    EXPECT_EQ(ToolPalette::toggledFavorite(favorites, "local|trimLines", true),
              QStringList{"ai|" + rawValue(AI::polish)});
}

TEST_F(EditingToolLayoutControllerTest, FavoritesAndRecentsAreStored) {
    // The caller passes the present state along; the controller is not asked to work it out from
    // the ID.
    controller.toggleFavorite("local|trimLines", controller.isFavorite("local|trimLines"));
    // The key and the JSON are spelled out because saved preferences depend on both; a change to
    // either would lose the user's lists.
    EXPECT_EQ(store->stringValue("Vellumark.toolFavorites"), "[\"local|trimLines\"]");
    controller.rememberToolSelection("local|joinLines");
    controller.rememberToolSelection("local|trimLines");
    EXPECT_EQ(store->stringValue("Vellumark.toolRecentSelections"),
              "[\"local|trimLines\",\"local|joinLines\"]");
    // A list that cannot be read counts as empty, and the next toggle writes over it. That is why
    // only joinLines is left and the earlier trimLines is gone.
    store->setString("Vellumark.toolFavorites", "{broken");
    EXPECT_FALSE(controller.isFavorite("local|trimLines"));
    controller.toggleFavorite("local|joinLines", false);
    EXPECT_EQ(store->stringValue("Vellumark.toolFavorites"), "[\"local|joinLines\"]");
}

// --- Scopes, search and titles ------------------------------------------------------------

TEST_F(EditingToolLayoutControllerTest, FirstLaunchShowsEmptyFavorites) {
    EXPECT_EQ(controller.toolLibraryTitle(), "즐겨찾기");
    // The title goes by the raw search text: two spaces already give the "no results" wording,
    // although the filter treats blank text as no search.
    EXPECT_EQ(ToolPalette::emptyStateTitle(tools.editingToolSearchText()), "도구가 없습니다");
    EXPECT_EQ(ToolPalette::emptyStateTitle("  "), "검색 결과가 없습니다");
    // Only the favorites hint mentions the star. The scope has not been set here, so this also
    // pins favorites as the starting scope.
    EXPECT_EQ(ToolPalette::emptyStateDetail(tools.editingToolScope()),
              "도구의 별을 누르면 이곳에 모아둘 수 있습니다.");
    EXPECT_EQ(ToolPalette::emptyStateDetail("folder"), "다른 폴더를 선택하거나 검색어를 바꿔 보세요.");
    // Folders with no matching tool are left out altogether, so three filled folders still give an
    // empty list while nothing is a favorite.
    EXPECT_TRUE(controller.visibleEditingToolFolders().isEmpty());
    EXPECT_FALSE(controller.hasVisibleAITools());
}

TEST_F(EditingToolLayoutControllerTest, ScopesAndSearch) {
    struct Case {
        const char* what;
        QString scope;
        QString search;
        // A position in the fixture's folders, turned into an ID in the loop; empty means no
        // folder is selected.
        std::optional<int> selected;
        QStringList favorites;
        QStringList recents;
        QStringList expected;  // "folder:tool,tool"
        QString title;
    };
    const QString trim = "local|trimLines", money = "local|koreanMoney", spaces = "local|collapseSpaces",
                  polish = "ai|" + rawValue(AI::polish);
    // Writes each folder as its name and its tools, local ones before AI ones, so that a wrong
    // order fails as well as a wrong choice.
    const auto shown = [](const QList<EditingToolFolder>& folders) {
        QStringList out;
        for (const auto& f : folders) {
            QStringList tools;
            for (Tool t : f.tools) tools << rawValue(t);
            for (AI t : f.aiTools) tools << rawValue(t);
            out << f.name + ":" + tools.join(',');
        }
        return out;
    };
    // In the recent case the IDs run spaces, money, "local|x", trim. The folder 보관함 leads because
    // it holds the newest tool, A follows with koreanMoney before trimLines, and the unknown ID is
    // skipped. A search ignores the scope for its results but not for the title: with folder A
    // selected, the hit lies in 보관함 and the title still reads "A".
    const Case cases[] = {
        {"all",
         "all",
         "",
         {},
         {},
         {},
         {"A:trimLines,joinLines,sortLines,koreanMoney", "보관함:collapseSpaces",
          "C:" + rawValue(AI::polish)},
         "전체 도구"},
        {"unknown scope is all",
         "bogus",
         "",
         {},
         {},
         {},
         {"A:trimLines,joinLines,sortLines,koreanMoney", "보관함:collapseSpaces",
          "C:" + rawValue(AI::polish)},
         "전체 도구"},
        {"favorites",
         "favorites",
         "",
         {},
         {money, polish},
         {},
         {"A:koreanMoney", "C:" + rawValue(AI::polish)},
         "즐겨찾기"},
        {"recent orders folders and tools by recency",
         "recent",
         "",
         {},
         {},
         {spaces, money, "local|x", trim},
         {"보관함:collapseSpaces", "A:koreanMoney,trimLines"},
         "최근 사용"},
        {"folder", "folder", "", 1, {}, {}, {"보관함:collapseSpaces"}, "보관함"},
        {"folder with none selected", "folder", "", {}, {}, {}, {}, "수정 도구"},
        {"search spans all folders whatever the scope",
         "folder",
         "  중복 공백 정리 ",
         0,
         {},
         {},
         {"보관함:collapseSpaces"},
         "A"},
        {"search on a folder name shows its tools",
         "favorites",
         "관함",
         {},
         {},
         {},
         {"보관함:collapseSpaces"},
         "즐겨찾기"},
        {"spaces only filter like empty", "favorites", " \n ", {}, {trim}, {}, {"A:trimLines"}, "즐겨찾기"},
    };
    // The cases share one controller, so each sets all five inputs; one left out would carry over
    // from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tools.setEditingToolScope(c.scope);
        tools.setEditingToolSearchText(c.search);
        tools.setSelectedToolFolderID(c.selected ? std::optional(id(*c.selected)) : std::nullopt);
        tools.setEditingToolFavoritesJSON(ToolPalette::encodeToolIDs(c.favorites));
        tools.setEditingToolRecentJSON(ToolPalette::encodeToolIDs(c.recents));
        EXPECT_EQ(shown(controller.visibleEditingToolFolders()), c.expected);
        EXPECT_EQ(controller.toolLibraryTitle(), c.title);
    }
}

TEST_F(EditingToolLayoutControllerTest, SearchReadsCustomTextsNotTheReplacedTitle) {
    // The catalogue title finds the tool only as long as it is the title shown. Once a custom name
    // replaces it, the same search text finds nothing.
    tools.setEditingToolScope("all");
    tools.setEditingToolSearchText(title(Tool::collapseSpaces));
    EXPECT_EQ(controller.visibleEditingToolFolders().size(), 1);
    // A changed copy is put back through the setter; `this->` is needed because the local variable
    // hides the method.
    auto layout = this->layout();
    layout.customNames.insert(Tool::collapseSpaces, "Ünïcode Spaß");
    tools.setEditingToolLayout(layout);
    EXPECT_TRUE(controller.visibleEditingToolFolders().isEmpty());
    // Case and accents are ignored on both sides, so "unicode" finds "Ünïcode" and "SPAß" finds
    // "Spaß".
    tools.setEditingToolSearchText("unicode SPAß");
    ASSERT_EQ(controller.visibleEditingToolFolders().size(), 1);
    tools.setEditingToolSearchText("ᄀ");  // a jamo is never found inside a syllable
    EXPECT_TRUE(controller.visibleEditingToolFolders().isEmpty());
}

TEST_F(EditingToolLayoutControllerTest, SidebarSelection) {
    EXPECT_EQ(controller.toolSidebarSelection(), "favorites");
    // A folder is chosen by its ID as text, in either case. This sets the scope to "folder" and
    // the selected ID together, and reading it back gives the form `uuidString` writes.
    controller.setToolSidebarSelection(uuidString(id(1)).toLower());
    EXPECT_EQ(tools.editingToolScope(), "folder");
    EXPECT_EQ(controller.toolSidebarSelection(), uuidString(id(1)));
    EXPECT_EQ(controller.selectedEditingToolFolder()->name, "보관함");
    // An empty selection, missing or blank, is ignored, so the folder chosen before stays
    // selected.
    controller.setToolSidebarSelection(std::nullopt);
    controller.setToolSidebarSelection(QString());
    EXPECT_EQ(tools.editingToolScope(), "folder");
    // Switching to a fixed scope leaves the selected folder's ID alone, so returning to the
    // "folder" scope finds it again.
    controller.setToolSidebarSelection("recent");
    EXPECT_EQ(tools.editingToolScope(), "recent");
    EXPECT_EQ(tools.selectedToolFolderID(), id(1));
    tools.setEditingToolScope("folder");
    // With the folder scope but no folder there is nothing to mark in the sidebar, and the result
    // is empty rather than a fallback scope.
    tools.setSelectedToolFolderID(std::nullopt);
    EXPECT_EQ(controller.toolSidebarSelection(), std::nullopt);
}

// --- Folder operations ---------------------------------------------------------------------

TEST_F(EditingToolLayoutControllerTest, CreateAndRename) {
    // Names are trimmed before the check, so spaces and a line break count as no name, and the
    // layout keeps its three folders.
    tools.setNewToolFolderName(" \n");
    controller.createEditingToolFolder();
    EXPECT_EQ(status.status(), "❌ 폴더 이름을 입력하세요.");
    EXPECT_EQ(layout().folders.size(), 3);
    tools.setNewToolFolderName("  새 폴더\n");
    controller.createEditingToolFolder();
    EXPECT_EQ(status.status(), "✅ 도구 폴더를 만들었습니다.");
    EXPECT_EQ(folderNames(), (QStringList{"A", "보관함", "C", "새 폴더"}));
    EXPECT_EQ(layout().folders.last().icon, "folder");
    // The new folder goes last, at position 3, and is selected with the scope switched to
    // "folder", so it comes on screen even if favorites were shown before.
    EXPECT_EQ(tools.selectedToolFolderID(), id(3));
    EXPECT_EQ(tools.editingToolScope(), "folder");
    EXPECT_EQ(stored(), layout());

    // Renaming takes two steps: this call notes the folder's ID and fills the name field, and the
    // rename reads both back. Success clears the ID.
    controller.beginRenamingToolFolder(id(0));
    EXPECT_EQ(tools.editingToolFolderName(), "A");
    tools.setEditingToolFolderName(" 보관함 ");
    controller.renameEditingToolFolder();
    EXPECT_EQ(status.status(), "✅ 도구 폴더 이름을 변경했습니다.");
    EXPECT_EQ(folderNames().first(), "보관함");  // the same name twice is allowed
    EXPECT_FALSE(tools.editingToolFolderID());

    tools.setEditingToolFolderID(QUuid::createUuid());  // deleted meanwhile
    status.setStatus("x");
    // An ID that matches no folder makes the rename do nothing: no message is shown and the ID
    // stays set.
    controller.renameEditingToolFolder();
    EXPECT_EQ(status.status(), "x");
    EXPECT_TRUE(tools.editingToolFolderID());
}

TEST_F(EditingToolLayoutControllerTest, Delete) {
    // The folder has no local tools, but its one AI tool is enough to refuse the deletion.
    controller.deleteEditingToolFolder(id(2));
    EXPECT_EQ(status.status(), "❌ 폴더 안의 도구를 다른 폴더로 옮긴 뒤 삭제하세요.");  // AI tools only
    tools.setNewToolFolderName("D");
    controller.createEditingToolFolder();
    // IDs are kept by value because positions shift when a folder goes.
    const QUuid d = id(3);
    tools.setNewToolFolderName("E");
    controller.createEditingToolFolder();
    // Creating E selected it, so D has to be selected again to show that deleting another folder
    // leaves the selection alone.
    tools.setSelectedToolFolderID(d);
    controller.deleteEditingToolFolder(id(4));
    EXPECT_EQ(tools.selectedToolFolderID(), d);
    // Deleting the selected folder moves the selection to the first folder, so it does not point
    // at a folder that is gone.
    controller.deleteEditingToolFolder(d);
    EXPECT_EQ(status.status(), "✅ 도구 폴더를 삭제했습니다.");
    EXPECT_EQ(tools.selectedToolFolderID(), id(0));
    EXPECT_EQ(stored(), layout());

    // This folder is empty, so the rule about tools inside cannot apply and only the one about the
    // last folder can refuse.
    Scene single({makeFolder("only")});
    single.controller.deleteEditingToolFolder(single.id(0));
    EXPECT_EQ(single.status.status(), "❌ 마지막 도구 폴더는 삭제할 수 없습니다.");
}

TEST_F(EditingToolLayoutControllerTest, FolderDrops) {
    const QUuid a = id(0), b = id(1), c = id(2);
    // The dragged folder is taken out and put in before the target. A dropped on C turns A, 보관함, C
    // into 보관함, A, C; C dropped on 보관함 then gives C, 보관함, A.
    EXPECT_TRUE(controller.handleEditingFolderDrop(ToolDragPayload::folder(a), c));
    EXPECT_EQ(folderNames(), (QStringList{"보관함", "A", "C"}));
    EXPECT_EQ(status.status(), "✅ 도구 폴더 순서를 변경했습니다.");
    EXPECT_TRUE(controller.handleEditingFolderDrop(ToolDragPayload::folder(c), b));
    EXPECT_EQ(folderNames(), (QStringList{"C", "보관함", "A"}));
    EXPECT_EQ(stored(), layout());
    status.setStatus("x");
    // A refused drop returns false and leaves the status alone. Refused here are a folder dropped
    // on itself, an unknown folder, no payload, and a tool payload that names no tool.
    EXPECT_FALSE(controller.handleEditingFolderDrop(ToolDragPayload::folder(b), b));
    EXPECT_FALSE(controller.handleEditingFolderDrop(ToolDragPayload::folder(QUuid::createUuid()), b));
    EXPECT_FALSE(controller.handleEditingFolderDrop(std::nullopt, b));
    EXPECT_FALSE(controller.handleEditingFolderDrop("editingTool|" + uuidString(a), b));
    EXPECT_EQ(status.status(), "x");
    // A tool dropped on its own folder's row goes last there.
    EXPECT_TRUE(controller.handleEditingFolderDrop(ToolDragPayload::localTool(a, Tool::trimLines), a));
    EXPECT_EQ(layout().folder(a)->tools.last(), Tool::trimLines);
    // A folder row takes AI tools too, even when the folder had none so far.
    EXPECT_TRUE(controller.handleEditingFolderDrop(ToolDragPayload::aiTool(c, AI::polish), b));
    EXPECT_EQ(layout().folder(b)->aiTools, QList<AI>{AI::polish});
    EXPECT_EQ(status.status(), "✅ AI 도구를 이동했습니다.");
}

TEST_F(EditingToolLayoutControllerTest, ResetKeepsTheCustomTexts) {
    auto layout = this->layout();
    layout.customNames.insert(Tool::trimLines, "줄");
    layout.customAINames.insert(AI::polish, "광");
    tools.setEditingToolLayout(layout);
    // An open card and a shown preview belong to the old arrangement; the reset has to close both.
    ai.setExpandedAITool(AI::polish);
    tools.setShownEditingToolPreview(EditingToolPreviewTarget::local(Tool::trimLines));
    controller.resetEditingToolLayoutToStandard();
    EXPECT_EQ(folderNames(), (QStringList{"글자", "문단", "숫자", "기호", "변환", "설교 보조", "AI 도움"}));
    // Only the folders and the placing of tools go back to standard; names the user gave are
    // carried over into the new layout.
    EXPECT_EQ(this->layout().customNames.value(Tool::trimLines), "줄");
    EXPECT_EQ(this->layout().customAINames.value(AI::polish), "광");
    EXPECT_EQ(tools.selectedToolFolderID(), id(0));
    EXPECT_FALSE(ai.expandedAITool());
    EXPECT_FALSE(tools.shownEditingToolPreview());
    EXPECT_EQ(status.status(), "✅ 수정 도구의 폴더와 도구 배치를 처음 상태로 복원했습니다.");
    EXPECT_EQ(stored(), this->layout());
}

// --- Tool moves and drops ------------------------------------------------------------------

TEST_F(EditingToolLayoutControllerTest, CardDropTable) {
    // Folder A holds trimLines, joinLines, sortLines, koreanMoney: "A B C D" below.
    const QMap<QChar, Tool> letter{
        {'A', Tool::trimLines}, {'B', Tool::joinLines}, {'C', Tool::sortLines}, {'D', Tool::koreanMoney}};
    struct Case {
        char dragged;
        char onto;
        const char* expected;
        // Says whether a move is reported, not whether the order changed: A dropped on B lands
        // where it was and still counts as a move.
        bool moved;
    };
    // The tool is removed first and then put in before the target. For A on D, ABCD becomes BCD
    // and then BCAD; for D on B it becomes ABC and then ADBC. A tool dropped on itself is left
    // alone.
    const Case cases[] = {{'A', 'D', "BCAD", true},
                          {'D', 'B', "ADBC", true},
                          {'A', 'B', "ABCD", true},
                          {'A', 'A', "ABCD", false}};
    for (const Case& c : cases) {
        // Each case gets its own scene, so a move does not shift the start of the next. The map
        // lists its values by letter, which is what makes the folder start as ABCD.
        Scene s({makeFolder("A", letter.values()), makeFolder("B")});
        const QUuid a = s.id(0);
        s.status.setStatus("x");
        // The drop is taken in each case, even on the tool itself; the order and the status tell
        // whether anything moved.
        EXPECT_TRUE(s.controller.handleEditingToolDrop(ToolDragPayload::localTool(a, letter[c.dragged]),
                                                       letter[c.onto], a));
        QString order;
        for (Tool t : s.layout().folders[0].tools) order += letter.key(t);
        EXPECT_EQ(order, c.expected) << c.dragged << " on " << c.onto;
        EXPECT_EQ(s.status.status(), c.moved ? "✅ 도구를 이동했습니다." : "x");
    }
}

TEST_F(EditingToolLayoutControllerTest, MovesAcrossFoldersAndRefusals) {
    const QUuid a = id(0), b = id(1);
    // Across folders the rule is the same: joinLines goes in before the card it was dropped on and
    // leaves its old folder.
    EXPECT_TRUE(controller.handleEditingToolDrop(ToolDragPayload::localTool(a, Tool::joinLines),
                                                 Tool::collapseSpaces, b));
    EXPECT_EQ(layout().folder(b)->tools, (QList<Tool>{Tool::joinLines, Tool::collapseSpaces}));
    EXPECT_FALSE(layout().folder(a)->tools.contains(Tool::joinLines));
    EXPECT_EQ(stored(), layout());

    // Without a target tool the moved one goes last.
    controller.moveEditingTool(Tool::trimLines, a, id(2), std::nullopt);  // into the AI folder, last
    EXPECT_EQ(layout().folders[2].tools, QList<Tool>{Tool::trimLines});

    // A copy, not a reference, so it still holds the old layout when compared after the drops.
    const auto before = layout();
    status.setStatus("x");
    // A local tool's card refuses AI tools, folders and missing payloads by returning false.
    EXPECT_FALSE(
        controller.handleEditingToolDrop(ToolDragPayload::aiTool(a, AI::polish), Tool::sortLines, a));
    EXPECT_FALSE(controller.handleEditingToolDrop(ToolDragPayload::folder(a), Tool::sortLines, a));
    EXPECT_FALSE(controller.handleEditingToolDrop(std::nullopt, Tool::sortLines, a));
    // Taken, but the folder is gone or the tool is not in it: nothing moves.
    EXPECT_TRUE(controller.handleEditingToolDrop(
        ToolDragPayload::localTool(QUuid::createUuid(), Tool::sortLines), Tool::sortLines, b));
    EXPECT_TRUE(
        controller.handleEditingToolDrop(ToolDragPayload::localTool(b, Tool::sortLines), Tool::joinLines, b));
    EXPECT_EQ(layout(), before);
    EXPECT_EQ(status.status(), "x");
}

// The AI card reads at most three pieces: after the folder id the whole rest names the tool.
TEST(ToolDragPayload, AICardReadingTable) {
    const QUuid id = QUuid::createUuid();
    const QString upper = uuidString(id);
    const QString polish = rawValue(AI::polish);
    struct Case {
        QString payload;
        bool taken;
    };
    // Empty pieces before the folder ID are skipped, as in the general reading, but what follows
    // it is taken whole. So "ID||polish" leaves "|polish" and "ID|polish|" leaves "polish|", and
    // neither names a tool.
    const Case cases[] = {
        {ToolDragPayload::aiTool(id, AI::polish), true},
        {"|editingAITool||" + upper.toLower() + "|" + polish, true},
        {"editingAITool|" + upper + "||" + polish, false},
        {"editingAITool|" + upper + "|" + polish + "|", false},
        {"editingAITool|" + upper + "|" + polish + "|x", false},
        {"editingAITool|" + upper, false},
        {"editingTool|" + upper + "|collapseSpaces", false},
        {ToolDragPayload::folder(id), false},
        {"editingAITool|" + upper + "|" + rawValue(AI::applySuggestions), true},
    };
    for (const Case& c : cases) {
        const auto parsed = ToolDragPayload::parseAITool(c.payload);
        EXPECT_EQ(parsed.has_value(), c.taken) << c.payload.toStdString();
        if (parsed) {
            // The ID is compared as a value, so the lower-case payload must give the same folder.
            EXPECT_EQ(parsed->sourceFolderID, id);
        }
    }
    EXPECT_FALSE(ToolDragPayload::parseAITool(std::nullopt));
}

TEST_F(EditingToolLayoutControllerTest, AICardDropTable) {
    const QMap<QChar, AI> letter{
        {'A', AI::polish}, {'B', AI::proofread}, {'C', AI::shorten}, {'D', AI::translate}};
    struct Case {
        char dragged;
        char onto;
        const char* expected;
        bool moved;
    };
    // AI cards follow the order rule of the local ones: A on D gives BCAD, D on B gives ADBC, and
    // A on itself changes nothing.
    const Case cases[] = {{'A', 'D', "BCAD", true}, {'D', 'B', "ADBC", true}, {'A', 'A', "ABCD", false}};
    for (const Case& c : cases) {
        // The second folder is only there to make the layout more than one folder; the tools stay
        // in the first.
        Scene s({makeFolder("AI", {}, letter.values(), true), makeFolder("B")});
        const QUuid a = s.id(0);
        s.status.setStatus("x");
        EXPECT_TRUE(
            s.controller.handleAIToolDrop(ToolDragPayload::aiTool(a, letter[c.dragged]), letter[c.onto], a));
        QString order;
        for (AI t : s.layout().folders[0].aiTools) order += letter.key(t);
        EXPECT_EQ(order, c.expected) << c.dragged << " on " << c.onto;
        EXPECT_EQ(s.status.status(), c.moved ? "✅ AI 도구를 이동했습니다." : "x");
    }
    // Other payloads are refused and move nothing; a tool moved into a folder without AI tools
    // gives that folder its first one.
    const QUuid ai = id(2), b = id(1);
    // The fixture's own layout is used from here on, with the polish tool still in folder 2, so
    // the last move starts from a known place.
    EXPECT_FALSE(
        controller.handleAIToolDrop(ToolDragPayload::localTool(id(0), Tool::trimLines), AI::polish, ai));
    EXPECT_FALSE(controller.handleAIToolDrop(ToolDragPayload::folder(b), AI::polish, ai));
    EXPECT_FALSE(controller.handleAIToolDrop("editingAITool|" + uuidString(ai) + "||" + rawValue(AI::polish),
                                             AI::polish, b));
    controller.moveAITool(AI::polish, ai, b, std::nullopt);
    EXPECT_EQ(layout().folder(b)->aiTools, QList<AI>{AI::polish});
    EXPECT_EQ(stored(), layout());
}

// --- The tool editor -----------------------------------------------------------------------

TEST_F(EditingToolLayoutControllerTest, AIEditorStartsFromShownTextsAndSavesOnlyRealChanges) {
    auto custom = layout();
    custom.customAINames.insert(AI::polish, "다듬기");
    tools.setEditingToolLayout(custom);
    controller.beginEditingAITool(AI::polish);
    EXPECT_EQ(tools.editingAITool(), AI::polish);
    // Each field is filled on its own: the name comes from the custom text, while the description,
    // which has none, comes from the catalogue.
    EXPECT_EQ(tools.editingAIToolName(), "다듬기");
    EXPECT_EQ(tools.editingAIToolDescription(), detail(AI::polish));

    // One blank field is enough to refuse the save. The editor stays open, so what was typed is
    // not lost.
    tools.setEditingAIToolDescription(" ");
    controller.saveAIToolEdits(AI::polish);
    EXPECT_EQ(status.status(), "❌ 이름과 설명을 입력하세요.");
    EXPECT_EQ(tools.editingAITool(), AI::polish);

    tools.setEditingAIToolDescription(" 내 설명 ");
    controller.saveAIToolEdits(AI::polish);
    EXPECT_EQ(status.status(), "✅ AI 도구 이름과 설명을 변경했습니다.");
    EXPECT_FALSE(tools.editingAITool());
    // The name was not touched in this edit, yet it stays custom because it still differs from the
    // catalogue's.
    EXPECT_EQ(layout().customAINames.value(AI::polish), "다듬기");
    EXPECT_EQ(layout().customAIDescriptions.value(AI::polish), "내 설명");
    EXPECT_EQ(stored(), layout());

    // Saved with the catalogue's texts, the tool has no texts of its own any more.
    controller.beginEditingAITool(AI::polish);
    // This puts the catalogue's texts into the edit fields. The save that follows finds both equal
    // to the catalogue and removes the custom entries instead of storing copies.
    controller.restoreAIToolCatalogueTexts(AI::polish);
    EXPECT_EQ(tools.editingAIToolName(), "윤문");
    controller.saveAIToolEdits(AI::polish);
    EXPECT_TRUE(layout().customAINames.isEmpty());
    EXPECT_TRUE(layout().customAIDescriptions.isEmpty());
}

TEST_F(EditingToolLayoutControllerTest, EditorStartsFromShownTextsAndSavesOnlyRealChanges) {
    controller.beginEditingLocalTool(Tool::trimLines);
    EXPECT_EQ(tools.editingLocalTool(), Tool::trimLines);
    EXPECT_EQ(tools.editingLocalToolName(), title(Tool::trimLines));
    EXPECT_EQ(tools.editingLocalToolDescription(), detail(Tool::trimLines));

    // Here the name is the blank field; the description is still filled and the save is refused
    // all the same.
    tools.setEditingLocalToolName("   ");
    controller.saveLocalToolEdits(Tool::trimLines);
    EXPECT_EQ(status.status(), "❌ 이름과 설명을 입력하세요.");
    EXPECT_TRUE(tools.editingLocalTool());

    // Trimmed, this is the catalogue's title again, so no custom name may be stored, while the new
    // description is.
    tools.setEditingLocalToolName(title(Tool::trimLines) + " ");
    tools.setEditingLocalToolDescription(" 내 설명\n");
    controller.saveLocalToolEdits(Tool::trimLines);
    EXPECT_EQ(status.status(), "✅ 도구 이름과 설명을 변경했습니다.");
    EXPECT_FALSE(tools.editingLocalTool());
    EXPECT_FALSE(layout().customNames.contains(Tool::trimLines));
    EXPECT_EQ(layout().customDescriptions.value(Tool::trimLines), "내 설명");
    EXPECT_EQ(stored(), layout());

    // Opened again, the editor must start from the saved custom description, not from the
    // catalogue's.
    controller.beginEditingLocalTool(Tool::trimLines);
    EXPECT_EQ(tools.editingLocalToolDescription(), "내 설명");
    controller.restoreLocalToolCatalogueTexts(Tool::trimLines);
    controller.saveLocalToolEdits(Tool::trimLines);
    EXPECT_TRUE(layout().customDescriptions.isEmpty());
}

// A store that cannot keep the layout is reported instead of the success.
TEST(EditingToolLayoutControllerSave, FailedSavesAreReported) {
    // Declared first so that the folder outlives the store, which is given a file in it.
    QTemporaryDir dir;
    // Writes wait on this queue, so a failure shows up only once it is run and not during the
    // operation.
    ManualMainQueue queue;
    PreferenceStore store(test::unwritablePreferenceFile(dir), &queue);
    StatusLine status;
    EditingToolsState tools(&store);
    AIEditingState ai(&store);
    EditingToolLayoutController controller(tools, ai, status, store);
    controller.loadEditingToolLayout();
    // Taken before the operations and used only by the second, ahead of the reset. The later AI
    // move reads its folder IDs afresh.
    const QUuid first = tools.editingToolLayout().folders.first().id;
    // The operations run in this order on one controller, each building on the layout the last one
    // left.
    const std::function<void()> operations[] = {
        [&] {
            tools.setNewToolFolderName("새");
            controller.createEditingToolFolder();
        },
        [&] { controller.moveEditingTool(Tool::collapseSpaces, first, first, std::nullopt); },
        [&] {
            controller.beginEditingLocalTool(Tool::trimLines);
            tools.setEditingLocalToolName("줄");
            controller.saveLocalToolEdits(Tool::trimLines);
        },
        [&] { controller.resetEditingToolLayoutToStandard(); },
        [&] {
            const auto& folders = tools.editingToolLayout().folders;
            controller.moveAITool(AIToolKind::polish, folders.last().id, folders.first().id, std::nullopt);
        },
        [&] {
            controller.beginEditingAITool(AIToolKind::polish);
            tools.setEditingAIToolName("다듬기");
            controller.saveAIToolEdits(AIToolKind::polish);
        },
    };
    for (const auto& operation : operations) {
        // The marker is put back each time, so the message checked below must come from this
        // operation and not from the one before.
        status.setStatus("x");
        operation();
        queue.runPending();  // the write, and its outcome
        EXPECT_EQ(status.status(), "❌ 도구 배치를 저장하지 못했습니다.");
    }
    // The name was set by the third operation and came through the reset in the fourth. A failed
    // save does not roll back the layout, so the change lasts for as long as the program runs.
    EXPECT_EQ(tools.editingToolLayout().customNames.value(Tool::trimLines), "줄");  // kept in memory
}

TEST(EditingToolLayoutControllerLoad, LoadAndSelectFirstFolder) {
    Scene s;
    // Nothing has been stored in this scene, so the load falls back to the standard layout with
    // its seven folders.
    s.controller.loadEditingToolLayout();
    EXPECT_EQ(s.layout().folders.size(), 7);
    s.controller.selectFirstToolFolder();
    EXPECT_EQ(s.tools.selectedToolFolderID(), s.id(0));
    // A selection that already exists is kept: after choosing folder 3, the call must not jump
    // back to the first.
    s.tools.setSelectedToolFolderID(s.id(3));
    s.controller.selectFirstToolFolder();
    EXPECT_EQ(s.tools.selectedToolFolderID(), s.id(3));
}

}  // namespace
}  // namespace vm
