/*
 * Checks the rules that turn the template library's state into what the screen shows: the list and
 * its title, sidebar selection and badges, empty states, the recovery banner, drag payloads and
 * export file names. The tests fill a TemplateLibraryState through its setters, call the rule
 * functions and compare the values they return, with no window involved. Most of them share the
 * small library built below, whose numbers stand for IDs through uuidFor. A search index may be
 * passed along to cache folded texts, and it must never change the result.
 */
#include <gtest/gtest.h>

#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "platform/core/Encoding.h"
#include "tests/Vellumark/templates/TemplateTestSupport.h"

using namespace vm;
using namespace vm::test;
namespace R = TemplateLibraryRules;

namespace {

// 주일 (1): 인사 (2), 광고 (3) · 예배 (4): 축도 (5) · 빈 폴더 (6).
QList<TemplateFolder> library() {
    // The previews serve the search cases: ABC is there for letter case and Café for the accent.
    // The last folder is empty so that listings have to cope with one that adds nothing.
    return {makeFolder(1, QStringLiteral("주일"),
                       {makeTemplate(2, QStringLiteral("인사"), {}, QStringLiteral("환영합니다 ABC")),
                        makeTemplate(3, QStringLiteral("광고"), {}, QStringLiteral("이번 주 소식"))}),
            makeFolder(4, QStringLiteral("예배"), {makeTemplate(5, QStringLiteral("축도"), {}, QStringLiteral("Café"))}),
            makeFolder(6, QStringLiteral("빈 폴더"))};
}

// Keeps the order of the entries, so comparisons through it check the sorting as well as the
// choice.
QStringList names(const QList<TemplateSearchEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out.append(e.template_.name);
    return out;
}

// One row of the table: the state to set up, then the list and the title it must give. Folder,
// favorites and recents are given as numbers and become IDs through uuidFor.
struct ScopeCase {
    const char* name;
    TemplateLibraryScope scope;
    // Empty leaves the state without a selection, which is a different case from selecting a
    // folder that no longer exists.
    std::optional<int> selectedFolder;
    QString search;
    QList<int> favorites;
    QList<int> recents;
    QStringList visible;
    QString title;
};

class TemplateScreenRulesTest : public ::testing::TestWithParam<ScopeCase> {};

TEST_P(TemplateScreenRulesTest, ScopeAndSearchDecideTheListAndTitle) {
    const ScopeCase& c = GetParam();
    TemplateLibraryState state;
    state.setFolders(library());
    state.setTemplateLibraryScope(c.scope);
    if (c.selectedFolder) state.setSelectedFolderID(uuidFor(*c.selectedFolder));
    state.setTemplateSearchText(c.search);
    TemplateProductivity productivity;
    // Favorites go into a collection by insert while recents are appended to a list, so only the
    // recents carry an order that the result can follow.
    for (int f : c.favorites) productivity.favoriteIDs.insert(uuidFor(f));
    for (int r : c.recents) productivity.recentIDs.append(uuidFor(r));
    state.setTemplateProductivity(productivity);

    // First without an index, as the plain answer that the cached searches must match.
    EXPECT_EQ(names(R::visibleTemplateEntries(state)), c.visible);
    // The cached search gives the same list, also on a second, warm pass.
    TemplateSearchIndex index;
    EXPECT_EQ(names(R::visibleTemplateEntries(state, &index)), c.visible);
    EXPECT_EQ(names(R::visibleTemplateEntries(state, &index)), c.visible);
    EXPECT_EQ(R::templateLibraryTitle(state), c.title);
}

// The numbers 77, 98 and 99 belong to nothing in the library and stand for deleted items.
// Favorites 5, 2, 99 give 인사 and 축도 in library order, while recents 5, 99, 2 give 축도 before 인사. In
// a search, 주일 인사 finds a template because one term matches its folder and the other its name. A
// tab parts terms too, but abc and cafe are found in different templates, so together they find
// none.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateScreenRulesTest,
    ::testing::Values(
        ScopeCase{"AllInLibraryOrder", TemplateLibraryScope::all, {}, {}, {}, {}, {"인사", "광고", "축도"}, "전체 템플릿"},
        ScopeCase{"FavoritesInLibraryOrderNotMarkingOrder", TemplateLibraryScope::favorites, {}, {}, {5, 2, 99}, {},
                  {"인사", "축도"}, "즐겨찾기"},
        ScopeCase{"RecentsMostRecentFirstStaleIgnored", TemplateLibraryScope::recent, {}, {}, {}, {5, 99, 2},
                  {"축도", "인사"}, "최근 사용"},
        ScopeCase{"RecentsNamingNothingListNothing", TemplateLibraryScope::recent, {}, {}, {}, {98, 99}, {},
                  "최근 사용"},
        ScopeCase{"FolderScopeListsItsTemplates", TemplateLibraryScope::folder, 1, {}, {}, {}, {"인사", "광고"}, "주일"},
        ScopeCase{"FolderScopeWithoutSelection", TemplateLibraryScope::folder, {}, {}, {}, {}, {}, "폴더"},
        ScopeCase{"FolderScopeWithDeletedFolder", TemplateLibraryScope::folder, 77, {}, {}, {}, {}, "폴더"},
        ScopeCase{"TermsMayMatchDifferentFields", TemplateLibraryScope::all, {}, "주일 인사", {}, {}, {"인사"},
                  "전체 템플릿"},
        ScopeCase{"EveryTermMustBeFound", TemplateLibraryScope::all, {}, "주일 축도", {}, {}, {}, "전체 템플릿"},
        ScopeCase{"TermsMustMeetInOneTemplate", TemplateLibraryScope::all, {}, "abc\tcafe", {}, {}, {}, "전체 템플릿"},
        ScopeCase{"CaseIgnoredInPreview", TemplateLibraryScope::all, {}, "abc", {}, {}, {"인사"}, "전체 템플릿"},
        ScopeCase{"DiacriticIgnored", TemplateLibraryScope::all, {}, "CAFE", {}, {}, {"축도"}, "전체 템플릿"},
        ScopeCase{"SpacesOnlyKeepTheScope", TemplateLibraryScope::favorites, {}, "   ", {3}, {}, {"광고"}, "즐겨찾기"},
        ScopeCase{"SearchNarrowsTheScopeOnly", TemplateLibraryScope::folder, 4, "인사", {}, {}, {}, "예배"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TemplateScreenRules, CurrentFolderAndEntries) {
    TemplateLibraryState state;
    state.setFolders(library());
    EXPECT_EQ(R::currentFolderIndex(state), std::nullopt);
    state.setSelectedFolderID(uuidFor(4));
    EXPECT_EQ(R::currentFolderIndex(state), 1);
    state.setSelectedFolderID(uuidFor(77));
    // An ID without a folder gives no index, not a fallback to the first folder.
    EXPECT_EQ(R::currentFolderIndex(state), std::nullopt);

    const auto entries = R::allTemplateEntries(state.folders());
    ASSERT_EQ(entries.size(), 3);
    // Entries run through the folders in order, so after the two templates of the first folder the
    // third entry is 축도 from the second. The empty folder adds none.
    EXPECT_EQ(entries[2].folderID, uuidFor(4));
    EXPECT_EQ(entries[2].folderName, QStringLiteral("예배"));
}

// A cached fold must follow a rename, a preview change and a folder rename.
TEST(TemplateScreenRules, SearchIndexFollowsChangedTexts) {
    TemplateLibraryState state;
    state.setFolders(library());
    TemplateSearchIndex index;
    state.setTemplateSearchText(QStringLiteral("성탄"));
    // This pass also fills the index with the old texts. Without it the later passes would start
    // cold and could not show a stale entry.
    EXPECT_TRUE(R::visibleTemplateEntries(state, &index).isEmpty());

    auto folders = state.folders();
    folders[0].templates[1].name = QStringLiteral("성탄 광고");
    state.setFolders(folders);
    EXPECT_EQ(names(R::visibleTemplateEntries(state, &index)), QStringList{"성탄 광고"});

    folders[1].templates[0].preview = QStringLiteral("성탄 축복");
    state.setFolders(folders);
    EXPECT_EQ(names(R::visibleTemplateEntries(state, &index)), (QStringList{"성탄 광고", "축도"}));

    // 인사 has not changed itself; it is found now because its folder's name is part of the searched
    // text. An index that checked only the template's own fields would miss it.
    folders[0].name = QStringLiteral("성탄절");
    state.setFolders(folders);
    EXPECT_EQ(names(R::visibleTemplateEntries(state, &index)), (QStringList{"인사", "성탄 광고", "축도"}));
}

TEST(TemplateScreenRules, SidebarSelectionAndBadges) {
    TemplateLibraryState state;
    state.setFolders(library());
    TemplateProductivity productivity;
    // 99 is a favorite and a recent without a template, put here to show that the badges leave it
    // out.
    productivity.favoriteIDs = {uuidFor(2), uuidFor(99)};
    productivity.recentIDs = {uuidFor(99), uuidFor(3), uuidFor(5)};
    state.setTemplateProductivity(productivity);

    EXPECT_EQ(R::templateSidebarSelection(state), QStringLiteral("all"));
    state.setTemplateSearchText(QStringLiteral("인사"));  // badges ignore the search
    // Three templates in all, one favorite (2) and two recents (3 and 5).
    EXPECT_EQ(R::templateSidebarBadges(state), (TemplateSidebarBadges{3, 1, 2}));

    state.setSelectedFolderID(uuidFor(4));
    state.setTemplateLibraryScope(TemplateLibraryScope::favorites);
    EXPECT_EQ(R::templateSidebarSelection(state), QStringLiteral("favorites"));
    // The selected folder is remembered while another scope is shown, so the row test must look at
    // the scope as well as at the ID.
    EXPECT_FALSE(R::isFolderRowSelected(state, uuidFor(4)));  // held, but not shown as selected
    state.setTemplateLibraryScope(TemplateLibraryScope::folder);
    EXPECT_EQ(R::templateSidebarSelection(state), uuidString(uuidFor(4)));
    EXPECT_TRUE(R::isFolderRowSelected(state, uuidFor(4)));
    state.setSelectedFolderID(std::nullopt);
    // In folder scope without a folder there is no row to mark, and the result is empty instead of
    // falling back to the row for all templates.
    EXPECT_EQ(R::templateSidebarSelection(state), std::nullopt);
}

TEST(TemplateScreenRules, CardFolderNameMoveTargetsAndPayloads) {
    const auto folders = library();
    EXPECT_EQ(R::cardFolderName(folders, uuidFor(4)), QStringLiteral("예배"));
    // An unknown folder ID still gets a name to show on the card.
    EXPECT_EQ(R::cardFolderName(folders, uuidFor(77)), QStringLiteral("내 템플릿"));
    // The template's present folder is left out, and the others keep library order: 1 and 6
    // remain.
    const auto targets = R::moveTargets(folders, uuidFor(4));
    ASSERT_EQ(targets.size(), 2);
    EXPECT_EQ(targets[0].id, uuidFor(1));
    EXPECT_EQ(targets[1].id, uuidFor(6));
    EXPECT_TRUE(R::moveTargets({makeFolder(1, QStringLiteral("하나"))}, uuidFor(1)).isEmpty());

    // Written in lower case on purpose: the payloads must spell IDs in capitals, whereas QUuid's
    // own text form is lower case.
    const QUuid lower = QUuid::fromString(QStringLiteral("abcdef01-2345-4678-89ab-cdef01234567"));
    EXPECT_EQ(R::folderDragPayload(lower), QStringLiteral("folder|ABCDEF01-2345-4678-89AB-CDEF01234567"));
    EXPECT_EQ(R::templateDragPayload(uuidFor(1), lower),
              QStringLiteral("template|00000000-0000-4000-8000-000000000001|ABCDEF01-2345-4678-89AB-CDEF01234567"));
}

TEST(TemplateScreenRules, EmptyStateFollowsReadingThenSearchThenScope) {
    TemplateLibraryState state;
    // Returns the whole empty state, not only its title. The scope and search it sets stay in the
    // state for the checks that follow.
    const auto titleFor = [&](TemplateLibraryScope scope, const QString& search) {
        state.setTemplateLibraryScope(scope);
        state.setTemplateSearchText(search);
        return R::templateEmptyState(state);
    };
    // A single space already counts as a search here, and the search wins over the favorites
    // scope. The list itself treats spaces as no search terms.
    const auto search = titleFor(TemplateLibraryScope::favorites, QStringLiteral(" "));
    EXPECT_EQ(search.title, QStringLiteral("검색 결과가 없습니다"));
    EXPECT_TRUE(search.offersSearchReset);
    EXPECT_EQ(search.accessibilityIdentifier, QStringLiteral("template-search-empty-state"));
    EXPECT_EQ(titleFor(TemplateLibraryScope::favorites, {}).icon, QStringLiteral("star"));
    EXPECT_EQ(titleFor(TemplateLibraryScope::recent, {}).title, QStringLiteral("사용한 템플릿이 여기에 표시됩니다"));
    const auto first = titleFor(TemplateLibraryScope::folder, {});
    // The folder and all scopes share the same invitation to save a first template.
    EXPECT_EQ(first, titleFor(TemplateLibraryScope::all, {}));
    EXPECT_EQ(first.title, QStringLiteral("첫 템플릿을 저장해 보세요"));
    EXPECT_TRUE(first.detail.contains(QStringLiteral("\u2018선택 영역 저장\u2019")));
    EXPECT_FALSE(first.offersSearchReset);

    // While the library is still being read it is not said to be empty; nor after a read that
    // failed, which the banner's heading tells instead, inviting no save, and counts nothing.
    MemoryFiles fs;
    // Having a store that is not loaded yet is what marks the library as being read. The checks
    // above had no store and so got the ordinary empty states.
    state.libraryStore = std::make_shared<TemplateLibraryStore>(QStringLiteral("/support/TemplateLibrary.json"), fs.access());
    EXPECT_EQ(titleFor(TemplateLibraryScope::all, {}).title, QStringLiteral("라이브러리를 읽는 중입니다"));
    EXPECT_EQ(titleFor(TemplateLibraryScope::all, QStringLiteral("x")).title, QStringLiteral("라이브러리를 읽는 중입니다"));
    EXPECT_TRUE(R::libraryIsBeingRead(state));
    EXPECT_FALSE(R::libraryCountsAreKnown(state));
    // An issue together with a store that never loaded means that the read failed, so the text
    // changes from reading to asking for attention.
    state.setLibraryIssue(QStringLiteral("이유"));
    // The failed read outranks the search: with or without a query the text is the same, and no
    // search reset is offered.
    for (const QString& query : {QString(), QStringLiteral("x")}) {
        const auto unread = titleFor(TemplateLibraryScope::all, query);
        EXPECT_EQ(unread.title, QStringLiteral("라이브러리를 확인해 주세요"));
        EXPECT_FALSE(unread.detail.contains(QStringLiteral("선택 영역 저장")));
        EXPECT_FALSE(unread.offersSearchReset);
    }
    EXPECT_FALSE(R::libraryCountsAreKnown(state));
    state.setLibraryIssue(std::nullopt);
    // Nothing is stored in the memory files, and loading still succeeds, as on a first start.
    ASSERT_TRUE(state.libraryStore->load());
    // Read on the file's thread, not yet in the window.
    state.setReadingLibrary(true);
    EXPECT_EQ(titleFor(TemplateLibraryScope::all, QStringLiteral("x")).title, QStringLiteral("라이브러리를 읽는 중입니다"));
    state.setReadingLibrary(false);
    EXPECT_FALSE(R::libraryIsBeingRead(state));
    EXPECT_TRUE(R::libraryCountsAreKnown(state));
    // Once reading is over, both answers are the same as those given before there was a store.
    EXPECT_EQ(titleFor(TemplateLibraryScope::all, {}), first);
    EXPECT_EQ(titleFor(TemplateLibraryScope::all, QStringLiteral("x")), search);
}

TEST(TemplateScreenRules, RecoveryBannerAndClearRecentsOffer) {
    TemplateLibraryState state;
    // A backup alone is no reason for a banner; an issue has to be set.
    EXPECT_EQ(R::libraryRecoveryBanner(state, true), std::nullopt);
    state.setLibraryIssue(QStringLiteral("이유"));
    EXPECT_EQ(R::libraryRecoveryBanner(state, false),
              (LibraryRecoveryBanner{QStringLiteral("라이브러리를 확인해 주세요"), QStringLiteral("이유"), false, false}));
    state.setLibraryHasUnsavedChanges(true);
    // With unsaved changes and a backup, the heading speaks of the changes, the detail keeps the
    // same reason, and both flags turn true.
    EXPECT_EQ(R::libraryRecoveryBanner(state, true),
              (LibraryRecoveryBanner{QStringLiteral("저장되지 않은 변경이 있습니다"), QStringLiteral("이유"), true, true}));

    state.setTemplateLibraryScope(TemplateLibraryScope::recent);
    // The scope is right, but the recents are still empty, so there is nothing to clear.
    EXPECT_FALSE(R::offersClearingRecents(state));
    state.setTemplateProductivity({{}, {uuidFor(99)}});  // offered even when it names nothing
    EXPECT_TRUE(R::offersClearingRecents(state));
    state.setTemplateLibraryScope(TemplateLibraryScope::all);
    // The recents are still filled; leaving their scope is enough to withdraw the offer.
    EXPECT_FALSE(R::offersClearingRecents(state));
}

TEST(TemplateScreenRules, ExportFileNamesAreSafeAndFit) {
    EXPECT_EQ(R::exportFileName(QStringLiteral("내 템플릿")), QStringLiteral("내 템플릿.json"));
    // The slash, the tab, the line break and the delete character each turn into one hyphen, the
    // last one included.
    EXPECT_EQ(R::exportFileName(QStringLiteral("a/b\tc\nd\u007f")), QStringLiteral("a-b-c-d-.json"));
    // 240 syllables of three bytes: 83 of them and ".json" fit in 255 bytes.
    const QString hangul = QStringLiteral("가").repeated(240);
    // 83 syllables take 249 bytes, and with the 5 of .json the name has 254. One more syllable
    // would make it 257.
    EXPECT_EQ(R::exportFileName(hangul), QStringLiteral("가").repeated(83) + QStringLiteral(".json"));
    // A letter and its accent are never parted.
    const QString accented = QStringLiteral("e\u0301").repeated(100);
    // Each pair takes 3 bytes, 1 for the letter and 2 for the accent. After 83 pairs one byte of
    // the 250 is left, enough for a bare e, which must not be taken without its accent.
    const QString cut = R::exportFileName(accented);
    EXPECT_EQ(cut, QStringLiteral("e\u0301").repeated(83) + QStringLiteral(".json"));
    // The limit counts UTF-8 bytes, not characters, so it has to be measured on the encoded name.
    EXPECT_LE(cut.toUtf8().size(), 255);
}

}  // namespace
