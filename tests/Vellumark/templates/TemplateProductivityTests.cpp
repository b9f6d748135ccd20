#include <gtest/gtest.h>

#include "Vellumark/templates/TemplateProductivity.h"
#include "platform/core/Encoding.h"
#include "platform/core/PreferenceStore.h"
#include "tests/Vellumark/templates/TemplateTestSupport.h"

using namespace vm;
using namespace vm::test;
using namespace Qt::StringLiterals;

namespace {

QList<QUuid> ids(std::initializer_list<int> numbers) {
    QList<QUuid> out;
    for (int n : numbers) out.append(uuidFor(n));
    return out;
}

QVariantList texts(const QList<QUuid>& list) {
    QVariantList out;
    for (const QUuid& id : list) out.append(uuidString(id));
    return out;
}

}  // namespace

TEST(TemplateProductivity, RecordingAUseMovesItToTheFrontAndKeepsTwentyFour) {
    TemplateProductivity p;
    p.recentIDs = ids({1, 2, 3, 4});
    p.recordUse(uuidFor(3));
    EXPECT_EQ(p.recentIDs, ids({3, 1, 2, 4}));

    p.recentIDs.clear();
    for (int n = 1; n <= 25; ++n) p.recordUse(uuidFor(n));
    ASSERT_EQ(p.recentIDs.size(), 24);
    EXPECT_EQ(p.recentIDs.first(), uuidFor(25));
    EXPECT_EQ(p.recentIDs.last(), uuidFor(2));  // the oldest, 1, dropped
}

TEST(TemplateProductivity, LoadSkipsInvalidTextsAndRepeatsAndKeepsTwentyFour) {
    auto prefs = PreferenceStore::inMemory();
    QVariantList recents = texts(ids({1, 2}));
    recents.insert(1, QStringLiteral("not a uuid"));
    recents.append(uuidString(uuidFor(1)).toLower());  // a repeat in the other case: the first wins
    recents.append(uuidString(uuidFor(3)));
    prefs->setArray(TemplateProductivityStore::kRecentsKey, recents);
    prefs->setArray(TemplateProductivityStore::kFavoritesKey,
                    {uuidString(uuidFor(7)), QStringLiteral("{bad}")});
    auto loaded = TemplateProductivityStore::load(*prefs);
    EXPECT_EQ(loaded.recentIDs, ids({1, 2, 3}));
    EXPECT_EQ(loaded.favoriteIDs, QSet<QUuid>{uuidFor(7)});

    QList<QUuid> thirty;
    for (int n = 1; n <= 30; ++n) thirty.append(uuidFor(n));
    prefs->setArray(TemplateProductivityStore::kRecentsKey, texts(thirty));
    EXPECT_EQ(TemplateProductivityStore::load(*prefs).recentIDs, thirty.first(24));

    // A list that is not all texts, or not a list, counts as empty.
    prefs->setArray(TemplateProductivityStore::kRecentsKey, {uuidString(uuidFor(1)), 5});
    prefs->setString(TemplateProductivityStore::kFavoritesKey, uuidString(uuidFor(1)));
    EXPECT_EQ(TemplateProductivityStore::load(*prefs), TemplateProductivity{});
    EXPECT_EQ(TemplateProductivityStore::load(*PreferenceStore::inMemory()), TemplateProductivity{});
}

