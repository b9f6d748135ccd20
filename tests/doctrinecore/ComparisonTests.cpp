/*
 * Checks how a comparison row is derived from a crosswalk and the units on its two sides. The row
 * starts from the crosswalk's recorded changes, drops modified when both sides read as the same
 * words, and adds reviewRequired when the crosswalk has not been reviewed. The first test hands
 * units straight to the row and runs a table of cases; the second goes through a corpus, where
 * identifiers must first be resolved to units.
 */
#include <gtest/gtest.h>

#include "DoctrineFixtures.h"

using namespace vm;
using namespace vm::fixtures;

namespace {
using C = ComparisonChange;
constexpr auto kReviewed = CrosswalkReviewStatus::reviewed;
// This review status is not the change of the same name: the row turns the status into the change
// C::reviewRequired.
constexpr auto kUnreviewed = CrosswalkReviewStatus::reviewRequired;

ContentUnit unitOf(QList<ContentBlock> blocks) {
    return unit(QStringLiteral("u"), QStringLiteral("e"), QStringLiteral("r"), std::move(blocks));
}
// Blocks share one identifier even within a unit, since the row compares their words and not their
// identifiers.
ContentBlock text(const QString& t) {
    return textBlock(QStringLiteral("b"), t);
}
}  // namespace

TEST(DoctrineComparison, RowAdjustsTheCrosswalkChanges) {
    // The cell and the raw text hold different words, so the outcome shows which of them was read.
    const ContentBlock tableWithText = [] {
        ContentBlock b = tableBlock(QStringLiteral("t"), {{QStringLiteral("표")}});
        b.rawText = QStringLiteral("본문");
        return b;
    }();
    const ContentBlock emptyTextWithImage = [] {
        ContentBlock b = imageBlock(QStringLiteral("i"), QStringLiteral("그림"), QStringLiteral("설명"));
        // This sets the optional to an empty string, which is not the same as leaving it unset.
        // The block then reads as nothing, although its image has an alternative text, and so
        // equals a side without units.
        b.rawText = QString();
        return b;
    }();
    // An empty expected set means that the row stays but reports no change.
    struct Case {
        const char* name;
        ComparisonChangeSet changes;
        CrosswalkReviewStatus status;
        QList<ContentUnit> source, target;
        ComparisonChangeSet expected;
    } cases[] = {
        {"unreviewed gains reviewRequired", {C::moved}, kUnreviewed, {}, {}, {C::moved, C::reviewRequired}},
        {"reviewRequired is not doubled", {C::reviewRequired}, kUnreviewed, {}, {}, {C::reviewRequired}},
        {"white space runs are one space",
         {C::modified, C::moved},
         kReviewed,
         {unitOf({text(QStringLiteral("교회 헌법"))})},
         {unitOf({text(QStringLiteral(" 교회\n\n헌법 "))})},
         {C::moved}},
        {"one letter apart keeps modified",
         {C::modified},
         kReviewed,
         {unitOf({text(QStringLiteral("교회 헌법"))})},
         {unitOf({text(QStringLiteral("교회 헌장"))})},
         {C::modified}},
        {"reviewed row may end with no change",
         {C::modified},
         kReviewed,
         {unitOf({text(QStringLiteral("같은 글"))})},
         {unitOf({text(QStringLiteral("같은  글"))})},
         {}},
        {"unreviewed equal texts keep reviewRequired only",
         {C::modified},
         kUnreviewed,
         {unitOf({text(QStringLiteral("a"))})},
         {unitOf({text(QStringLiteral("a"))})},
         {C::reviewRequired}},
        {"table cells read as words",
         {C::modified},
         kReviewed,
         {unitOf({tableBlock(QStringLiteral("t"), {{QStringLiteral("제1조")}, {QStringLiteral("목적")}})})},
         {unitOf({text(QStringLiteral("제1조 목적"))})},
         {}},
        {"raw text wins over the table",
         {C::modified},
         kReviewed,
         {unitOf({tableWithText})},
         {unitOf({text(QStringLiteral("본문"))})},
         {}},
        {"empty raw text hides the image", {C::modified}, kReviewed, {unitOf({emptyTextWithImage})}, {}, {}},
        {"image gives alternative text and caption",
         {C::modified},
         kReviewed,
         {unitOf({imageBlock(QStringLiteral("i"), QStringLiteral("그림"), QStringLiteral("설명"))})},
         {unitOf({text(QStringLiteral("그림 설명"))})},
         {}},
        {"image without caption gives its alternative text",
         {C::modified},
         kReviewed,
         {unitOf({imageBlock(QStringLiteral("i"), QStringLiteral("그림"), std::nullopt)})},
         {unitOf({text(QStringLiteral("그림"))})},
         {}},
        {"blocks and units are joined by a space",
         {C::modified},
         kReviewed,
         {unitOf({text(QStringLiteral("가")), text(QStringLiteral("나"))}),
          unitOf({text(QStringLiteral("다"))})},
         {unitOf({text(QStringLiteral("가 나 다"))})},
         {}},
        {"no units on either side", {C::modified}, kReviewed, {}, {}, {}},
        {"white space only equals nothing",
         {C::modified},
         kReviewed,
         {unitOf({text(QStringLiteral(" \t\u3000"))})},
         {},
         {}},
        {"composed and decomposed Hangul are equal",
         {C::modified},
         kReviewed,
         {unitOf({text(QStringLiteral("\uD55C"))})},
         {unitOf({text(QStringLiteral("\u1112\u1161\u11AB"))})},
         {}},
    };
    // Two cases traced: " 교회\n\n헌법 " reads as "교회 헌법", so {modified, moved} becomes {moved}. With
    // "a" on both sides and no review, modified goes and reviewRequired comes in, leaving
    // {reviewRequired}.
    for (const Case& c : cases) {
        // The crosswalk lists no units of its own, because the row receives them directly as its
        // other two arguments.
        const EditionCrosswalk walk = crosswalk(QStringLiteral("c"), QStringLiteral("e1"),
                                                QStringLiteral("e2"), {}, {}, c.changes, c.status, 1);
        const DoctrineComparisonResult row(walk, c.source, c.target);
        EXPECT_EQ(row.changes, c.expected) << c.name;
        // Only the changes are adjusted; status, evidence and units must come through as given.
        EXPECT_EQ(row.reviewStatus, c.status) << c.name;
        EXPECT_EQ(row.evidence, walk.evidence) << c.name;
        EXPECT_EQ(row.sourceUnits, c.source) << c.name;
    }
}

