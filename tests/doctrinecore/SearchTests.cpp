/*
 * Checks how stored text is folded for searching and how hits are reported as ranges of the stored
 * text. The NormalizedText tests fix the mapping from folded text back to stored offsets; the
 * search tests build a small corpus in memory, run DoctrineSearchEngine over it and compare
 * ranges, excerpts, identifiers and order. Offsets and lengths count UTF-16 code units, so a
 * surrogate pair counts as two and decomposed 한 as three.
 */
#include <gtest/gtest.h>

#include "DoctrineFixtures.h"

using namespace vm;
using namespace vm::fixtures;

namespace {

// Two canonically equivalent spellings of each syllable. Decomposed 하 is exactly the first two
// units of decomposed 한, so a plain substring search would find 하 inside 한; the syllable tests
// below rely on this.
const QString kHanComposed = QStringLiteral("\uD55C");  // 한
const QString kHanDecomposed = QStringLiteral("\u1112\u1161\u11AB");
const QString kHaComposed = QStringLiteral("\uD558");  // 하
const QString kHaDecomposed = QStringLiteral("\u1112\u1161");

// A corpus of one edition "e" whose units are given; regulation "r" is named `regulationName`.
DoctrineCorpus corpusOf(QList<ContentUnit> units, const QString& regulationName = QStringLiteral("규정")) {
    DoctrineCorpus corpus;
    // Only edition "e" and regulation "r" are registered. Units may name others, which lets a test
    // pass in a unit of another edition or one without a regulation.
    corpus.editions = {edition(QStringLiteral("e"))};
    corpus.regulations = {regulation(QStringLiteral("r"), QStringLiteral("e"), regulationName)};
    corpus.units = std::move(units);
    return corpus;
}

// Searches the body text `stored` of one block and gives the ranges found.
QList<TextOffsetRange> bodyHits(const QString& stored, const QString& query, qint64 limit = 100) {
    // The regulation name is searched as well, so a query that occurs in the default name 규정 would
    // add the range of a title hit to the list. Queries given here must not occur in it.
    const DoctrineSearchEngine engine(
        corpusOf({unit(QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("r"),
                       {textBlock(QStringLiteral("b"), stored)})}));
    QList<TextOffsetRange> ranges;
    for (const SearchResult& r : engine.search(query, EditionID(QStringLiteral("e")), limit)) {
        ranges.append(*r.matchLocation.originalTextRange);
    }
    return ranges;
}

// Keeps the order of the results, so comparing one list checks the order, the number and the place
// of the hits together.
QStringList idsOf(const QList<SearchResult>& results) {
    QStringList ids;
    for (const SearchResult& r : results) ids.append(r.id);
    return ids;
}

}  // namespace

// The two lists run parallel to text: entry i gives the stored place of the character that unit i
// came from. Where a character grows, its entry repeats: both units of folded U+0130 map to offset
// 1, length 1. Where a run shrinks to one space, the length covers the run: offset 1, length 4, so
// b is at 5. Decomposed Hangul stays decomposed in text, so folding alone does not make the two
// spellings equal.
TEST(DoctrineNormalizedText, LowercasesCollapsesAndMapsEveryCodeUnit) {
    struct Case {
        const char* name;
        QString stored;
        QString text;
        QList<qint64> offsets, lengths;
    } cases[] = {
        {"case folded", QStringLiteral("AbC"), QStringLiteral("abc"), {0, 1, 2}, {1, 1, 1}},
        {"U+0130 grows to two code units",
         QStringLiteral("x\u0130y"),
         QStringLiteral("xi\u0307y"),
         {0, 1, 1, 2},
         {1, 1, 1, 1}},
        {"CR LF is one character", QStringLiteral("a\r\nb"), QStringLiteral("a b"), {0, 1, 3}, {1, 2, 1}},
        {"white space run", QStringLiteral("a \t\u3000\nb"), QStringLiteral("a b"), {0, 1, 5}, {1, 4, 1}},
        {"leading run kept as one space",
         QStringLiteral("  abc"),
         QStringLiteral(" abc"),
         {0, 2, 3, 4},
         {2, 1, 1, 1}},
        {"trailing run kept as one space",
         QStringLiteral("a\u2028\u0085"),
         QStringLiteral("a "),
         {0, 1},
         {1, 2}},
        {"composed Hangul",
         QStringLiteral("가") + kHanComposed,
         QStringLiteral("가") + kHanComposed,
         {0, 1},
         {1, 1}},
        {"decomposed Hangul is one character",
         QStringLiteral("가") + kHanDecomposed,
         QStringLiteral("가") + kHanDecomposed,
         {0, 1, 1, 1},
         {1, 3, 3, 3}},
        {"surrogate pair lower-cased",
         QStringLiteral("\U00010400z"),
         QStringLiteral("\U00010428z"),
         {0, 0, 2},
         {2, 2, 1}},
        {"space with a combining mark is not white space",
         QStringLiteral("a \u0301"),
         QStringLiteral("a \u0301"),
         {0, 1, 1},
         {1, 2, 2}},
        {"empty", QString(), QString(), {}, {}},
    };
    for (const Case& c : cases) {
        const NormalizedText n(c.stored);
        EXPECT_EQ(n.text, c.text) << c.name;
        EXPECT_EQ(n.originalOffsets, c.offsets) << c.name;
        EXPECT_EQ(n.originalLengths, c.lengths) << c.name;
    }
}

