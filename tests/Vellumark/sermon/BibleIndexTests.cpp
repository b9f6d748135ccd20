/*
 * Checks how a Bible index is built from decoded books: which names find a book, in what order
 * they are tried, and which verses count as gaps. Names and queries go through the same compact
 * step, so the alias tests state their expectations in compacted form. Most alias tests build an
 * index in memory with indexOf, while the load tests go through named resources to reach the error
 * paths. The gap tests work on BibleRawGapIndex directly, with chapter and verse keys that are
 * text and may be odd, huge or not numbers at all.
 */
#include <gtest/gtest.h>
#include <QJsonArray>

#include "Vellumark/sermon/SermonDataService.h"
#include "tests/Vellumark/sermon/SermonTestSupport.h"

namespace vm {
namespace {

using test::book;
using test::jsonBytes;

// Keeps the index order, so the callers check the sorting as well as the content.
QStringList aliasesOf(const BibleIndex& index, const QString& bookName) {
    QStringList out;
    for (const auto& entry : index.aliases) {
        if (entry.book.name == bookName) out.append(entry.alias);
    }
    return out;
}

QStringList allAliases(const BibleIndex& index) {
    QStringList out;
    for (const auto& entry : index.aliases) out.append(entry.alias);
    return out;
}

// Skips the resource loading, so a test can use books that no real Bible file has. The gaps must
// come from the same library that goes into the index.
BibleIndex indexOf(const QJsonArray& books) {
    const BibleLibrary library = test::decodedLibrary(test::bible(QStringLiteral("개역한글"), books));
    return SermonDataService::makeBibleIndex(library, BibleRawGapIndex(library), std::nullopt);
}

// White space and commas vanish, Latin letters become lower case, and the various tildes and
// dashes all become a plain hyphen. Since the comma leaves nothing behind, "3, 5" turns into "35".
TEST(CompactTest, NormalisesNamesAndQueries) {
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("요한의 첫째 편지"), QStringLiteral("요한의첫째편지")},
        {QStringLiteral("역대기 상권"), QStringLiteral("역대기상권")},
        {QStringLiteral("1 Corinthians"), QStringLiteral("1corinthians")},
        {QStringLiteral(" ,\t,\n "), QString()},
        {QStringLiteral("창 1:1~3, 5∼6 ～ 7—8–9−10"), QStringLiteral("창1:1-35-6-7-8-9-10")},
        // Decomposed Hangul is composed first; full-width and no-break spaces are white space.
        {QStringLiteral("\u1112\u1161\u11AB\u3000\u00A0글"), QStringLiteral("한글")},
        {QStringLiteral("새찬송가 1 장"), QStringLiteral("새찬송가1장")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SermonDataService::compact(c.input), c.expected) << c.input.toStdString();
}

TEST(BibleIndexTest, AliasesOfABookAreCompactedAndDistinct) {
    QJsonObject genesis = book(QStringLiteral("창세기"), QStringLiteral("창"), {});
    genesis.insert(QStringLiteral("aliases"),
                   QJsonArray{QStringLiteral("창세기"), QStringLiteral("창 세,기"), QStringLiteral(" , "),
                              QStringLiteral("Genesis"), QStringLiteral("GENESIS")});
    // The listed aliases, the name and the short name are merged after compacting. "창 세,기" becomes
    // the name itself, the two spellings of Genesis become one, and " , " becomes empty and is
    // dropped.
    const BibleIndex index = indexOf({genesis});
    EXPECT_EQ(aliasesOf(index, QStringLiteral("창세기")),
              (QStringList{QStringLiteral("genesis"), QStringLiteral("창세기"), QStringLiteral("창")}));
    // Every entry carries the whole book.
    EXPECT_EQ(index.aliases.at(0).book, index.library.books.at(0));
}

TEST(BibleIndexTest, ExtraNamesJoinByShortName) {
    // The book lists no aliases of its own, so the three additional names can only come from the
    // table, looked up by the short name 요삼.
    const BibleIndex index = indexOf({book(QStringLiteral("요한삼서"), QStringLiteral("요삼"), {})});
    EXPECT_EQ(aliasesOf(index, QStringLiteral("요한삼서")),
              (QStringList{QStringLiteral("요한의세째편지"), QStringLiteral("요한의셋째편지"),
                           QStringLiteral("요한3서"), QStringLiteral("요한삼서"), QStringLiteral("요삼")}));
    // The table holds names as written, some with spaces. They are compacted on joining, where
    // "마카베오기 상권" and "마카베오기상권" become the same alias.
    EXPECT_EQ(SermonDataService::extraAliasesByShort().size(), 48);
    EXPECT_EQ(SermonDataService::extraAliasesByShort().value(QStringLiteral("카상")),
              (QStringList{QStringLiteral("마카베오상"), QStringLiteral("마카베오기상권"),
                           QStringLiteral("마카베오기 상권"), QStringLiteral("1마카베오")}));
}

// Longest first matters for matching a name at the start of a query: 마태복음 has to be tried before
// 마태, or the shorter name would win and leave 복음 behind.
TEST(BibleIndexTest, OrderIsLongestFirstThenCodePoint) {
    // 마가 and 마태 come from the table for "막" and "마"; 사사기 and 판관기 for "삿".
    const BibleIndex index = indexOf({book(QStringLiteral("마태복음"), QStringLiteral("마"), {}),
                                      book(QStringLiteral("마가복음"), QStringLiteral("막"), {}),
                                      book(QStringLiteral("사사기"), QStringLiteral("삿"), {})});
    const QStringList aliases = allAliases(index);
    // Compares first positions in the full list, across all three books.
    const auto before = [&aliases](const char16_t* a, const char16_t* b) {
        return aliases.indexOf(QString::fromUtf16(a)) < aliases.indexOf(QString::fromUtf16(b));
    };
    // Both have two characters, so the code point decides: 가 comes before 태, although Matthew is
    // the first book in the library.
    EXPECT_TRUE(before(u"마가", u"마태"));
    EXPECT_TRUE(before(u"사사기", u"판관기"));
    EXPECT_TRUE(before(u"마태오의복음서", u"마태복음"));
    EXPECT_TRUE(before(u"마태", u"막"));
    // Length is counted in graphemes, the characters a reader sees, not in UTF-16 units. Equal
    // neighbours are allowed because ties are ordered by code point.
    for (qsizetype i = 1; i < aliases.size(); ++i)
        EXPECT_GE(unicode::graphemeCount(aliases.at(i - 1)), unicode::graphemeCount(aliases.at(i)));
}

TEST(BibleIndexTest, SameAliasForTwoBooksKeepsBothEarlierFirst) {
    // The table gives the book short-named "라" the alias "스", which is the second book's short.
    const BibleIndex index = indexOf({book(QStringLiteral("에스라"), QStringLiteral("라"), {}),
                                      book(QStringLiteral("스바냐서"), QStringLiteral("스"), {})});
    // Length and code points are equal here, so the order of the books in the library is the last
    // tie-breaker. Neither entry may be dropped as a duplicate.
    QStringList owners;
    for (const auto& entry : index.aliases) {
        if (entry.alias == QStringLiteral("스")) owners.append(entry.book.name);
    }
    EXPECT_EQ(owners, (QStringList{QStringLiteral("에스라"), QStringLiteral("스바냐서")}));
}

TEST(BibleIndexTest, TranslationNameMustMatch) {
    test::MemoryResources files;
    // The file name is the one revisedKorean reads, but the content names itself 개역한글. The name
    // inside the file has to agree with the requested translation.
    files.put(QStringLiteral("Bible"), jsonBytes(test::threeBookBibleJson(QStringLiteral("개역한글"))));
    const auto index = SermonDataService::loadBibleIndex(BibleTranslation::revisedKorean, files.loader());
    ASSERT_FALSE(index.has_value());
    EXPECT_EQ(index.error().description(),
              QStringLiteral("Bible.json의 번역본 이름이 ‘개역개정’과 일치하지 않습니다."));
    EXPECT_TRUE(index.error().is<SermonLookupError>());
}

TEST(BibleIndexTest, LoadErrorsPassUnchanged) {
    test::MemoryResources files;
    auto missing = SermonDataService::loadBibleIndex(BibleTranslation::niv, files.loader());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().description(),
              QStringLiteral("BibleNIV.json 자료 파일을 앱에서 찾지 못했습니다."));
    // An array is valid JSON but not the object a Bible needs, so this gives the format error
    // instead of the missing-file one. Just the start of the message is compared, as the rest
    // carries the detail.
    files.put(QStringLiteral("BibleNIV"), "[]");
    auto notAnObject = SermonDataService::loadBibleIndex(BibleTranslation::niv, files.loader());
    ASSERT_FALSE(notAnObject.has_value());
    EXPECT_TRUE(notAnObject.error().description().startsWith(
        QStringLiteral("BibleNIV.json 자료 형식을 확인하지 못했습니다: ")));
}

