/*
 * Runs tables of tool, input and expected output through the rules object held by a RulesFixture,
 * for the tools that change quotes, dashes, brackets, symbols, character widths, tabs and line
 * order. A row passes when the rule returns exactly the expected string, so spaces and line breaks
 * count too. The last test calls transform directly, because the Bible reference tool depends on a
 * callback that has to be set on the rules first.
 */
#include <gtest/gtest.h>

#include "tests/Vellumark/tools/ToolTestSupport.h"

using namespace vm;
using vm::test::expectRules;
using T = LocalEditingTool;

// Single and double quotes alternate on separate flags, with no look at the neighbouring letters:
// in it's 'x' the apostrophe opens, the quote before x closes and the last one opens again.
// Repeated punctuation shrinks run by run to one mark of the same kind, so ?!!! becomes ?! while
// ;; stays. Two dots are no ellipsis, but four dots become one.
TEST(LocalSymbolRules, QuotesDashesAndPunctuation) {
    test::RulesFixture f;
    expectRules(
        f.rules,
        {
            {T::straightQuotes, QStringLiteral("\u201C믿음\u201D \u2018a\u2019"),
             QStringLiteral("\"믿음\" 'a'")},
            {T::smartQuotes, QStringLiteral("\"믿음\" 'a'"),
             QStringLiteral("\u201C믿음\u201D \u2018a\u2019")},
            // The flags run over the whole text: the third double quote opens again.
            {T::smartQuotes, QStringLiteral("\"a\"\n\"b"), QStringLiteral("\u201Ca\u201D\n\u201Cb")},
            {T::smartQuotes, QStringLiteral("it's 'x'"), QStringLiteral("it\u2018s \u2019x\u2018")},
            {T::normalizeDashes, QStringLiteral("a\u2010b\u2011c\u2012d\u2013e\u2014f\u2015g\u2212h~i"),
             QStringLiteral("a-b-c-d-e-f-g-h~i")},
            {T::normalizeEllipsis, QStringLiteral("아..  그래.... 음\u2026\u2026 끝"),
             QStringLiteral("아..  그래\u2026 음\u2026 끝")},
            {T::removeRepeatedPunctuation, QStringLiteral("정말?!!! 네,, 그래..."),
             QStringLiteral("정말?! 네, 그래.")},
            {T::removeRepeatedPunctuation, QStringLiteral("와！！ 뭐？？ ;;"),
             QStringLiteral("와！ 뭐？ ;;")},
            {T::normalizeBrackets,
             QStringLiteral("\uFF08말씀\uFF09\uFF3B본문\uFF3D\uFF5B주\uFF5D\u3010표\u3011"),
             QStringLiteral("(말씀)[본문]{주}\u3010표\u3011")},
            {T::wrapParentheses, QStringLiteral("  본문 \n"), QStringLiteral("(본문)")},
            {T::wrapParentheses, QString(), QStringLiteral("()")},
            {T::wrapCornerQuotes, QStringLiteral("\u3000성경 인용\r\n"),
             QStringLiteral("\u300C성경 인용\u300D")},
            {T::removeSymbols, QStringLiteral("A-1 ~ B\t(중요)★"), QStringLiteral("A1  B(중요)")},
            {T::removeSymbols, QStringLiteral("\"인용\"; 50% \u2026\u00B7\u300C끝\u300D\U0001F600\r\n[x]"),
             QStringLiteral("\"인용\"; 50 끝\r\n[x]")},
        });
}

// Tabs and spaces convert in groups of four: nine spaces give two tabs and one space left over,
// and three spaces stay. Sorting compares numbers by value, which puts 9 before 10. Removing
// duplicates treats an empty line like any other line, so the first one survives as the line feed
// at the end of the result.
TEST(LocalSymbolRules, TabsWidthsAndLineOrder) {
    test::RulesFixture f;
    expectRules(
        f.rules,
        {
            {T::tabsToSpaces, QStringLiteral("a\tb\t\t"), QStringLiteral("a    b        ")},
            {T::spacesToTabs, QStringLiteral("         x"), QStringLiteral("\t\t x")},
            {T::spacesToTabs, QStringLiteral("a   b"), QStringLiteral("a   b")},
            {T::fullWidthToHalfWidth, QStringLiteral("ＡＢＣ１２３　（가）～"),
             QStringLiteral("ABC123 (가)~")},
            {T::halfWidthToFullWidth, QStringLiteral("A 1"), QStringLiteral("Ａ　１")},
            // Tabs and line breaks stay; so does everything outside the two ranges.
            {T::halfWidthToFullWidth, QStringLiteral("a\tb\n~가"), QStringLiteral("ａ\tｂ\n～가")},
            {T::fullWidthToHalfWidth, QStringLiteral("｟ ｠"), QStringLiteral("｟ ｠")},
            {T::sortLines, QStringLiteral("다\n\n가\n10\n9"), QStringLiteral("9\n10\n가\n다")},
            {T::sortLinesDescending, QStringLiteral("다\n\n가\n10\n9"), QStringLiteral("다\n가\n10\n9")},
            // Case is ignored; every kept line keeps its own spaces; blank lines of spaces go too.
            {T::sortLines, QStringLiteral("b\n  \nA\n a"), QStringLiteral(" a\nA\nb")},
            {T::removeDuplicateLines, QStringLiteral("a\nb\na\n\n\nb"), QStringLiteral("a\nb\n")},
            // Lines are equal under canonical equivalence, but not once trimmed.
            {T::removeDuplicateLines, QStringLiteral("\u00E9\ne\u0301\n\u00E9 "),
             QStringLiteral("\u00E9\n\u00E9 ")},
            {T::reverseLines, QStringLiteral("1\n2\n3\n"), QStringLiteral("\n3\n2\n1")},
        });
}

TEST(LocalSymbolRules, BibleReferencesNeedTheSermonService) {
    test::RulesFixture f;
    const QString text = QStringLiteral("창1:1 말씀");
    // No service wired, or the service unavailable: nothing changes.
    EXPECT_EQ(f.rules.transform(text, T::normalizeBibleReferences), text);
    // An empty optional means that the service gave no answer, and the rule then returns its input
    // rather than an empty string.
    f.rules.setBibleReferenceNormalizer([](const QString&) { return std::nullopt; });
    EXPECT_EQ(f.rules.transform(text, T::normalizeBibleReferences), text);

    // The callback gets the whole text and returns the whole text, so it must keep the words
    // around the reference, here 말씀.
    f.rules.setBibleReferenceNormalizer([](const QString& t) {
        return std::optional<QString>(
            QString(t).replace(QStringLiteral("창1:1"), QStringLiteral("창세기 1장 1절")));
    });
    EXPECT_EQ(f.rules.transform(text, T::normalizeBibleReferences), QStringLiteral("창세기 1장 1절 말씀"));
}
