/*
 * These GoogleTest cases pin down how a template library takes in imported folders, finds entries
 * by identifier and describes edits. Each import test feeds incoming folders, an existing library
 * and a conflict policy to planImport, then checks the proposed folder list along with the outcome
 * recorded for an incoming folder. The small library from base() is the shared starting point, so
 * the numeric IDs and names in the tables matter only by whether they occur in it. Korean messages
 * are compared as exact text, so rewording one in the editor means changing it here too.
 */
#include <gtest/gtest.h>

#include "Vellumark/templates/TemplateLibraryCodec.h"
#include "Vellumark/templates/TemplateLibraryEditor.h"
#include "tests/Vellumark/templates/TemplateTestSupport.h"

using namespace vm;
using namespace vm::test;

namespace {

// Expected when replace finds two targets: the name matches one folder and the ID another.
const QString kAmbiguous = QStringLiteral(
    "가져올 폴더의 이름과 ID가 서로 다른 기존 폴더를 가리킵니다. 이름 변경 방식으로 가져와 주세요.");
// Expected when replacing would leave an ID in use twice, because an existing folder that stays
// also holds it.
const QString kEntangled = QStringLiteral(
    "가져올 폴더의 하위 템플릿 ID가 다른 기존 폴더와 겹칩니다. 이름 변경 방식으로 가져와 주세요.");
const QString kAddedClean = QStringLiteral("충돌 없이 새 폴더로 추가합니다.");

using Action = TemplateImportAction;
using Policy = ImportConflictPolicy;

// The library: "주일" (folder 1, templates 11 and 12) and "수요" (folder 2, template 21).
QList<TemplateFolder> base() {
    return {makeFolder(1, "주일", {makeTemplate(11, "대표 기도"), makeTemplate(12, "광고")}),
            makeFolder(2, "수요", {makeTemplate(21, "찬양")})};
}

// Folder and template IDs go into one set because the import rules compare them across kinds: a
// folder ID may collide with a template ID and the other way round.
QSet<QUuid> allIDs(const QList<TemplateFolder>& folders) {
    QSet<QUuid> ids;
    for (const auto& f : folders) {
        ids.insert(f.id);
        for (const auto& t : f.templates) ids.insert(t.id);
    }
    return ids;
}

// Runs a plan that is expected to succeed. It uses EXPECT_TRUE because GoogleTest's ASSERT macros
// need a function returning void; after a failure the caller goes on with a default-constructed
// plan. Tests that expect a refusal call planImport directly instead.
TemplateImportPlan plan(const QList<TemplateFolder>& incoming, Policy policy,
                        const QList<TemplateFolder>& into = base()) {
    auto result = TemplateLibraryEditor::planImport(incoming, into, policy, uuidFor(777));
    EXPECT_TRUE(result.has_value()) << result.error().description().toStdString();
    return result.value_or(TemplateImportPlan{});
}

}  // namespace