// --- Raw gaps ---

TEST(BibleRawGapIndexTest, GapsOfTheThreeBookBible) {
    const BibleLibrary library = test::decodedLibrary(test::threeBookBibleJson());
    const BibleRawGapIndex gaps(library);
    const struct {
        const char16_t* book;
        qint64 chapter;
        qint64 verse;
        std::optional<BibleGapKind> kind;
    } cases[] = {
        {u"창세기", 1, 3, BibleGapKind::internalMissingKey},
        {u"창세기", 1, 5, std::nullopt},                      // beyond the highest verse
        {u"창세기", 2, 1, BibleGapKind::internalMissingKey},  // stored as "01"
        {u"시편", 23, 2, BibleGapKind::blankBody},
        {u"시편", 23, 1, std::nullopt},
        {u"마태복음", 5, 4, BibleGapKind::internalMissingKey},
    };
    // An empty kind means that the verse must not be recorded at all, so presence is checked first
    // and the kind only where one is expected.
    for (const auto& c : cases) {
        const BibleCoordinate coordinate{QString::fromUtf16(c.book), c.chapter, c.verse};
        SCOPED_TRACE(coordinate.book.toStdString() + " " + std::to_string(c.chapter) + ":" +
                     std::to_string(c.verse));
        EXPECT_EQ(c.kind.has_value(), gaps.kinds.contains(coordinate));
        if (c.kind) {
            EXPECT_EQ(gaps.kinds.value(coordinate), *c.kind);
        }
    }
    // Chapters keyed "서문" and "24" (whose only verse key is "가") give nothing.
    EXPECT_EQ(gaps.kinds.size(), 4);
}