TEST(DoctrineComparison, CorpusRowResolvesUnitsFirstMatch) {
    // This unit and the next agree in everything but their text, so the text alone tells which one
    // the lookup took.
    ContentUnit first = unit(QStringLiteral("u1"), QStringLiteral("e1"), QStringLiteral("r1"),
                             {text(QStringLiteral("첫째"))});
    ContentUnit second = unit(QStringLiteral("u1"), QStringLiteral("e1"), QStringLiteral("r1"),
                              {text(QStringLiteral("둘째"))});
    ContentUnit target = unit(QStringLiteral("u2"), QStringLiteral("e2"), QStringLiteral("r2"),
                              {text(QStringLiteral("첫째"))});
    DoctrineCorpus corpus;
    corpus.units = {first, second, target};
    // Both crosswalks are c1. The second has no units and another change, so picking it would
    // break all three expectations on the row.
    corpus.crosswalks = {
        crosswalk(QStringLiteral("c1"), QStringLiteral("e1"), QStringLiteral("e2"),
                  {QStringLiteral("u1"), QStringLiteral("missing"), QStringLiteral("u1")},
                  {QStringLiteral("u2")}, {C::modified}, kReviewed, 1),
        crosswalk(QStringLiteral("c1"), QStringLiteral("e1"), QStringLiteral("e2"), {}, {}, {C::added},
                  kReviewed, 1),
    };

    const auto row = corpus.comparison(CrosswalkID(QStringLiteral("c1")));
    ASSERT_TRUE(row.has_value());
    // The first crosswalk of the identifier, the first unit of each listed identifier, a
    // missing one left out and a repeated one given twice.
    EXPECT_EQ(row->sourceUnits, (QList<ContentUnit>{first, first}));
    EXPECT_EQ(row->targetUnits, (QList<ContentUnit>{target}));
    EXPECT_EQ(row->changes, (ComparisonChangeSet{C::modified}));  // "첫째 첫째" is not "첫째"

    // An unknown identifier gives no row at all, rather than a row with empty sides.
    EXPECT_FALSE(corpus.comparison(CrosswalkID(QStringLiteral("c9"))).has_value());
}