// One incoming folder against the library, for each kind of collision and each policy.
TEST(TemplateLibraryEditor, EachPolicyTreatsEachCollisionAsSpecified) {
    struct Case {
        const char* label;
        TemplateFolder incoming;
        Policy policy;
        Action action;
        QString reason;
        QString finalName;
    };
    // Folder ID 5, template ID 51 and this name are all absent from base(), so each fixture below
    // collides only in the way its own name says.
    const TemplateFolder free = makeFolder(5, "새 폴더", {makeTemplate(51, "T")});
    const TemplateFolder sameName = makeFolder(5, "주일", {makeTemplate(51, "T")});
    const TemplateFolder sameID = makeFolder(1, "다른 이름", {makeTemplate(51, "T")});
    // 21 is the ID of a template inside folder 2, so this folder collides across kinds while its
    // name stays free.
    const TemplateFolder idOfTemplate = makeFolder(21, "새 폴더", {});
    const TemplateFolder templateHasFolderID = makeFolder(5, "새 폴더", {makeTemplate(2, "T")});
    const TemplateFolder templateHasTemplateID = makeFolder(5, "새 폴더", {makeTemplate(12, "T")});
    // Under rename, an ID collision alone keeps the name and the action stays add; only a taken
    // name gives the rename action. Skip reacts to a collision of any kind listed here, including
    // one template ID.
    const Case cases[] = {
        {"free, rename", free, Policy::rename, Action::add, kAddedClean, "새 폴더"},
        {"free, replace", free, Policy::replace, Action::add, "교체할 충돌이 없어 새 폴더로 추가합니다.",
         "새 폴더"},
        {"free, skip", free, Policy::skip, Action::add, kAddedClean, "새 폴더"},
        {"name, rename", sameName, Policy::rename, Action::rename,
         "같은 폴더 이름이 있어 ‘주일 (2)’으로 추가합니다.", "주일 (2)"},
        {"name, replace", sameName, Policy::replace, Action::replace,
         "같은 이름 또는 ID의 기존 폴더를 교체합니다.", "주일"},
        {"name, skip", sameName, Policy::skip, Action::skip, "폴더 이름가 겹쳐 폴더 전체를 건너뜁니다.",
         "주일"},
        {"folder ID, rename", sameID, Policy::rename, Action::add,
         "기존 항목과 ID가 겹쳐 새 ID의 사본으로 추가합니다.", "다른 이름"},
        {"folder ID, replace", sameID, Policy::replace, Action::replace,
         "같은 이름 또는 ID의 기존 폴더를 교체합니다.", "다른 이름"},
        {"folder ID, skip", sameID, Policy::skip, Action::skip,
         "폴더 ID와 기존 폴더 ID가 겹쳐 폴더 전체를 건너뜁니다.", "다른 이름"},
        {"folder ID of a template, rename", idOfTemplate, Policy::rename, Action::add, kAddedClean,
         "새 폴더"},
        {"folder ID of a template, skip", idOfTemplate, Policy::skip, Action::skip,
         "폴더 ID와 기존 템플릿 ID가 겹쳐 폴더 전체를 건너뜁니다.", "새 폴더"},
        {"template ID of a folder, skip", templateHasFolderID, Policy::skip, Action::skip,
         "하위 템플릿 ID와 기존 폴더 ID가 겹쳐 폴더 전체를 건너뜁니다.", "새 폴더"},
        {"template ID of a template, rename", templateHasTemplateID, Policy::rename, Action::add, kAddedClean,
         "새 폴더"},
        {"template ID of a template, skip", templateHasTemplateID, Policy::skip, Action::skip,
         "하위 템플릿 ID와 기존 템플릿 ID가 겹쳐 폴더 전체를 건너뜁니다.", "새 폴더"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto p = plan({c.incoming}, c.policy);
        ASSERT_EQ(p.outcomes.size(), 1);
        const auto& o = p.outcomes.first();
        EXPECT_EQ(o.action, c.action);
        EXPECT_EQ(o.reason, c.reason);
        // The outcome keeps the ID and name from the file, even when the placed folder received
        // new ones.
        EXPECT_EQ(o.incomingFolderID, c.incoming.id);
        EXPECT_EQ(o.originalName, c.incoming.name);
        EXPECT_EQ(o.finalName, c.finalName);
        EXPECT_EQ(o.incomingTemplateCount, c.incoming.templates.size());
        EXPECT_EQ(p.id, uuidFor(777));
        EXPECT_EQ(p.policy, c.policy);
        // The plan carries its inputs unchanged next to the proposal, whatever the policy did with
        // them.
        EXPECT_EQ(p.incoming, QList{c.incoming});
        EXPECT_EQ(p.base, base());

        switch (c.policy) {
            case Policy::rename: {  // always a copy with fresh identifiers, after the library
                // Two library folders plus the copy make three; rename never drops the incoming
                // folder in these rows.
                ASSERT_EQ(p.proposedFolders.size(), 3);
                const TemplateFolder& copy = p.proposedFolders.last();
                EXPECT_EQ(copy.name, c.finalName);
                // New IDs are required even when nothing collides, as in the "free, rename" row,
                // so the copy may share none with the file or the library.
                EXPECT_FALSE(allIDs({c.incoming}).intersects(allIDs({copy})));
                EXPECT_FALSE(allIDs(base()).intersects(allIDs({copy})));
                ASSERT_EQ(copy.templates.size(), c.incoming.templates.size());
                for (qsizetype i = 0; i < copy.templates.size(); ++i) {
                    // Putting the original ID back lets one equality check cover every other
                    // compared field, so a field lost in copying is caught.
                    SavedTemplate sameFields = copy.templates[i];
                    sameFields.id = c.incoming.templates[i].id;
                    EXPECT_EQ(sameFields, c.incoming.templates[i]);
                }
                break;
            }
            case Policy::replace:
            case Policy::skip:
                if (c.action == Action::skip) {
                    EXPECT_EQ(p.proposedFolders, base());
                } else if (c.action == Action::add) {
                    // Unlike rename, an add under these two policies keeps the incoming IDs as
                    // they are.
                    EXPECT_EQ(p.proposedFolders, base() + QList{c.incoming});
                } else {  // in the place of folder 1, with its own identifiers and name
                    EXPECT_EQ(p.proposedFolders, (QList{c.incoming, base()[1]}));
                    // Folder 1 held templates 11 and 12, so two are removed although the incoming
                    // folder brings only one.
                    EXPECT_EQ(o.removedExistingTemplateCount, 2);
                }
                break;
        }
        if (c.action != Action::replace) {
            EXPECT_EQ(o.removedExistingTemplateCount, 0);
        }
    }
}

// Every folder collides with itself by name, folder ID and template IDs at once, which shows how
// each policy treats combined collisions and how the plan's totals add up.
TEST(TemplateLibraryEditor, ImportingTheLibrarysOwnExport) {
    const auto rename = plan(base(), Policy::rename);
    EXPECT_EQ(rename.proposedFolders.mid(0, 2), base());
    ASSERT_EQ(rename.proposedFolders.size(), 4);
    EXPECT_EQ(rename.proposedFolders[2].name, QStringLiteral("주일 (2)"));
    EXPECT_EQ(rename.proposedFolders[3].name, QStringLiteral("수요 (2)"));
    EXPECT_EQ(rename.renamedFolderCount(), 2);
    EXPECT_EQ(rename.outcomes[1].reason, QStringLiteral("같은 폴더 이름이 있어 ‘수요 (2)’으로 추가합니다."));
    // Two templates from the first folder and one from the second are applied; under skip the
    // total is zero.
    EXPECT_EQ(rename.appliedTemplateCount(), 3);

    const auto skip = plan(base(), Policy::skip);
    EXPECT_EQ(skip.proposedFolders, base());
    EXPECT_EQ(skip.skippedFolderCount(), 2);
    EXPECT_EQ(skip.appliedTemplateCount(), 0);
    // All collision kinds are listed in one reason, in the order name, folder ID, template ID.
    EXPECT_EQ(skip.outcomes[0].reason, QStringLiteral("폴더 이름, 폴더 ID와 기존 폴더 ID, 하위 템플릿 ID와 "
                                                      "기존 템플릿 ID가 겹쳐 폴더 전체를 건너뜁니다."));
    // Without templates the third kind drops out of the reason, while the name and folder ID still
    // match folder 2.
    const auto emptyFolder = plan({makeFolder(2, "수요")}, Policy::skip);
    EXPECT_EQ(emptyFolder.outcomes[0].reason,
              QStringLiteral("폴더 이름, 폴더 ID와 기존 폴더 ID가 겹쳐 폴더 전체를 건너뜁니다."));

    const auto replace = plan(base(), Policy::replace);
    // Replacing with identical content leaves the list equal, yet both folders still count as
    // replaced and their old templates as removed.
    EXPECT_EQ(replace.proposedFolders, base());
    EXPECT_EQ(replace.replacedFolderCount(), 2);
    EXPECT_EQ(replace.outcomes[0].removedExistingTemplateCount, 2);
    EXPECT_EQ(replace.outcomes[1].removedExistingTemplateCount, 1);
    EXPECT_EQ(replace.addedFolderCount(), 0);
}

TEST(TemplateLibraryEditor, LaterFoldersOfTheFileSeeTheFoldersPlacedBeforeThem) {
    const QList<TemplateFolder> library = {makeFolder(1, "B")};
    // The first "B" meets the library's "B" and becomes "B (2)". The second folder's own name is
    // free in the library but was just taken by the first, so it becomes "B (2) (2)". Checking
    // against the original library alone would give two folders the same name.
    const auto p = plan({makeFolder(5, "B"), makeFolder(6, "B (2)")}, Policy::rename, library);
    EXPECT_EQ(p.outcomes[0].finalName, QStringLiteral("B (2)"));
    EXPECT_EQ(p.outcomes[1].finalName, QStringLiteral("B (2) (2)"));
}

TEST(TemplateLibraryEditor, ReplaceRefusesAmbiguousOrEntangledFolders) {
    struct Case {
        const char* label;
        TemplateFolder incoming;
        QString expected;
    };
    // Folder 2 named "주일" points at both library folders, and replacing either would leave a
    // duplicate name or ID. In the last row folder 1 is the clear target, but template 21 also
    // lives in folder 2, which would stay.
    const Case cases[] = {
        {"name of one folder, identifier of another", makeFolder(2, "주일"), kAmbiguous},
        {"no match, a template of an existing folder", makeFolder(5, "새 폴더", {makeTemplate(21, "T")}),
         kEntangled},
        {"no match, identifier of an existing template", makeFolder(11, "새 폴더"), kEntangled},
        {"matches one folder, holds a template of the other", makeFolder(1, "주일", {makeTemplate(21, "T")}),
         kEntangled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result =
            TemplateLibraryEditor::planImport({c.incoming}, base(), Policy::replace, uuidFor(777));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), TemplateLibraryError::invalid(c.expected));
    }
    // Its own templates moving into the replacement is fine.
    EXPECT_EQ(
        plan({makeFolder(1, "주일", {makeTemplate(12, "광고")})}, Policy::replace).replacedFolderCount(), 1);
}

