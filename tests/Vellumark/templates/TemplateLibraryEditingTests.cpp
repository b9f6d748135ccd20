/*
 * Drives the template library's controller through edits, drag and drop, sidebar and search
 * actions, and compares the result with a known small library. A new ControllerScene is built per
 * test run; the library is loaded first, then state such as the selection or a rename mark is set,
 * then a controller call acts on it. Two table-driven suites hold the edits and the drops, and
 * their shared bodies compare a one-line text picture of the folders. The last tests cover search,
 * where texts are folded by workers that a test can hold back, so that searches and edits can be
 * placed before or after the folding.
 */
#include <gtest/gtest.h>

#include "platform/core/Encoding.h"
#include "tests/Vellumark/templates/TemplateControllerScene.h"

using namespace vm;
using namespace vm::test;
namespace R = TemplateLibraryRules;

namespace {

// The picture reads folder[template,template], folders separated by a space. The cases below
// address this library by number: folder 주일 is uuidFor(1) and holds 인사 (2), 광고 (3) and 축도 (4);
// folder 수요 is uuidFor(5) and holds a second 인사 (6). Both folders having an 인사 is what makes the
// name clashes on moving possible.
const QString kLibraryBefore = QStringLiteral("주일[인사,광고,축도] 수요[인사]");

// One edit with its expected outcome. An empty shape also means that no write may happen, so an
// action that saves an unchanged library must spell out kLibraryBefore instead of leaving the
// shape empty.
struct EditCase {
    const char* name;
    std::function<void(ControllerScene&)> act;
    QString status;  // empty: unchanged
    QString shape;   // empty: unchanged
    // Runs after the shared expectations, so it may carry out further actions without disturbing
    // them. The default is an empty function, which the test body skips.
    std::function<void(ControllerScene&)> check = {};
};

class TemplateEditTest : public ::testing::TestWithParam<EditCase> {};

// Every edit passes one step: a refused change leaves the window and the file alone, an
// accepted one reaches both.
TEST_P(TemplateEditTest, EditsChangeWindowAndFileTogether) {
    const EditCase& c = GetParam();
    ControllerScene s;
    s.loadLibrary();
    // The selection is fixed before the action because the delete cases depend on it: removing
    // folder 1 must move the selection, removing folder 5 must not.
    s.state.setSelectedFolderID(uuidFor(1));
    c.act(s);
    // An empty status stands for the status line's initial text, so an action that should do
    // nothing is also shown to say nothing.
    EXPECT_EQ(s.status.status(), c.status.isEmpty() ? StatusLine::kInitial : c.status);
    const QString expected = c.shape.isEmpty() ? kLibraryBefore : c.shape;
    EXPECT_EQ(shape(s.state.folders()), expected);
    // A refused or idle action must not write at all; writing back the same content would fail
    // here too. After an accepted one, the folders read from the file must equal those in the
    // window in full, not just in their picture.
    if (c.shape.isEmpty()) {
        EXPECT_TRUE(s.fs.writes.isEmpty());
    } else {
        EXPECT_EQ(s.fileFolders(), s.state.folders());
    }
    if (c.check) c.check(s);
}

// Builds the template value that the screen would hand to the controller. The id ties it to the
// library; the name may be out of date, as in the duplicate case, where the library's own name is
// used.
SavedTemplate stored(int id, const QString& name) {
    return makeTemplate(id, name);
}

// Refusals leave both status and shape to the table, so their messages are part of the contract.
// Reordering puts the dragged item in front of the one it is dropped on: 축도 (4) onto 인사 (2) gives
// 축도,인사,광고, while 인사 (2) onto 축도 (4) gives 광고,인사,축도, so the first item does not become the last.
// Dropping on itself, or moving to its own folder, is neither an error nor a success message.
INSTANTIATE_TEST_SUITE_P(
    Actions, TemplateEditTest,
    ::testing::Values(
        EditCase{"CreateMakesTheNameUniqueAndSelectsIt",
                 [](ControllerScene& s) {
                     // The surrounding blanks and the line break are trimmed before the name is
                     // compared. What remains, 수요, is taken, so the new folder becomes 수요 (2) and
                     // goes to the end, empty.
                     s.state.setNewFolderName(QStringLiteral("  수요 \n"));
                     s.controller->createFolder();
                 },
                 QStringLiteral("📁 수요 (2) 폴더를 만들었습니다."), QStringLiteral("주일[인사,광고,축도] 수요[인사] 수요 (2)[]"),
                 [](ControllerScene& s) {
                     // The new folder was appended, so the last one is the one to be selected. The
                     // typed name is cleared once the folder exists.
                     EXPECT_EQ(s.state.selectedFolderID(), s.state.folders().last().id);
                     EXPECT_TRUE(s.state.newFolderName().isEmpty());
                 }},
        EditCase{"CreateWithBlankNameRefusedBeforeTheLibrary",
                 [](ControllerScene& s) {
                     // Creating from a blank name has its own message, unlike renaming to a blank
                     // one, which reports the 1 to 240 character rule.
                     s.state.setNewFolderName(QStringLiteral("   "));
                     s.controller->createFolder();
                 },
                 QStringLiteral("❌ 폴더 이름을 입력하세요."), {}},
        EditCase{"RenameFolderToATakenNameRefusedMarkKept",
                 [](ControllerScene& s) {
                     // Beginning the rename copies the current name into the edit field, and
                     // renameFolder then reads the field. A taken folder name is refused here,
                     // whereas creating a folder or renaming a template adds a number. The mark
                     // stays set, so the rename is still open afterwards.
                     s.controller->beginRenameFolder(s.state.folders()[1]);
                     EXPECT_EQ(s.state.editingFolderName(), QStringLiteral("수요"));
                     s.state.setEditingFolderName(QStringLiteral("주일"));
                     s.controller->renameFolder();
                 },
                 QStringLiteral("❌ 폴더의 ID 또는 이름이 중복됩니다. 원본 백업을 확인해 주세요."), {},
                 [](ControllerScene& s) { EXPECT_TRUE(s.state.editingFolder().has_value()); }},
        EditCase{"RenameFolderToBlankRefused",
                 [](ControllerScene& s) {
                     // A single space counts as an empty name after trimming, below the minimum of
                     // one character.
                     s.controller->beginRenameFolder(s.state.folders()[1]);
                     s.state.setEditingFolderName(QStringLiteral(" "));
                     s.controller->renameFolder();
                 },
                 QStringLiteral("❌ 폴더와 템플릿 이름은 1~240자여야 합니다."), {}},
        EditCase{"RenameFolderTrimsAndClearsTheMark",
                 [](ControllerScene& s) {
                     s.controller->beginRenameFolder(s.state.folders()[1]);
                     s.state.setEditingFolderName(QStringLiteral(" 수요 예배 "));
                     s.controller->renameFolder();
                 },
                 QStringLiteral("✅ 폴더 이름을 변경했습니다."), QStringLiteral("주일[인사,광고,축도] 수요 예배[인사]"),
                 [](ControllerScene& s) { EXPECT_FALSE(s.state.editingFolder().has_value()); }},
        EditCase{"RenameTemplateToATakenNameGetsASuffix",
                 [](ControllerScene& s) {
                     // 인사 is already used by template 2 in the same folder, so template 3 becomes
                     // 인사 (2) and keeps its place in the middle.
                     s.controller->beginRenameTemplate(stored(3, QStringLiteral("광고")));
                     s.state.setEditingTemplateName(QStringLiteral("인사"));
                     s.controller->renameTemplate();
                 },
                 QStringLiteral("✅ 템플릿 이름을 변경했습니다."), QStringLiteral("주일[인사,인사 (2),축도] 수요[인사]"),
                 [](ControllerScene& s) { EXPECT_FALSE(s.state.editingTemplate().has_value()); }},
        EditCase{"RenameTemplateToItsOwnNameKeepsIt",
                 [](ControllerScene& s) {
                     // The edit field is left as beginRenameTemplate filled it. A template must
                     // not clash with itself: the name stays 인사 without a suffix. The rename still
                     // counts as accepted, hence the explicit shape.
                     s.controller->beginRenameTemplate(stored(2, QStringLiteral("인사")));
                     s.controller->renameTemplate();
                 },
                 QStringLiteral("✅ 템플릿 이름을 변경했습니다."), kLibraryBefore},
        EditCase{"DeleteSelectedFolderSelectsTheFirstLeft",
                 [](ControllerScene& s) {
                     // This is the selected folder, so the selection would point at nothing if it
                     // were not moved on to folder 5.
                     s.state.setDeletingFolder(s.state.folders()[0]);
                     s.controller->deleteFolder();
                 },
                 QStringLiteral("🗑 폴더를 삭제했습니다."), QStringLiteral("수요[인사]"),
                 [](ControllerScene& s) {
                     EXPECT_EQ(s.state.selectedFolderID(), uuidFor(5));
                     EXPECT_FALSE(s.state.deletingFolder().has_value());
                     // The last folder cannot go.
                     s.state.setDeletingFolder(s.state.folders()[0]);
                     // Only 수요 is left by now. The refusal also clears the delete mark, in
                     // contrast to the unknown template and blocked library cases further down,
                     // where the mark stays.
                     s.controller->deleteFolder();
                     EXPECT_EQ(s.status.status(), QStringLiteral("❌ 마지막 폴더는 삭제할 수 없습니다."));
                     EXPECT_FALSE(s.state.deletingFolder().has_value());
                     EXPECT_EQ(shape(s.state.folders()), QStringLiteral("수요[인사]"));
                 }},
        EditCase{"DeleteOtherFolderKeepsTheSelection",
                 [](ControllerScene& s) {
                     // Folder 5 is not selected, so the selection on folder 1 has to survive.
                     s.state.setDeletingFolder(s.state.folders()[1]);
                     s.controller->deleteFolder();
                 },
                 QStringLiteral("🗑 폴더를 삭제했습니다."), QStringLiteral("주일[인사,광고,축도]"),
                 [](ControllerScene& s) { EXPECT_EQ(s.state.selectedFolderID(), uuidFor(1)); }},
        EditCase{"DeleteTemplate",
                 [](ControllerScene& s) {
                     // The mark is set directly on the state, in place of a confirmation in the
                     // window; deleteTemplate takes its target from there.
                     s.state.setDeletingTemplate(stored(3, QStringLiteral("광고")));
                     s.controller->deleteTemplate();
                 },
                 QStringLiteral("🗑 템플릿을 삭제했습니다."), QStringLiteral("주일[인사,축도] 수요[인사]"),
                 [](ControllerScene& s) { EXPECT_FALSE(s.state.deletingTemplate().has_value()); }},
        EditCase{"DuplicateAppendsACopyOfTheStoredTemplate",
                 [](ControllerScene& s) {
                     // The first call passes an outdated name, yet the copy is called 인사 (2),
                     // after the stored template. The second finds that number taken and makes 인사
                     // (3). Both copies go to the end of the folder.
                     s.controller->duplicateTemplate(stored(2, QStringLiteral("화면의 옛 이름")), uuidFor(1));
                     s.controller->duplicateTemplate(stored(2, QStringLiteral("인사")), uuidFor(1));
                 },
                 QStringLiteral("✅ 템플릿을 복제했습니다."), QStringLiteral("주일[인사,광고,축도,인사 (2),인사 (3)] 수요[인사]"),
                 [](ControllerScene& s) {
                     // Index 3 is the first of the two copies, right after the three original
                     // templates. It gets a new id and the scene clock's time as its creation
                     // time, but keeps the preview of its source at index 0.
                     const SavedTemplate& copy = s.state.folders()[0].templates[3];
                     EXPECT_NE(copy.id, uuidFor(2));
                     EXPECT_EQ(copy.preview, s.state.folders()[0].templates[0].preview);
                     EXPECT_EQ(copy.createdAt, s.t.clock().now());
                 }},
        EditCase{"DuplicateFromAFolderThatNoLongerHoldsIt",
                 [](ControllerScene& s) { s.controller->duplicateTemplate(stored(2, QStringLiteral("인사")), uuidFor(5)); },
                 QStringLiteral("❌ 복제할 템플릿의 폴더가 변경되었습니다."), {}},
        EditCase{"MoveSuffixesATakenNameAndMovingBackKeepsIt",
                 [](ControllerScene& s) {
                     // 수요 already has an 인사, so the moved template arrives as 인사 (2).
                     s.controller->moveTemplate(uuidFor(2), uuidFor(1), uuidFor(5));
                     EXPECT_EQ(shape(s.state.folders()), QStringLiteral("주일[광고,축도] 수요[인사,인사 (2)]"));
                     // On the way back the suffix stays, although 인사 is free in 주일 again, and the
                     // template lands at the end instead of its old first place. A move changes a
                     // name only when it clashes.
                     s.controller->moveTemplate(uuidFor(2), uuidFor(5), uuidFor(1));
                 },
                 QStringLiteral("✅ 템플릿을 다른 폴더로 이동했습니다."), QStringLiteral("주일[광고,축도,인사 (2)] 수요[인사]")},
        EditCase{"MoveToItsOwnFolderDoesNothing",
                 [](ControllerScene& s) { s.controller->moveTemplate(uuidFor(2), uuidFor(1), uuidFor(1)); }, {}, {}},
        EditCase{"MoveFromTheWrongFolder",
                 [](ControllerScene& s) { s.controller->moveTemplate(uuidFor(6), uuidFor(1), uuidFor(5)); },
                 QStringLiteral("❌ 이동할 템플릿의 폴더가 변경되었습니다."), {}},
        EditCase{"ReorderLastOntoFirst",
                 [](ControllerScene& s) { s.controller->reorderTemplate(uuidFor(4), uuidFor(2), uuidFor(1)); },
                 QStringLiteral("✅ 템플릿 순서를 변경했습니다."), QStringLiteral("주일[축도,인사,광고] 수요[인사]")},
        EditCase{"ReorderFirstOntoLastStandsBeforeIt",
                 [](ControllerScene& s) { s.controller->reorderTemplate(uuidFor(2), uuidFor(4), uuidFor(1)); },
                 QStringLiteral("✅ 템플릿 순서를 변경했습니다."), QStringLiteral("주일[광고,인사,축도] 수요[인사]")},
        EditCase{"ReorderOntoItselfDoesNothing",
                 [](ControllerScene& s) { s.controller->reorderTemplate(uuidFor(2), uuidFor(2), uuidFor(1)); }, {}, {}},
        EditCase{"ReorderAcrossFolders",
                 [](ControllerScene& s) { s.controller->reorderTemplate(uuidFor(6), uuidFor(2), uuidFor(1)); },
                 QStringLiteral("❌ 순서를 바꿀 템플릿의 폴더가 변경되었습니다."), {}},
        EditCase{"ReorderFolders",
                 [](ControllerScene& s) { s.controller->reorderFolder(uuidFor(5), uuidFor(1)); },
                 QStringLiteral("✅ 폴더 순서를 변경했습니다."), QStringLiteral("수요[인사] 주일[인사,광고,축도]")},
        EditCase{"UnknownTemplate",
                 [](ControllerScene& s) {
                     // No template has id 77. The change stops before anything is removed and the
                     // delete mark is kept.
                     s.state.setDeletingTemplate(stored(77, QStringLiteral("없음")));
                     s.controller->deleteTemplate();
                 },
                 QStringLiteral("❌ 템플릿을 하나로 식별할 수 없어 변경을 중단했습니다."), {},
                 [](ControllerScene& s) { EXPECT_TRUE(s.state.deletingTemplate().has_value()); }},
        EditCase{"UnknownFolder",
                 [](ControllerScene& s) { s.controller->reorderFolder(uuidFor(77), uuidFor(1)); },
                 QStringLiteral("❌ 폴더를 하나로 식별할 수 없어 변경을 중단했습니다."), {}},
        EditCase{"BlockedLibraryRefusesAndKeepsTheMark",
                 [](ControllerScene& s) {
                     // The order matters: the file is changed behind the store, and the following
                     // check makes the store notice it and block its writes.
                     s.writeFromElsewhere();
                     (void)s.state.libraryStore->ensureUnchangedOnDisk();
                     // Forgets the writes recorded during this setup, since the shared body
                     // expects an empty list for a refused change.
                     s.fs.writes.clear();
                     s.state.setDeletingTemplate(stored(2, QStringLiteral("인사")));
                     s.controller->deleteTemplate();
                 },
                 QStringLiteral("❌ ") + TemplateLibraryError::writesBlocked().description(), {},
                 [](ControllerScene& s) { EXPECT_TRUE(s.state.deletingTemplate().has_value()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A change past a whole-library limit is refused with that limit's message.
TEST(TemplateEditLimits, DuplicateOfTheTenThousandFirstTemplateIsRefused) {
    ControllerScene s;
    QList<SavedTemplate> many;
    // Ids start at 100 to stay clear of folder id 1. The names T0 to T9999 differ, so the count is
    // what stands in the way of the copy.
    for (int i = 0; i < 10'000; ++i) many.append(makeTemplate(100 + i, QStringLiteral("T%1").arg(i)));
    s.loadLibrary({makeFolder(1, QStringLiteral("가득"), many)});
    // The folder holds exactly 10,000 templates, which is still allowed; the copy would be number
    // 10,001.
    s.controller->duplicateTemplate(many.first(), uuidFor(1));
    EXPECT_EQ(s.status.status(), QStringLiteral("❌ 템플릿은 최대 10,000개까지 지원합니다."));
    EXPECT_EQ(s.state.folders().first().templates.size(), 10'000);
}

// One drop with its payload and its target. An accepted drop may still leave the shape empty: a
// template dropped on the row of its own folder is accepted but moves nothing.
struct DropCase {
    const char* name;
    // Called from the test body. An absent value stands for a drop that brought no text.
    std::function<std::optional<QString>()> payload;
    bool onCard;           // a card of `target`'s folder, else a folder row
    int target;            // a template on a card, a folder on a row
    // Read for card drops only; on a folder row the target is itself the folder.
    int cardFolder = 1;
    bool accepted;
    QString shape;  // empty: unchanged
};

class TemplateDropTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(TemplateDropTest, OnlyWellFormedPayloadsReachAnAction) {
    const DropCase& c = GetParam();
    ControllerScene s;
    s.loadLibrary();
    const bool accepted = c.onCard ? s.controller->handleTemplateDrop(c.payload(), uuidFor(c.target), uuidFor(c.cardFolder))
                                   : s.controller->handleFolderDrop(c.payload(), uuidFor(c.target));
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(shape(s.state.folders()), c.shape.isEmpty() ? kLibraryBefore : c.shape);
    // A refused drop is silent: it returns false and puts no error in the status line, unlike a
    // refused edit.
    if (!c.accepted) {
        EXPECT_EQ(s.status.status(), StatusLine::kInitial);
    }
}

// Gives the payload functions the same optional type as the one without a payload. Even an empty
// string would count as present here.
std::optional<QString> text(const QString& s) {
    return s;
}

// A payload is a word and ids joined by bars: folder|id, or template|folder id|template id. Empty
// pieces are skipped, so ||folder||id| still works, but an extra piece, a capital F, an id in
// braces or one that cannot be parsed is refused. Folder rows take both kinds, reordering for a
// folder and moving for a template. Cards take templates of their own folder only: dropping 축도 (4)
// on the card of 인사 (2) reorders, dropping a template of folder 1 on a card in folder 5 is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Payloads, TemplateDropTest,
    ::testing::Values(
        DropCase{"FolderOnRowReorders", [] { return text(R::folderDragPayload(uuidFor(5))); }, false, 1, 1, true,
                 QStringLiteral("수요[인사] 주일[인사,광고,축도]")},
        DropCase{"FolderOnCardRefused", [] { return text(R::folderDragPayload(uuidFor(5))); }, true, 2, 1, false, {}},
        DropCase{"TemplateOnOtherFolderRowMoves", [] { return text(R::templateDragPayload(uuidFor(1), uuidFor(3))); },
                 false, 5, 1, true, QStringLiteral("주일[인사,축도] 수요[인사,광고]")},
        DropCase{"TemplateOnOwnFolderRowAcceptedUnchanged",
                 [] { return text(R::templateDragPayload(uuidFor(1), uuidFor(3))); }, false, 1, 1, true, {}},
        DropCase{"TemplateOnCardOfItsFolderReorders",
                 [] { return text(R::templateDragPayload(uuidFor(1), uuidFor(4))); }, true, 2, 1, true,
                 QStringLiteral("주일[축도,인사,광고] 수요[인사]")},
        DropCase{"TemplateOnCardOfAnotherFolderRefused",
                 [] { return text(R::templateDragPayload(uuidFor(1), uuidFor(2))); }, true, 6, 5, false, {}},
        DropCase{"EmptyPiecesDropped", [] { return text(QStringLiteral("||folder||") + uuidString(uuidFor(5)) + u'|'); }, false, 1, 1,
                 true, QStringLiteral("수요[인사] 주일[인사,광고,축도]")},
        DropCase{"BracedIdentifierRefused",
                 [] { return text(QStringLiteral("folder|") + uuidFor(5).toString(QUuid::WithBraces)); }, false, 1, 1,
                 false, {}},
        DropCase{"MalformedIdentifierRefused", [] { return text(QStringLiteral("template|xyz|") + uuidString(uuidFor(3))); },
                 false, 5, 1, false, {}},
        DropCase{"ExtraPieceRefused", [] { return text(R::folderDragPayload(uuidFor(5)) + QStringLiteral("|x")); },
                 false, 1, 1, false, {}},
        DropCase{"OtherWordRefused", [] { return text(QStringLiteral("Folder|") + uuidString(uuidFor(5))); }, false, 1,
                 1, false, {}},
        DropCase{"PlainTextRefused", [] { return text(QStringLiteral("주일 예배 순서")); }, true, 2, 1, false, {}},
        DropCase{"NoPayloadRefused", [] { return std::optional<QString>(); }, false, 1, 1, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateDrops, RefusedWhileTheLibraryHasAnIssue) {
    ControllerScene s;
    s.loadLibrary();
    // Both payloads below are well formed and would be accepted otherwise, so the refusal comes
    // from the issue alone.
    s.state.setLibraryIssue(QStringLiteral("문제"));
    EXPECT_FALSE(s.controller->dropOnFolderRow({R::folderDragPayload(uuidFor(5))}, uuidFor(1)));
    EXPECT_FALSE(s.controller->dropOnTemplateCard({R::templateDragPayload(uuidFor(1), uuidFor(4))}, uuidFor(2),
                                                  uuidFor(1)));
    s.state.setLibraryIssue(std::nullopt);
    // With the issue gone, an empty list of dropped texts is still refused.
    EXPECT_FALSE(s.controller->dropOnFolderRow({}, uuidFor(1)));
    // The first text decides; the second one is no valid payload and does not spoil the drop. The
    // final shape still lists 인사,광고,축도, so the card drop refused earlier left no trace.
    EXPECT_TRUE(s.controller->dropOnFolderRow({R::folderDragPayload(uuidFor(5)), QStringLiteral("두 번째")}, uuidFor(1)));
    EXPECT_EQ(shape(s.state.folders()), QStringLiteral("수요[인사] 주일[인사,광고,축도]"));
}

// The screen's small actions: favorites and recents stored at once, the sidebar's choice,
// the search shortcut and reset.
TEST(TemplateScreenActions, FavoritesAndRecentsAreStoredWithoutTheLibrary) {
    ControllerScene s;
    s.loadLibrary();
    s.state.setLibraryIssue(QStringLiteral("문제"));  // favorites do not need a writable library
    s.controller->toggleTemplateFavorite(uuidFor(3));
    s.controller->toggleTemplateFavorite(uuidFor(2));
    // The stored list does not follow the order of toggling: 3 was marked first but 2 comes first.
    // Favorites are kept as a set, which has no order of its own, so the order has to be settled
    // when they are stored.
    EXPECT_EQ(s.t.preferences().arrayValue(TemplateProductivityStore::kFavoritesKey),
              (QVariantList{uuidString(uuidFor(2)), uuidString(uuidFor(3))}));
    // A second toggle takes the mark away again.
    s.controller->toggleTemplateFavorite(uuidFor(3));
    EXPECT_EQ(s.state.templateProductivity().favoriteIDs, QSet<QUuid>{uuidFor(2)});

    // Recents, unlike favorites, keep the order of use with the latest first: using 4 and then 2
    // stores 2,4.
    s.controller->recordTemplateUse(uuidFor(4));
    s.controller->recordTemplateUse(uuidFor(2));
    EXPECT_EQ(s.t.preferences().arrayValue(TemplateProductivityStore::kRecentsKey),
              (QVariantList{uuidString(uuidFor(2)), uuidString(uuidFor(4))}));
    s.controller->clearRecentTemplates();
    // Loading afresh from the preferences shows that clearing the recents was stored and left the
    // favorite alone.
    EXPECT_EQ(TemplateProductivityStore::load(s.t.preferences()), (TemplateProductivity{{uuidFor(2)}, {}}));
    EXPECT_EQ(s.status.status(), StatusLine::kInitial);
}

TEST(TemplateScreenActions, SidebarChoiceSearchShortcutAndReset) {
    ControllerScene s;
    s.loadLibrary();
    s.state.setSelectedFolderID(uuidFor(5));
    s.controller->setTemplateSidebarSelection(QStringLiteral("favorites"));
    EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::favorites);
    EXPECT_EQ(s.state.selectedFolderID(), uuidFor(5));  // kept for a later return
    // Values that must change nothing: no choice, a scope word in the wrong case, free text, and a
    // well-formed id that belongs to no folder. They run while favorites is active, so falling
    // back to another scope would show.
    for (const auto& ignored : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Recent")),
                                std::optional<QString>(QStringLiteral("아무 말")),
                                std::optional<QString>(uuidString(uuidFor(77)))}) {
        s.controller->setTemplateSidebarSelection(ignored);
        EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::favorites);
        EXPECT_EQ(s.state.selectedFolderID(), uuidFor(5));
    }
    // An id of an existing folder switches the scope and the selection together, and the title
    // follows the folder's name.
    s.controller->setTemplateSidebarSelection(uuidString(uuidFor(1)));
    EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::folder);
    EXPECT_EQ(s.state.selectedFolderID(), uuidFor(1));
    EXPECT_EQ(R::templateLibraryTitle(s.state), QStringLiteral("주일"));

    // A text that matches nothing, so the later count shows that the reset really removed the
    // filter.
    s.state.setTemplateSearchText(QStringLiteral("없는 말"));
    EXPECT_TRUE(s.controller->visibleTemplateEntries().isEmpty());
    s.controller->resetTemplateSearch();
    EXPECT_TRUE(s.state.templateSearchText().isEmpty());
    // The reset widens the scope to the whole library instead of going back to the folder, while
    // the folder stays selected. All four templates, three from 주일 and one from 수요, are visible.
    EXPECT_EQ(s.state.templateLibraryScope(), TemplateLibraryScope::all);
    EXPECT_EQ(s.state.selectedFolderID(), uuidFor(1));
    EXPECT_EQ(s.controller->visibleTemplateEntries().size(), 4);

    s.controller->focusTemplateSearch();
    EXPECT_EQ(s.status.status(), QStringLiteral("템플릿 검색 입력 준비"));
    EXPECT_TRUE(s.state.templateSearchIsFocused());
    EXPECT_EQ(R::kSearchShortcutLabel, QStringLiteral("Ctrl+F"));

    s.controller->beginNewFolder();
    EXPECT_TRUE(s.state.showNewFolder());
    EXPECT_TRUE(s.state.newFolderName().isEmpty());
}

// Folding workers that run when the test says, as on a busy thread pool.
struct HeldWorkers {
    QList<std::function<void()>> pending;
    // The returned function keeps a pointer to this object, so the object must stay in place for
    // as long as the controller may launch workers. The tests declare it before the scene, which
    // makes it outlive the scene.
    TemplateSearchFolding::Launch launch() {
        return [this](std::function<void()> worker) { pending.append(std::move(worker)); };
    }
    void runAll() {
        // The list is emptied before the first worker runs. A worker queued meanwhile waits for
        // the next runAll, and none runs twice.
        for (const auto& worker : std::exchange(pending, {})) worker();
    }
};

// A thousand templates over four folders; names, previews and folder names in both cases, with
// accents and decomposed Hangul, so every folding rule is needed to find them.
QList<TemplateFolder> thousandTemplates() {
    // The third word writes its accent as a separate combining mark, and the fourth spells its
    // first syllable in single letters followed by a composed one. They match CAFÉ and 한국 only
    // after normalization.
    const QStringList words = {QStringLiteral("주일"), QStringLiteral("Café"), QStringLiteral("CAFE\u0301"),
                               QStringLiteral("\u1112\u1161\u11ab국"), QStringLiteral("Grace"), QStringLiteral("예배")};
    QList<TemplateFolder> folders;
    for (int f = 0; f < 4; ++f) {
        QList<SavedTemplate> templates;
        for (int i = 0; i < 250; ++i) {
            // Numbers run from 0 to 999 across the folders, and ids from 100 to 1099. The
            // different divisors mix the words of name and preview: number 507 sits in folder
            // index 2 at index 7, with word 3 in its name and words 0 and 2 in its preview.
            const int n = f * 250 + i;
            templates.append(makeTemplate(100 + n, QStringLiteral("템플릿 %1 %2").arg(n).arg(words[n % 6]), {},
                                          words[(n / 6) % 6] + QStringLiteral(" 미리보기 ") + words[n % 5]));
        }
        folders.append(makeFolder(1 + f, (f % 2 ? QStringLiteral("GRACE 폴더 %1") : QStringLiteral("주일 폴더 %1")).arg(f),
                                  templates));
    }
    return folders;
}

// Keeps the order of the entries, so comparing two id lists checks the sorting as well as the
// matches.
QList<QUuid> ids(const QList<TemplateSearchEntry>& entries) {
    QList<QUuid> out;
    for (const auto& e : entries) out.append(e.id());
    return out;
}

// The texts of a loaded or edited library are folded ahead on worker threads. A search typed
// before the folding ends takes over what is left and lists what a search after it lists.
TEST(TemplateScreenActions, ASearchBeforeTheFoldingAheadEndsFindsWhatOneAfterItFinds) {
    const QStringList queries = {QStringLiteral("cafe 99"), QStringLiteral("한국 grace"), QStringLiteral("템플릿 7"),
                                 QStringLiteral("미리보기 CAFÉ 주일")};
    struct Case {
        const char* name;
        bool foldedFirst;  // the workers ran before the first search
    };
    for (const Case c : {Case{"before", false}, Case{"after", true}}) {
        SCOPED_TRACE(c.name);
        HeldWorkers workers;
        ControllerScene s;
        // Must come before the load, because loading already hands out the folding work.
        s.controller->setSearchFoldingLaunch(workers.launch());
        s.loadLibrary(thousandTemplates());
        EXPECT_FALSE(s.controller->searchTextsAreFolded());
        // Without waiting workers the two cases would not differ, so the test stops here.
        ASSERT_FALSE(workers.pending.isEmpty());
        if (c.foldedFirst) workers.runAll();
        EXPECT_EQ(s.controller->searchTextsAreFolded(), c.foldedFirst);

        for (const QString& query : queries) {
            s.state.setTemplateSearchText(query);
            // The rules applied directly to the state serve as the reference, without the
            // controller's index. The check that it is not empty keeps two empty lists from
            // passing as equal.
            const auto expected = ids(R::visibleTemplateEntries(s.state));
            EXPECT_FALSE(expected.isEmpty()) << query.toStdString();
            EXPECT_EQ(ids(s.controller->visibleTemplateEntries()), expected) << query.toStdString();
        }
        // Holds in both cases: when the workers have not run, the searches themselves must finish
        // the folding.
        EXPECT_TRUE(s.controller->searchTextsAreFolded());
        EXPECT_EQ(s.controller->searchIndex().size(), 1000);
        // Workers that start only now find nothing left to fold.
        workers.runAll();
        EXPECT_EQ(s.controller->searchIndex().size(), 1000);
    }
}

// A newer library keeps what the folding of the older one finished and folds ahead only the
// templates whose texts changed.
TEST(TemplateScreenActions, AnEditKeepsTheFinishedFoldsAndFoldsTheChangedTexts) {
    HeldWorkers workers;
    ControllerScene s;
    s.controller->setSearchFoldingLaunch(workers.launch());
    QList<TemplateFolder> folders = thousandTemplates();
    s.loadLibrary(folders);
    workers.runAll();
    // The workers have finished, but their results are not in the index yet; a search or a newer
    // library takes them over.
    EXPECT_EQ(s.controller->searchIndex().size(), 0);  // nobody searched yet

    // This is number 507, whose old name contained its number. The new name drops it and brings
    // accented letters to fold.
    folders[2].templates[7].name = QStringLiteral("새 이름 Ünïcode");
    s.state.setFolders(folders);
    // Setting the edited folders moves the finished folds into the index, which therefore has 1000
    // entries at once. It still does not count as folded, because the changed template's text is
    // awaiting its fold.
    EXPECT_EQ(s.controller->searchIndex().size(), 1000);
    EXPECT_FALSE(s.controller->searchTextsAreFolded());
    EXPECT_EQ(workers.pending.size(), 1);  // one template to fold
    // The held worker has not run, so the search folds the new name itself and finds Ünïcode by
    // its plain letters.
    s.state.setTemplateSearchText(QStringLiteral("unicode"));
    EXPECT_EQ(ids(s.controller->visibleTemplateEntries()), QList<QUuid>{folders[2].templates[7].id});
    // No other template carries the number 507, so a hit here would come from an outdated fold of
    // the old name.
    s.state.setTemplateSearchText(QStringLiteral("템플릿 507"));
    EXPECT_TRUE(s.controller->visibleTemplateEntries().isEmpty());

    // An edit before the folding ahead of the one before it ended folds what that one had not come
    // to as well, whichever folder it is in.
    const auto folded = [&](const TemplateFolder& f, qsizetype t) {
        return s.controller->searchIndex().holdsFoldOf(TemplateSearchEntry{f.templates[t], f.id, f.name});
    };
    folders[0].templates[1].name = QStringLiteral("첫 폴더");
    s.state.setFolders(folders);
    folders[1].templates[2].name = QStringLiteral("둘째 폴더");
    // The workers of the previous edit are still held, so this newer edit has to carry over the
    // changed text in the first folder besides its own in the second.
    s.state.setFolders(folders);
    workers.runAll();
    // A further edit, in a folder not checked below, lets the index take over what the workers
    // have just finished. No search is made, since a search would fold the missing texts itself
    // and hide a lost one.
    folders[3].templates[3].name = QStringLiteral("넷째 폴더");
    s.state.setFolders(folders);
    EXPECT_TRUE(folded(folders[0], 1));
    EXPECT_TRUE(folded(folders[1], 2));
}

// On the real thread pool: a search at once after the load, while the workers run.
TEST(TemplateScreenActions, ASearchWhileWorkersFoldFindsWhatTheRulesFind) {
    ControllerScene s;
    s.loadLibrary(thousandTemplates());
    s.state.setTemplateSearchText(QStringLiteral("cafe 한국"));
    // The expected list does not depend on how far the workers have come, so the outcome is the
    // same whichever side folds a text first.
    const auto expected = ids(R::visibleTemplateEntries(s.state));
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(ids(s.controller->visibleTemplateEntries()), expected);
    // The search may not return with texts still unfolded, even when workers were busy with them
    // as it began.
    EXPECT_TRUE(s.controller->searchTextsAreFolded());
}

}  // namespace