// One optional sign and then ASCII digits, with nothing around them. "01" and "1" give the same
// number, and a value just outside the 64-bit range is refused, not wrapped or clamped.
TEST(BibleRawGapIndexTest, KeysAreSignedDecimalIntegers) {
    const struct {
        const char* key;
        std::optional<qint64> value;
    } cases[] = {
        {"1", 1},
        {"01", 1},
        {"+7", 7},
        {"-3", -3},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"1a", std::nullopt},
        {" 1", std::nullopt},
        {"١", std::nullopt},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(bibleNumberKey(QString::fromUtf8(c.key)), c.value) << c.key;
}

// Chapter 2 has no positive verse key, and the last chapter number does not fit into 64 bits, so
// neither adds a gap. All recorded gaps come from chapter 1.
TEST(BibleRawGapIndexTest, HugeOrNonPositiveKeysStayBounded) {
    const QJsonObject chapters{
        // One verse key far beyond the rest: only a bounded stretch is scanned.
        {QStringLiteral("1"), QJsonObject{{QStringLiteral("1"), QStringLiteral("a")},
                                          {QStringLiteral("9223372036854775807"), QStringLiteral("b")}}},
        {QStringLiteral("2"), QJsonObject{{QStringLiteral("0"), QStringLiteral("a")},
                                          {QStringLiteral("-4"), QStringLiteral("b")}}},
        {QStringLiteral("9999999999999999999"), QJsonObject{{QStringLiteral("3"), QStringLiteral("a")}}},
    };
    const BibleLibrary library = test::decodedLibrary(
        test::bible(QStringLiteral("NIV"), {book(QStringLiteral("Ruth"), QStringLiteral("Ru"), chapters)}));
    const BibleRawGapIndex gaps(library);
    // Two integer keys: verses 2 up to the ceiling above every real chapter are recorded,
    // nothing further.
    ASSERT_EQ(BibleRawGapIndex::scanLimit(2), 1000);
    // Verse 1 is present, so the gaps run from 2 to 1000, which makes 999.
    EXPECT_EQ(gaps.kinds.size(), 999);
    EXPECT_TRUE(gaps.kinds.contains({QStringLiteral("Ruth"), 1, 1000}));
    EXPECT_FALSE(gaps.kinds.contains({QStringLiteral("Ruth"), 1, 1001}));
}

TEST(BibleRawGapIndexTest, ChapterWithOnlyGapsBelowItsKeysIsScannedWhole) {
    // A chapter keeping 10 of its 20 verses still has every missing one recorded, and so does
    // the longest real chapter (Psalm 119) keeping only its first and last verse.
    QJsonObject verses;
    // Verses 11 to 20 are present, so scanning from 1 to the highest key finds 1 to 10 missing.
    for (int v = 11; v <= 20; ++v) verses.insert(QString::number(v), QStringLiteral("text"));
    const QJsonObject ends{{QStringLiteral("1"), QStringLiteral("a")}, {QStringLiteral("176"), QStringLiteral("b")}};
    const BibleLibrary library = test::decodedLibrary(test::bible(
        QStringLiteral("NIV"), {book(QStringLiteral("Ruth"), QStringLiteral("Ru"), {{QStringLiteral("1"), verses}}),
                                book(QStringLiteral("Psalms"), QStringLiteral("Ps"), {{QStringLiteral("119"), ends}})}));
    const BibleRawGapIndex gaps(library);
    // Ten from Ruth, and verses 2 to 175 from the psalm, which is 174. With two keys the limit is
    // 1000, well above 176, so the psalm is not cut short.
    EXPECT_EQ(gaps.kinds.size(), 10 + 174);
    EXPECT_TRUE(gaps.kinds.contains({QStringLiteral("Psalms"), 119, 175}));
}

}  // namespace
}  // namespace vm