TEST(TemplateLibraryEditor, PlanningChecksBothLibrariesAndTheResult) {
    // Exactly at the limit: 1,000 folders named "0" to "999" with IDs 1000 to 1999. The library is
    // valid by itself, and one more folder makes 1,001.
    QList<TemplateFolder> full;
    for (int i = 0; i < 1000; ++i) full.append(makeFolder(1000 + i, QString::number(i)));
    struct Case {
        const char* label;
        QList<TemplateFolder> incoming;
        QList<TemplateFolder> into;
        QString expected;
    };
    // The last row has valid input on both sides, but the suffix " (2)" turns 240 characters into
    // 244, so only a check of the result can refuse it.
    const Case cases[] = {
        {"invalid file",
         {makeFolder(5, "A"), makeFolder(6, "A")},
         base(),
         "폴더의 ID 또는 이름이 중복됩니다. 원본 백업을 확인해 주세요."},
        {"empty file", {}, base(), "라이브러리는 1~1,000개의 폴더를 포함해야 합니다."},
        {"invalid library", {makeFolder(5, "A")}, {}, "라이브러리는 1~1,000개의 폴더를 포함해야 합니다."},
        {"result over 1,000 folders",
         {makeFolder(5, "A")},
         full,
         "라이브러리는 1~1,000개의 폴더를 포함해야 합니다."},
        {"renamed name over 240 characters",
         {makeFolder(5, QString(240, 'n'))},
         {makeFolder(1, QString(240, 'n'))},
         "폴더와 템플릿 이름은 1~240자여야 합니다."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto result =
            TemplateLibraryEditor::planImport(c.incoming, c.into, Policy::rename, uuidFor(777));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().description(), c.expected);
    }
    // Everything skipped is a valid plan.
    EXPECT_EQ(plan({makeFolder(5, "0")}, Policy::skip, full).proposedFolders, full);
}

