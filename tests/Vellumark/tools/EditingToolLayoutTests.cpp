/*
 * Checks how a layout of tool folders is built, repaired, turned into JSON and kept in a
 * preference store. Decoding and repairing are separate steps: decoding takes the bytes as
 * written, duplicates included, and repair then puts the tools in order. Loading joins the two and
 * works in memory, so the stored bytes stay as they were. Saving accepts a layout first and
 * reports the result of the file write later, through the queue. Most layout tests share the
 * counting helpers, which state the main rule: an offered tool stands in exactly one place, and a
 * tool that is not offered stands nowhere.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Vellumark/tools/EditingToolLayout.h"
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

// Keeps the folder order, so comparing the result checks the names and their sequence at once.
QStringList names(const EditingToolLayout& layout) {
    QStringList result;
    for (const auto& f : layout.folders) result << f.name;
    return result;
}

// How many times a tool stands anywhere in the layout.
int countOf(const EditingToolLayout& layout, Tool tool) {
    // Counts occurrences rather than folders: a tool listed twice in one folder and once in
    // another gives 3, so duplicates inside a single folder show up too.
    int n = 0;
    for (const auto& f : layout.folders) n += f.tools.count(tool);
    return n;
}
int countOf(const EditingToolLayout& layout, AI tool) {
    int n = 0;
    for (const auto& f : layout.folders) n += f.aiTools.count(tool);
    return n;
}

// Walks the full catalogues rather than the offered lists, so a tool that is no longer offered is
// caught as well: its expected count is 0, while an offered one must count exactly 1. This does
// not hold for a layout made up of AI folders alone, because local tools have no place there.
void expectInvariants(const EditingToolLayout& layout) {
    for (Tool t : allLocalEditingTools())
        EXPECT_EQ(countOf(layout, t), availableLocalEditingTools().contains(t) ? 1 : 0)
            << rawValue(t).toStdString();
    for (AI t : allAIToolKinds())
        EXPECT_EQ(countOf(layout, t), availableAIToolKinds().contains(t) ? 1 : 0)
            << rawValue(t).toStdString();
}

// Builds the standard layout twice, because fresh ids can only be seen by comparing two results.
// The folder names and icons are compared in order, so moving a category fails the test.
TEST(EditingToolLayout, StandardHasSevenFoldersInCategoryOrderWithNewIds) {
    const auto a = EditingToolLayout::standard();
    const auto b = EditingToolLayout::standard();
    EXPECT_EQ(names(a), (QStringList{"글자", "문단", "숫자", "기호", "변환", "설교 보조", "AI 도움"}));
    QStringList icons;
    for (const auto& f : a.folders) icons << f.icon;
    EXPECT_EQ(icons, (QStringList{"character", "paragraphsign", "number", "quote.opening",
                                  "arrow.left.arrow.right", "text.book.closed", "sparkles"}));
    // Index 6 is the last of the seven folders and the one AI folder; the same position in the two
    // layouts must carry different ids.
    for (qsizetype i = 0; i < a.folders.size(); ++i) {
        EXPECT_NE(a.folders[i].id, b.folders[i].id);
        EXPECT_EQ(a.folders[i].isAIFolder, i == 6);
    }
    EXPECT_EQ(a.folders.last().aiTools, availableAIToolKinds());
    EXPECT_EQ(a.folders.first().tools.first(), Tool::collapseSpaces);
    expectInvariants(a);
    EXPECT_TRUE(a.customNames.isEmpty() && a.customAINames.isEmpty());
}

// Each case holds a layout as it stands before the repair and a check that runs after it. Rules
// that apply to all the cases are tested in the loop at the end, so a check covers just what is
// special about its case.
TEST(EditingToolLayout, RepairTable) {
    struct Case {
        const char* what;
        EditingToolLayout layout;
        std::function<void(const EditingToolLayout&)> check;
    };
    // Gives the name of the first folder holding the tool, or a null string when no folder does.
    // Two folders may share a name, so a case that depends on which of them was chosen must also
    // look at the index.
    const auto folderWith = [](const EditingToolLayout& l, Tool t) -> QString {
        for (const auto& f : l.folders)
            if (f.tools.contains(t)) return f.name;
        return {};
    };
    std::vector<Case> cases;
    cases.push_back({"no AI folder: one is appended with every offered AI tool",
                     {{makeFolder("글자")}},
                     [](const EditingToolLayout& l) {
                         // A failed ASSERT leaves this lambda and not the whole test; it keeps the
                         // indexing below from running past the end.
                         ASSERT_EQ(l.folders.size(), 2);
                         EXPECT_TRUE(l.folders[1].isAIFolder);
                         EXPECT_EQ(l.folders[1].name, "AI 도움");
                         EXPECT_EQ(l.folders[1].icon, "sparkles");
                         EXPECT_EQ(l.folders[1].aiTools, availableAIToolKinds());
                     }});
    // Folder A already holds shorten. Repair leaves it in front and adds the offered kinds still
    // missing, so the size equals the offered count instead of one more. B stays empty, since one
    // place for a tool is enough.
    cases.push_back(
        {"two AI folders stay; missing AI tools go to the first",
         {{makeFolder("글자"), makeFolder("A", {}, {AI::shorten}, true), makeFolder("B", {}, {}, true)}},
         [](const EditingToolLayout& l) {
             ASSERT_EQ(l.folders.size(), 3);
             EXPECT_EQ(l.folders[1].aiTools.first(), AI::shorten);
             EXPECT_EQ(l.folders[1].aiTools.size(), availableAIToolKinds().size());
             EXPECT_TRUE(l.folders[2].aiTools.isEmpty());
         }});
    // The first place wins in folder order, then in list order: trimLines stands twice in X and
    // once in Y, and the entry at the front of X is the one that stays. The same goes for polish,
    // which keeps its place in Y although Y is not an AI folder, and so disappears from the real
    // AI folder after it.
    cases.push_back({"duplicates keep their first place; unoffered tools go",
                     {{makeFolder("X", {Tool::trimLines, Tool::straightQuotes, Tool::trimLines}),
                       makeFolder("Y", {Tool::trimLines, Tool::applyPurpleAIRevision},
                                  {AI::applySuggestions, AI::polish}),
                       makeFolder("AI", {}, {AI::polish}, true)}},
                     [&](const EditingToolLayout& l) {
                         EXPECT_EQ(l.folders[0].tools.first(), Tool::trimLines);
                         EXPECT_FALSE(l.folders[1].tools.contains(Tool::trimLines));
                         EXPECT_EQ(l.folders[1].aiTools, QList<AI>{AI::polish});
                         EXPECT_FALSE(l.folders[2].aiTools.contains(AI::polish));
                     }});
    // Two folders are named "문단", and the AI one comes first. The name alone would pick index 1,
    // so the expected index 2 shows that the AI flag is looked at as well.
    cases.push_back({"a missing tool goes to the folder named exactly like its category, never an AI one",
                     {{makeFolder("글자 "), makeFolder("문단", {}, {}, true), makeFolder("문단"),
                       makeFolder("x", {}, {}, true)}},
                     [&](const EditingToolLayout& l) {
                         EXPECT_EQ(folderWith(l, Tool::joinLines), "문단");
                         EXPECT_TRUE(l.folders[2].tools.contains(Tool::joinLines));
                         EXPECT_TRUE(l.folders[1].tools.isEmpty());
                         // "글자 " is not "글자": text tools land in the first non-AI folder.
                         EXPECT_EQ(l.folders[0].tools.first(), Tool::collapseSpaces);
                         EXPECT_EQ(folderWith(l, Tool::pdfCleanup), "문단");
                     }});
    // Local tools are not forced into an AI folder, and repair does not create a normal folder for
    // them. The layout stays at one folder that holds the offered AI tools.
    cases.push_back({"all folders AI folders: local tools stay out",
                     {{makeFolder("AI", {}, {}, true)}},
                     [](const EditingToolLayout& l) {
                         ASSERT_EQ(l.folders.size(), 1);
                         EXPECT_TRUE(l.folders[0].tools.isEmpty());
                         EXPECT_EQ(l.folders[0].aiTools, availableAIToolKinds());
                     }});
    // The cases are taken by reference because repair changes the layout in place. The folders are
    // copied beforehand, so the old ids, names and flags can still be compared afterwards.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = c.layout.folders;
        c.layout.repair();
        c.check(c.layout);
        // Leaves out the layout whose single folder is an AI folder: its local tools count 0
        // there, which the shared rule would reject.
        if (c.layout.folders.size() > 1 || !c.layout.folders[0].isAIFolder) expectInvariants(c.layout);
        // Runs over the old folders only, so repair may append a folder at the end but may not
        // remove, reorder, rename or renumber an existing one.
        for (qsizetype i = 0; i < before.size(); ++i) {
            EXPECT_EQ(c.layout.folders[i].id, before[i].id);
            EXPECT_EQ(c.layout.folders[i].name, before[i].name);
            EXPECT_EQ(c.layout.folders[i].isAIFolder, before[i].isAIFolder);
        }
    }
}

// straightQuotes and applyParentheticalSuggestions are not offered, so their texts go, while the
// one for trimLines stays. The text for AI::applySuggestions stays too, although that kind is
// itself removed from folders by repair.
TEST(EditingToolLayout, RepairDropsTextsOfUnofferedLocalToolsOnly) {
    auto layout = EditingToolLayout::standard();
    layout.customNames = {{Tool::straightQuotes, "곧은"}, {Tool::trimLines, "줄"}};
    layout.customDescriptions = {{Tool::applyParentheticalSuggestions, "x"}};
    layout.customAINames = {{AI::applySuggestions, "남음"}};
    layout.repair();
    EXPECT_EQ(layout.customNames, (QMap<Tool, QString>{{Tool::trimLines, "줄"}}));
    EXPECT_TRUE(layout.customDescriptions.isEmpty());
    EXPECT_EQ(layout.customAINames.value(AI::applySuggestions), "남음");
}

// The layout deliberately lacks most tools. It still has to come back equal, which shows that
// neither encoding nor decoding repairs anything on the way.
TEST(EditingToolLayout, StoredFormRoundTripsWithFlatMaps) {
    EditingToolLayout layout{
        {{QUuid::createUuid(), "글자", "character", {Tool::collapseSpaces, Tool::trimLines}, {}, false},
         {QUuid::createUuid(), "AI 도움", "sparkles", {}, {AI::polish, AI::shorten}, true}},
        {{Tool::trimLines, "줄 끝 정리"}},
        {},
        {},
        {}};
    const QByteArray bytes = layout.encoded();
    // The stored form is compact JSON on one line.
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // A map is stored as a flat array in which keys and values alternate, not as a JSON object:
    // one entry gives two elements.
    EXPECT_EQ(root["customNames"].toArray(), (QJsonArray{"trimLines", "줄 끝 정리"}));
    EXPECT_EQ(root["customAIDescriptions"].toArray(), QJsonArray{});
    const QJsonObject first = root["folders"].toArray()[0].toObject();
    // An empty tool list and a false flag are written out too, so a folder has six keys whatever
    // it contains.
    EXPECT_EQ(first.keys().size(), 6);
    EXPECT_EQ(first["id"].toString(), uuidString(layout.folders[0].id));
    // Ids are written in upper case. QUuid prints lower case by itself, so the text has to come
    // from uuidString.
    EXPECT_EQ(first["id"].toString(), first["id"].toString().toUpper());
    EXPECT_EQ(root["folders"].toArray()[1].toObject()["aiTools"].toArray()[0].toString(),
              rawValue(AI::polish));
    EXPECT_EQ(EditingToolLayout::decoded(bytes), layout);
}

// What reading requires is a folders array and a string name in each folder; other fields may be
// missing or null. A field of the wrong type makes the whole layout unreadable, and so does a map
// array of odd length, whose last key has no value. An id in braces is refused too, although QUuid
// would accept that form.
TEST(EditingToolLayout, ReadingTable) {
    const QString id = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    struct Case {
        const char* json;
        bool readable;
    };
    const Case cases[] = {
        {R"({"folders":[{"name":"a"}]})", true},
        {R"({"folders":[{"name":"a","id":null,"icon":null,"tools":null}],"customNames":null})", true},
        {R"({"folders":[]})", true},
        {R"([])", false},
        {R"({})", false},
        {R"({"folders":[{"icon":"x"}]})", false},
        {R"({"folders":[{"name":3}]})", false},
        {R"({"folders":[{"name":"a","id":"nope"}]})", false},
        {R"({"folders":[{"name":"a","id":"{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"}]})", false},
        {R"({"folders":[{"name":"a","isAIFolder":"yes"}]})", false},
        {R"({"folders":[{"name":"a","tools":[1]}]})", false},
        {R"({"folders":[{"name":"a"}],"customNames":["trimLines"]})", false},
        {R"({"folders":["a"]})", false},
        {"not json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EditingToolLayout::decoded(c.json).has_value(), c.readable) << c.json;

    // Leaves out icon and isAIFolder to show their defaults, gives the id in lower case, and names
    // trimLines twice in the map. The pairs are read from left to right, so "x" is replaced by
    // "y".
    const auto read = EditingToolLayout::decoded(
        QString(R"({"folders":[{"name":"a","id":"%1","tools":["trimLines","trimLines"]}],)"
                R"("customNames":["trimLines","x","trimLines","y"]})")
            .arg(id.toLower())
            .toUtf8());
    // The lines below dereference the optional, so the test has to stop here if reading failed.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->folders[0].id, QUuid(id));
    EXPECT_EQ(read->folders[0].icon, "folder");
    EXPECT_FALSE(read->folders[0].isAIFolder);
    EXPECT_EQ(read->folders[0].tools.size(), 2);  // repair, not reading, removes the second
    EXPECT_EQ(read->customNames.value(Tool::trimLines), "y");
}

// A name from another catalogue costs only that entry, never the person's whole layout.
TEST(EditingToolLayout, UnknownToolNamesDropOnlyTheirEntry) {
    // An unknown string is dropped and its neighbours keep their order, unlike a number in the
    // same list, which makes the layout unreadable. In the maps the value goes together with its
    // unknown key, so the pairs after it do not shift.
    const auto read = EditingToolLayout::decoded(
        R"({"folders":[{"name":"내 폴더","tools":["trimLines","futureTool","collapseSpaces"],"aiTools":["미래 도구","요약"]}],)"
        R"("customNames":["futureTool","a","trimLines","줄"],"customAINames":["미래 도구","b"]})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->folders[0].name, "내 폴더");
    EXPECT_EQ(read->folders[0].tools, (QList<Tool>{Tool::trimLines, Tool::collapseSpaces}));
    // The expected count follows the catalogue: 1 if "요약" is the raw value of an AI kind,
    // otherwise 0.
    EXPECT_EQ(read->folders[0].aiTools.size(), aiToolKindFromRawValue("요약") ? 1 : 0);
    EXPECT_EQ(read->customNames, (QMap<Tool, QString>{{Tool::trimLines, "줄"}}));
    EXPECT_TRUE(read->customAINames.isEmpty());
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty store of its
// own.
class EditingToolLayoutStoreTest : public ::testing::Test {
protected:
    std::unique_ptr<PreferenceStore> store = PreferenceStore::inMemory();
};

TEST_F(EditingToolLayoutStoreTest, NothingStoredGivesStandardAndStoresNothing) {
    const auto layout = EditingToolLayoutStore::load(*store);
    EXPECT_EQ(names(layout), names(EditingToolLayout::standard()));
    // Loading must not store the standard layout, so a missing key still means that nothing was
    // saved.
    EXPECT_FALSE(store->contains("editingToolLayout.v1"));
}

TEST_F(EditingToolLayoutStoreTest, UnreadableValueGivesStandardAndStaysStored) {
    // One element in customNames is a key without a value, so the whole text is unreadable. The
    // result is then the standard seven folders, and not the one folder "a" with repairs.
    store->setData("editingToolLayout.v1", "{\"folders\":[{\"name\":\"a\"}],\"customNames\":[\"x\"]}");
    const auto layout = EditingToolLayoutStore::load(*store);
    EXPECT_EQ(layout.folders.size(), 7);
    EXPECT_EQ(store->dataValue("editingToolLayout.v1"),
              QByteArray("{\"folders\":[{\"name\":\"a\"}],\"customNames\":[\"x\"]}"));
}

// A layout written by a newer version keeps the entries this one cannot read until the
// person changes the layout.
TEST_F(EditingToolLayoutStoreTest, LoadRepairsInMemoryAndNeverWrites) {
    const QByteArray stored =
        R"({"folders":[{"id":"0F3C2B1A-9D8E-4F70-8A6B-5C4D3E2F1A0B","name":"글자","tools":["trimLines","futureTool"]}]})";
    store->setData("editingToolLayout.v1", stored);
    // The counter is connected after the value has been stored, so that write is not counted and a
    // signal can only come from loading.
    int changes = 0;
    QObject::connect(store.get(), &PreferenceStore::changed, [&] { ++changes; });
    const auto layout = EditingToolLayoutStore::load(*store);
    // One folder comes from the stored text and the second is the AI folder that repair appends.
    // Both exist only in memory, as the unchanged bytes below show.
    ASSERT_EQ(layout.folders.size(), 2);
    EXPECT_EQ(layout.folders[0].id, QUuid("0F3C2B1A-9D8E-4F70-8A6B-5C4D3E2F1A0B"));
    EXPECT_TRUE(layout.folders[1].isAIFolder);
    EXPECT_EQ(store->dataValue("editingToolLayout.v1"), stored);
    EXPECT_EQ(changes, 0);
}

// There are two ways to fail. A store whose file cannot be written still accepts the layout, and
// the failure arrives later through whenWritten; a read-only store refuses at once, with false
// from save.
TEST(EditingToolLayoutStore, SaveReportsAFileThatCannotBeWritten) {
    QTemporaryDir dir;
    ManualMainQueue queue;
    PreferenceStore good(dir.filePath("ok/prefs.json"), &queue);
    PreferenceStore bad(test::unwritablePreferenceFile(dir), &queue);
    const auto layout = EditingToolLayout::standard();
    QObject context;
    QList<bool> written;
    for (PreferenceStore* store : {&good, &bad}) {
        EXPECT_TRUE(EditingToolLayoutStore::save(*store, layout));
        store->whenWritten(&context, [&](bool ok) { written.append(ok); });
    }
    // The results are delivered through the manual queue, so it has to run before they are
    // compared. They come in the order in which the stores were saved: good, then bad.
    queue.runPending();
    EXPECT_EQ(written, (QList<bool>{true, false}));
    EXPECT_TRUE(QFile::exists(dir.filePath("ok/prefs.json")));
    // Opens the file that the good store has just written, so this check has to come after the
    // queue has run.
    EXPECT_FALSE(
        EditingToolLayoutStore::save(*PreferenceStore::openReadOnly(dir.filePath("ok/prefs.json")), layout));
}

}  // namespace
}  // namespace vm