TEST(DoctrineNormalizedText, RangesMapBackToWholeStoredCharacters) {
    // Five units of text stand for six stored ones, with offsets 0, 1, 1, 2, 5 and lengths 1, 1,
    // 1, 3, 1. The range 0+5 therefore ends where y ends, at 5 + 1 = 6. Empty, negative and
    // overrunning ranges give no value: 4+2 would end at 6, past the five units.
    const NormalizedText n(QStringLiteral("x\u0130 \t y"));  // text "xi\u0307 y"
    struct Case {
        qint64 location, length;
        std::optional<TextOffsetRange> expected;
    } cases[] = {
        {0, 1, TextOffsetRange{0, 1}}, {1, 1, TextOffsetRange{1, 1}},  // half of U+0130's form widens to the
                                                                       // character
        {2, 1, TextOffsetRange{1, 1}}, {3, 1, TextOffsetRange{2, 3}},  // the space stands for the whole run
        {0, 5, TextOffsetRange{0, 6}}, {-1, 1, std::nullopt},         {0, 0, std::nullopt},
        {2, -1, std::nullopt},         {4, 2, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n.originalRange(c.location, c.length), c.expected) << c.location << "+" << c.length;
}

// Hits are found in folded text and mapped back, so a reported length can differ from the query's:
// "Ab  C" folds to four units yet covers six where the stored run has three. The scan goes on
// behind each hit: in "aaaa" the hit at 0 is followed by one at 2, not at 1.
TEST(DoctrineSearch, MatchesIgnoringCaseAndWhiteSpaceRuns) {
    struct Case {
        const char* name;
        QString stored, query;
        QList<TextOffsetRange> expected;
    } cases[] = {
        {"single space", QStringLiteral("ab c"), QStringLiteral("Ab  C"), {{0, 4}}},
        {"line feed", QStringLiteral("AB\nc"), QStringLiteral("Ab  C"), {{0, 4}}},
        {"the whole run is reported", QStringLiteral("ab \t c"), QStringLiteral("Ab  C"), {{0, 6}}},
        {"after leading spaces", QStringLiteral("  abc"), QStringLiteral("abc"), {{2, 3}}},
        {"query trimmed at both ends", QStringLiteral("x abc y"), QStringLiteral("\t abc\u3000"), {{2, 3}}},
        {"non-overlapping, left to right", QStringLiteral("aaaa"), QStringLiteral("aa"), {{0, 2}, {2, 2}}},
        {"no second hit in the rest", QStringLiteral("aaa"), QStringLiteral("aa"), {{0, 2}}},
        {"query U+0130 meets stored U+0130", QStringLiteral("a\u0130b"), QStringLiteral("\u0130"), {{1, 1}}},
        {"offsets count a surrogate pair as two",
         QStringLiteral("\U0001F600 교회"),
         QStringLiteral("교회"),
         {{3, 2}}},
        {"lower-cased surrogate pair", QStringLiteral("a\U00010400"), QStringLiteral("\U00010428"), {{1, 2}}},
        {"no occurrence", QStringLiteral("교회"), QStringLiteral("헌법"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(bodyHits(c.stored, c.query), c.expected) << c.name;
}

// A hit must begin and end on character boundaries in either spelling. With decomposed 하 and 한
// side by side, units 0 and 1 are found; units 2 and 3 are the same jamo, but the final consonant
// of 한 follows, so they are not reported. Lengths count stored units: the four-unit query with é
// covers five where the accent is stored separately.
TEST(DoctrineSearch, CanonicalEquivalenceNeverMatchesInsideASyllable) {
    struct Case {
        const char* name;
        QString stored, query;
        QList<TextOffsetRange> expected;
    } cases[] = {
        {"syllable in composed text", kHaComposed + kHanComposed, kHaComposed, {{0, 1}}},
        {"syllable in decomposed text", kHaDecomposed + kHanDecomposed, kHaComposed, {{0, 2}}},
        {"decomposed query in composed text", QStringLiteral("a") + kHanComposed, kHanDecomposed, {{1, 1}}},
        {"composed query in decomposed text",
         QStringLiteral("a") + kHanDecomposed + QStringLiteral("b"),
         kHanComposed,
         {{1, 3}}},
        {"decomposed query inside a decomposed syllable", kHanDecomposed, kHaDecomposed, {}},
        {"composed query inside a composed syllable", kHanComposed, kHaComposed, {}},
        {"composed query inside a decomposed syllable", kHanDecomposed, kHaComposed, {}},
        {"letter with a combining mark", QStringLiteral("cafe\u0301"), QStringLiteral("caf\u00E9"), {{0, 5}}},
        {"base letter alone does not match", QStringLiteral("e\u0301"), QStringLiteral("e"), {}},
        // No precomposed form exists for these, so NFC leaves them as several code units.
        {"ending on the leading jamo of an archaic syllable",
         QStringLiteral("a\u1112\u119E"),
         QStringLiteral("a\u1112"),
         {}},
        {"starting on the vowel jamo of an archaic syllable",
         QStringLiteral("\u1112\u119E"),
         QStringLiteral("\u119E"),
         {}},
        {"whole archaic syllable", QStringLiteral("a\u1112\u119E"), QStringLiteral("\u1112\u119E"), {{1, 2}}},
        {"letter short of its second mark", QStringLiteral("x\u00EB\u0301"), QStringLiteral("x\u00EB"), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(bodyHits(c.stored, c.query), c.expected) << c.name;
}

TEST(DoctrineSearch, LimitsAndEmptyQueries) {
    // A limit of zero or below gives no results; it does not mean unlimited.
    EXPECT_TRUE(bodyHits(QStringLiteral("abc"), QStringLiteral("abc"), 0).isEmpty());
    EXPECT_TRUE(bodyHits(QStringLiteral("abc"), QStringLiteral("abc"), -5).isEmpty());
    // Trimming leaves nothing of this query, and an empty query finds nothing, even though the
    // stored text has a space.
    EXPECT_TRUE(bodyHits(QStringLiteral("a b"), QStringLiteral(" \t\r\n "), 10).isEmpty());
    EXPECT_EQ(bodyHits(QStringLiteral("ab ab ab"), QStringLiteral("ab"), 1),
              (QList<TextOffsetRange>{{0, 2}}));

    const DoctrineSearchEngine engine(
        corpusOf({unit(QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("r"),
                       {textBlock(QStringLiteral("b"), QStringLiteral("교회"))})}));
    // Edition IDs are compared exactly, unlike the query text. The next search on the same engine
    // finds its hit, so this empty result comes from the ID alone.
    EXPECT_TRUE(engine.search(QStringLiteral("교회"), EditionID(QStringLiteral("E")), 10).isEmpty());
    EXPECT_EQ(engine.search(QStringLiteral("교회"), EditionID(QStringLiteral("e")), 10).size(), 1);
}

TEST(DoctrineSearch, ExcerptsCarry24CodeUnitsOfContextEachSide) {
    const auto excerptOf = [](const QString& stored, const QString& query) {
        const DoctrineSearchEngine engine(
            corpusOf({unit(QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("r"),
                           {textBlock(QStringLiteral("b"), stored)})}));
        const auto results = engine.search(query, EditionID(QStringLiteral("e")), 1);
        return results.isEmpty() ? QString() : results[0].excerpt;
    };
    const QString hundred = QString(10, u'.') + QStringLiteral("XY") + QString(88, u'.');
    // The match covers 10 to 12. Only 10 units stand before it, so the excerpt begins at 0; it
    // ends at 12 + 24 = 36.
    EXPECT_EQ(excerptOf(hundred, QStringLiteral("xy")), hundred.left(36));
    const QString sixty = QString(50, u'-') + QStringLiteral("ABCDE") + QString(5, u'-');
    // The match starts at 50, so the excerpt begins at 50 - 24 = 26. Only 5 units follow the
    // match, so it stops at the end of the text.
    EXPECT_EQ(excerptOf(sixty, QStringLiteral("abcde")), sixty.mid(26));
    // The stored text, not the normalised one: line breaks and capitals stay.
    EXPECT_EQ(excerptOf(QStringLiteral("Ab\n\nC"), QStringLiteral("ab c")), QStringLiteral("Ab\n\nC"));
}

// Fields are scanned in a fixed order within each unit, and every hit is named by its unit,
// kind, field and range.
TEST(DoctrineSearch, ResultOrderIdentifiersAndLocations) {
    ContentBlock table = tableBlock(QStringLiteral("b3"),
                                    {{QStringLiteral("교회"), QStringLiteral("x")},
                                     {QStringLiteral("x")},
                                     {QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("교회법")}});
    table.table->rows[2][0].columnSpan = 2;  // spans do not shift the column index
    // A table block's raw text is searched as body text, ahead of its cells. It is set before u7
    // is built because u7 holds a copy of the block.
    table.rawText = QStringLiteral("표 위 교회");
    const ContentUnit u7 =
        unit(QStringLiteral("u7"), QStringLiteral("e"), QStringLiteral("r"),
             {textBlock(QStringLiteral("b1"), QStringLiteral("교회와 교회")), table},
             {HierarchyComponent{QStringLiteral("h1"), HierarchyKind::part, QStringLiteral("교회 편")},
              HierarchyComponent{QStringLiteral("h2"), HierarchyKind::chapter, QStringLiteral("장")}});
    const ContentUnit u8 = unit(QStringLiteral("u8"), QStringLiteral("e"), QStringLiteral("r"));
    // Placed between two units of edition "e", so that the walk has to skip a unit and still go on
    // to the next.
    const ContentUnit otherEdition = unit(QStringLiteral("u9"), QStringLiteral("e2"), QStringLiteral("r"),
                                          {textBlock(QStringLiteral("b9"), QStringLiteral("교회"))});
    ContentUnit orphan = unit(QStringLiteral("u10"), QStringLiteral("e"), QStringLiteral("nowhere"),
                              {textBlock(QStringLiteral("b10"), QStringLiteral("교회"))});
    const DoctrineSearchEngine engine(
        corpusOf({u7, otherEdition, u8, orphan}, QStringLiteral("감리교회 규정")));

    const auto results = engine.search(QStringLiteral("교회"), EditionID(QStringLiteral("e")), 100);
    // An identifier joins unit, kind, block or hierarchy component, row and column for a cell,
    // then start and length. A title has no component, hence the empty part between two colons.
    // The starts 0 and 4 keep the two hits in b1 apart.
    EXPECT_EQ(idsOf(results), (QStringList{
                                  "u7:regulationTitle::2:2", "u7:hierarchyTitle:h1:0:2", "u7:bodyText:b1:0:2",
                                  "u7:bodyText:b1:4:2", "u7:bodyText:b3:4:2", "u7:tableCellText:b3:0:0:0:2",
                                  "u7:tableCellText:b3:2:2:0:2",
                                  "u8:regulationTitle::2:2",  // one title hit per unit of the regulation
                                  "u10:bodyText:b10:0:2",     // no regulation: the rest is still searched
                              }));
    ASSERT_EQ(results.size(), 9);

    const SearchResult& title = results[0];
    // A title hit belongs to no block, hierarchy component or cell, so just the kind and the range
    // are set.
    EXPECT_EQ(title.matchLocation,
              (SearchMatchLocation{SearchMatchKind::regulationTitle, std::nullopt, TextOffsetRange{2, 2},
                                   std::nullopt, std::nullopt, std::nullopt}));
    // Hits in a title or a hierarchy heading take the unit's source position; hits in a block,
    // table cells included, take the block's.
    EXPECT_EQ(title.sourcePosition, u7.sourcePosition);
    EXPECT_EQ(title.excerpt, QStringLiteral("감리교회 규정"));
    EXPECT_EQ(results[1].matchLocation.hierarchyComponentID, QStringLiteral("h1"));
    EXPECT_EQ(results[1].sourcePosition, u7.sourcePosition);
    EXPECT_EQ(results[2].matchLocation.blockID, ContentBlockID(QStringLiteral("b1")));
    EXPECT_EQ(results[2].sourcePosition, u7.blocks[0].sourcePosition);
    const SearchResult& cell = results[6];
    EXPECT_EQ(cell.matchLocation,
              (SearchMatchLocation{SearchMatchKind::tableCellText, ContentBlockID(QStringLiteral("b3")),
                                   TextOffsetRange{0, 2}, std::nullopt, 2, 2}));
    EXPECT_EQ(cell.sourcePosition, table.sourcePosition);
    EXPECT_EQ(cell.editionID, EditionID(QStringLiteral("e")));
    EXPECT_EQ(cell.regulationID, RegulationID(QStringLiteral("r")));
    EXPECT_EQ(cell.unitID, ContentUnitID(QStringLiteral("u7")));

    // The walk stops as soon as the limit is reached, mid-unit.
    EXPECT_EQ(idsOf(engine.search(QStringLiteral("교회"), EditionID(QStringLiteral("e")), 3)),
              (QStringList{"u7:regulationTitle::2:2", "u7:hierarchyTitle:h1:0:2", "u7:bodyText:b1:0:2"}));
}