TEST(TemplateLibraryEditor, UniqueNameAppendsTheFirstFreeNumber) {
    struct Case {
        QString name;
        QStringList existing;
        QString expected;
    };
    // The gap at 3 is filled rather than continuing after 4, and an existing suffix counts as part
    // of the name. Case and trailing spaces make names differ. The "%1" row guards against chained
    // QString::arg calls: with the pattern "%1 (%2)", inserting the name "%1" first would let the
    // next call replace it with the number.
    const Case cases[] = {
        {"A", {}, "A"},
        {"A", {"A", "A (2)", "A (4)"}, "A (3)"},
        {"A (2)", {"A (2)"}, "A (2) (2)"},
        {"a", {"A"}, "a"},
        {"A", {"A "}, "A"},
        {"한", {QStringLiteral("\u1112\u1161\u11ab")}, "한 (2)"},  // canonically the same name
        {"%1", {"%1"}, "%1 (2)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TemplateLibraryEditor::uniqueName(c.name, c.existing), c.expected) << c.name.toStdString();
    }
}

TEST(TemplateLibraryEditor, LookupsNeedExactlyOneMatch) {
    QList<TemplateFolder> folders = base();
    EXPECT_EQ(TemplateLibraryEditor::folderIndex(uuidFor(2), folders), 1);
    // A location is the folder index followed by the template index within that folder.
    EXPECT_EQ(TemplateLibraryEditor::templateLocation(uuidFor(12), folders), (TemplateLocation{0, 1}));
    EXPECT_EQ(TemplateLibraryEditor::templateLocation(uuidFor(21), folders), (TemplateLocation{1, 0}));

    folders.append(makeFolder(2, "또", {makeTemplate(12, "또")}));  // breaks the library rules
    const QString folderMessage = QStringLiteral("폴더를 하나로 식별할 수 없어 변경을 중단했습니다.");
    const QString templateMessage = QStringLiteral("템플릿을 하나로 식별할 수 없어 변경을 중단했습니다.");
    // ID 2 now occurs twice, 99 does not occur, and 12 belongs only to templates, which a folder
    // lookup must not accept. All three give the same message.
    for (int id : {2, 99, 12}) {
        SCOPED_TRACE(id);
        const auto index = TemplateLibraryEditor::folderIndex(uuidFor(id), folders);
        ASSERT_FALSE(index.has_value());
        EXPECT_EQ(index.error().description(), folderMessage);
    }
    // The mirror image: 12 is duplicated, 99 is absent and 2 belongs only to folders.
    for (int id : {12, 99, 2}) {
        SCOPED_TRACE(id);
        const auto location = TemplateLibraryEditor::templateLocation(uuidFor(id), folders);
        ASSERT_FALSE(location.has_value());
        EXPECT_EQ(location.error().description(), templateMessage);
    }
}

TEST(ImportConflictPolicy, RawValuesAreTheLabelsInOrder) {
    QStringList labels;
    for (auto policy : ImportConflictPolicies::kAllCases) {
        labels.append(ImportConflictPolicies::rawValue(policy));
        // The round trip would fail if two policies shared a label.
        EXPECT_EQ(ImportConflictPolicies::fromRawValue(labels.last()), policy);
    }
    EXPECT_EQ(labels, (QStringList{"중복 이름 자동 변경", "기존 항목 교체", "중복 항목 건너뛰기"}));
    // Policies are parsed from their Korean labels, so an English word gives nullopt, whereas
    // actions use English words as raw values.
    EXPECT_EQ(ImportConflictPolicies::fromRawValue(QStringLiteral("rename")), std::nullopt);
    EXPECT_EQ(TemplateImportActions::fromRawValue(QStringLiteral("replace")), TemplateImportAction::replace);
    EXPECT_EQ(TemplateImportActions::rawValue(TemplateImportAction::skip), QStringLiteral("skip"));
}

// What a person is told is not yet saved names the folders an edit touched.
TEST(TemplateLibraryEditor, DescribesTheFoldersAnEditChanged) {
    // Each edit works on a fresh copy of the library, so rows cannot influence one another.
    const auto edited = [](const std::function<void(QList<TemplateFolder>&)>& change) {
        QList<TemplateFolder> folders = base();
        change(folders);
        return folders;
    };
    struct Case {
        const char* label;
        QList<TemplateFolder> after;
        QStringList described;
    };
    // A renamed folder appears under its new name and a deleted one under its old name. Moving a
    // template names both the source and the target folder, and a template edit names its folder
    // rather than the template. A pure reorder gives one general entry without folder names.
    const Case cases[] = {
        {"nothing", base(), {}},
        {"a folder made", edited([](auto& f) { f.append(makeFolder(3, "D1")); }), {"‘D1’ 폴더"}},
        {"a folder renamed", edited([](auto& f) { f[1].name = "수요 저녁"; }), {"‘수요 저녁’ 폴더"}},
        {"a template renamed", edited([](auto& f) { f[0].templates[1].name = "알림"; }), {"‘주일’ 폴더"}},
        {"a template moved", edited([](auto& f) { f[1].templates.append(f[0].templates.takeFirst()); }),
         {"‘주일’ 폴더", "‘수요’ 폴더"}},
        {"a folder deleted", edited([](auto& f) { f.removeFirst(); }), {"‘주일’ 폴더 삭제"}},
        {"folders reordered", edited([](auto& f) { f.move(1, 0); }), {"폴더 순서"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TemplateLibraryEditor::describeChanges(base(), c.after), c.described);
    }
}