TEST(TemplateProductivity, SaveWritesSortedUpperCaseFavoritesAndBothKeysAlways) {
    auto prefs = PreferenceStore::inMemory();
    TemplateProductivityStore::save(TemplateProductivity{}, *prefs);
    EXPECT_EQ(prefs->arrayValue(TemplateProductivityStore::kFavoritesKey), QVariantList{});
    EXPECT_EQ(prefs->arrayValue(TemplateProductivityStore::kRecentsKey), QVariantList{});

    TemplateProductivity p;
    const QUuid b(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000000"));
    const QUuid a(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000000"));
    p.favoriteIDs = {b, a};
    for (int n = 1; n <= 30; ++n) p.recentIDs.append(uuidFor(n));  // longer than kept, e.g. built by hand
    TemplateProductivityStore::save(p, *prefs);
    EXPECT_EQ(prefs->arrayValue(TemplateProductivityStore::kFavoritesKey),
              (QVariantList{QStringLiteral("AAAAAAAA-0000-4000-8000-000000000000"),
                            QStringLiteral("BBBBBBBB-0000-4000-8000-000000000000")}));
    EXPECT_EQ(prefs->arrayValue(TemplateProductivityStore::kRecentsKey), texts(p.recentIDs.first(24)));
    p.recentIDs.resize(24);
    EXPECT_EQ(TemplateProductivityStore::load(*prefs), p);
}

TEST(TemplateLibraryScope, RawValuesAreTheKoreanLabels) {
    QStringList labels;
    for (auto scope : TemplateLibraryScopes::kAllCases) {
        labels.append(TemplateLibraryScopes::rawValue(scope));
        EXPECT_EQ(TemplateLibraryScopes::fromRawValue(labels.last()), scope);
    }
    EXPECT_EQ(labels, (QStringList{"전체 템플릿", "즐겨찾기", "최근 사용", "폴더"}));
    EXPECT_EQ(TemplateLibraryScopes::fromRawValue(QStringLiteral("all")), std::nullopt);
}

// Plain stretches (ASCII, Hangul syllables) are copied; what stands around anything else is
// composed, stripped of marks and case-folded as one, wherever it falls in the text.
TEST(TemplateSearchFolding, FoldedTextsAreComposedWithoutMarksInOneCase) {
    const std::pair<QString, QString> cases[] = {
        {u"ABC 가나 xyz"_s, u"abc 가나 xyz"_s},
        {u"Café"_s, u"cafe"_s},
        {u"CAFE\u0301 예배"_s, u"cafe 예배"_s},        // a mark after a plain letter
        {u"\u0301a"_s, u"a"_s},                        // a mark at the start
        {u"\u1100\u1161\u11A8 기도"_s, u"각 기도"_s},    // decomposed Hangul composes
        {u"주가\u11A8"_s, u"주각"_s},                     // a syllable takes a trailing jamo
        {u"ΑΒΓ abc"_s, u"αβγ abc"_s},
        {u"\U00010400A"_s, u"\U00010428a"_s},          // outside the BMP
        {u"Crème BRÛLÉE"_s, u"creme brulee"_s},
        {u"Ä×ø 1½"_s, u"a×ø 1½"_s},                      // Latin-1 letters fold, signs stay
        {QString(), QString()},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(TemplateSearch::folded(text), expected) << text.toStdString();
}

TEST(TemplateSearchEntry, EveryTermMustBeFoundInSomeFieldIgnoringCaseAndDiacritics) {
    const TemplateSearchEntry entry{
        makeTemplate(1, QStringLiteral("주일"), {}, QStringLiteral("ABC Café 한국어")), uuidFor(9),
        QStringLiteral("예배")};
    struct Case {
        const char* query;
        bool matches;
    };
    const Case cases[] = {
        {"", true},
        {"  \t\n ", true},
        {"주일 예배", true},  // terms found in different fields
        {"예배\t주일", true},
        {"주일 기도", false},  // one term found nowhere
        {"abc", true},
        {"cafe", true},
        {"CAFÉ", true},
        {"cafe\u0301", true},  // a decomposed query
        {"한국", true},
        {"하", false},                 // never inside a syllable
        {"\u1112\u1161\u11ab", true},  // decomposed 한 is the syllable
        {"\u1112", false},             // a leading jamo alone is not part of 한
        {"국어 ab", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry.matches(QString::fromUtf8(c.query)), c.matches) << c.query;
    }
    // Accents in the text fold too.
    const TemplateSearchEntry accented{
        makeTemplate(2, QStringLiteral("Crème brûlée"), {}, {}), uuidFor(9), {}};
    EXPECT_TRUE(accented.matches(QStringLiteral("creme BRULEE")));
}
