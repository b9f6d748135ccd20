/*
 * Checks the rules that reshape running text: spacing, letter case, emoji, blank lines, joining
 * and splitting, list markers, quoting and indents. The tables go through the fixture's rules
 * object with expectRules, which compares whole strings. One test shows that tools without a text
 * rule return their input, and the last one calls the static LocalTextTransforms function
 * directly, without a fixture.
 */
#include <gtest/gtest.h>

#include "Vellumark/tools/LocalTextTransforms.h"
#include "tests/Vellumark/tools/ToolTestSupport.h"

using namespace vm;
using vm::test::expectRules;
using T = LocalEditingTool;

// Trimming counts the two characters of \r\n as two line ends, so an empty line appears between a
// and b. In capitalizeSentences the first letter after a sentence end or line feed settles the
// matter: 한글 uses up the start of its sentence and test stays small, while an opening parenthesis
// is passed over, so (b) becomes (B).
TEST(LocalTextRules, SpacingAndCase) {
    test::RulesFixture f;
    expectRules(
        f.rules,
        {
            {T::collapseSpaces, QStringLiteral("a  \t b"), QStringLiteral("a b")},
            {T::collapseSpaces, QStringLiteral("a b\n\nc"), QStringLiteral("a b\n\nc")},
            // Ideographic spaces are no runs of spaces or tabs.
            {T::collapseSpaces, QStringLiteral("a\u3000\u3000b"), QStringLiteral("a\u3000\u3000b")},
            // Carriage return and line feed each end a line; U+2028 and U+3000 count too.
            {T::trimLines, QStringLiteral("  a  \r\n b"), QStringLiteral("a\n\nb")},
            {T::trimLines, QStringLiteral("\u3000a\t\u2028 b "), QStringLiteral("a\nb")},
            {T::removeAllSpaces, QStringLiteral(" 설 교\t제목 \n 본문"), QStringLiteral("설교제목\n본문")},
            {T::normalizeKoreanSpacing, QStringLiteral("말씀 , 그리고 ( 은혜 ) ."),
             QStringLiteral("말씀, 그리고 (은혜).")},
            {T::normalizeKoreanSpacing, QStringLiteral("「 인용 」 『 책 』 【 주 】"),
             QStringLiteral("「인용」 『책』 【주】")},
            // Line breaks before punctuation stay.
            {T::normalizeKoreanSpacing, QStringLiteral("끝\n."), QStringLiteral("끝\n.")},
            {T::lowercaseEnglish, QStringLiteral("FAITH Σ Ä 한글"), QStringLiteral("faith σ ä 한글")},
            // Full case mapping: one letter may become two.
            {T::uppercaseEnglish, QStringLiteral("straße"), QStringLiteral("STRASSE")},
            {T::capitalizeSentences, QStringLiteral("hello. 1. world! 한글 test?"),
             QStringLiteral("Hello. 1. World! 한글 test?")},
            {T::capitalizeSentences, QStringLiteral("a\n(b) \"c\"? é"), QStringLiteral("A\n(B) \"c\"? É")},
        });
}

// A character must have the Emoji property and also lie high enough in Unicode to be removed. ①
// lies above U+238C but lacks the property, so it stays. The spaces around a removed picture are
// not merged: the face and the smiley go, and 기쁨 and 끝 end up two spaces apart.
TEST(LocalTextRules, EmojiGoByTheirUnicodeProperties) {
    test::RulesFixture f;
    expectRules(f.rules,
                {
                    // The number sign, digits, ©, ® and ‼ have the Emoji property but lie below U+238C.
                    {T::removeEmoji, QStringLiteral("#1 \u00A9\u00AE\u203C"),
                     QStringLiteral("#1 \u00A9\u00AE\u203C")},
                    {T::removeEmoji, QStringLiteral("기쁨\U0001F600 \u263A 끝"), QStringLiteral("기쁨  끝")},
                    // Removing the pictures of a sequence leaves its joiners and variation selectors.
                    {T::removeEmoji, QStringLiteral("\u2764\uFE0F"), QStringLiteral("\uFE0F")},
                    {T::removeEmoji, QStringLiteral("\U0001F468\u200D\U0001F469"), QStringLiteral("\u200D")},
                    {T::removeEmoji, QStringLiteral("한글 ABC ①"), QStringLiteral("한글 ABC ①")},
                });
}

// splitSentences breaks where white space follows the mark, so 다?라 stays whole. joinLines turns a
// run of line breaks with the spaces around it into one space, even at the edges of the text.
// pdfCleanup joins single breaks with a space but keeps paragraphs apart: three line feeds shrink
// to one paragraph break of two, while four make two such breaks.
TEST(LocalTextRules, BlankLinesJoiningAndSplitting) {
    test::RulesFixture f;
    expectRules(
        f.rules,
        {
            {T::collapseBlankLines, QStringLiteral("a\n\n\n\nb"), QStringLiteral("a\n\nb")},
            {T::collapseBlankLines, QStringLiteral("a\n \n\t\nb"), QStringLiteral("a\n\nb")},
            {T::collapseBlankLines, QStringLiteral("a\n\nb"), QStringLiteral("a\n\nb")},
            {T::removeBlankLines, QStringLiteral("a\n \nb\n"), QStringLiteral("a\nb")},
            {T::removeBlankLines, QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
            {T::joinLines, QStringLiteral("첫 줄 \n  둘째 줄\n\n셋째"), QStringLiteral("첫 줄 둘째 줄 셋째")},
            {T::joinLines, QStringLiteral("\n끝\n"), QStringLiteral(" 끝 ")},
            {T::splitSentences, QStringLiteral("가. 나! 다?라"), QStringLiteral("가.\n나!\n다?라")},
            {T::splitSentences, QStringLiteral("끝。 \n 다음！  또？\t마지막"),
             QStringLiteral("끝。\n다음！\n또？\n마지막")},
            {T::pdfCleanup, QStringLiteral("첫 줄\r\n둘째 줄 ,\n\n\n다음  문단"),
             QStringLiteral("첫 줄 둘째 줄,\n\n다음 문단")},
            // Four line feeds keep an empty paragraph between two breaks.
            {T::pdfCleanup, QStringLiteral("  a\n\n\n\nb  \n"), QStringLiteral("a\n\n\n\nb")},
            {T::pdfCleanup, QStringLiteral("a\rb\t\t!"), QStringLiteral("a b!")},
        });
}

// List tools strip an old marker before adding their own, and numbering counts just the lines that
// get a marker: the old 2) is dropped, the blank line is skipped, and the lines become 1, 2 and 3.
// Lines of nothing but spaces get no list marker, yet quoteLines does mark them and skips just the
// empty ones. The empty piece after a final line feed gets no indent.
TEST(LocalTextRules, ListsQuotesAndIndents) {
    test::RulesFixture f;
    expectRules(
        f.rules,
        {
            {T::bulletList, QStringLiteral("- 하나\n\n2) 둘\n셋"), QStringLiteral("• 하나\n\n• 둘\n• 셋")},
            {T::numberedList, QStringLiteral("- 하나\n\n2) 둘\n셋"),
             QStringLiteral("1. 하나\n\n2. 둘\n3. 셋")},
            // A list made by one tool takes the marker of another.
            {T::squareList, QStringLiteral("• a\n12. b\n* c"), QStringLiteral("□ a\n□ b\n□ c")},
            {T::circleList, QStringLiteral("1. a"), QStringLiteral("○ a")},
            {T::referenceList, QStringLiteral("a"), QStringLiteral("※ a")},
            {T::asteriskList, QStringLiteral("- a"), QStringLiteral("* a")},
            // Without a marker the line keeps its leading spaces; a marker needs a space after it.
            {T::dashList, QStringLiteral("  a\n-b\n \t "), QStringLiteral("-   a\n- -b\n \t ")},
            {T::numberedList, QStringLiteral("a\n \nb\r\nc"), QStringLiteral("1. a\n \n2. b\n\n3. c")},
            {T::bulletList, QString(), QString()},
            {T::quoteLines, QStringLiteral("a\n\n  \nb"), QStringLiteral("> a\n\n>   \n> b")},
            {T::indentLines, QStringLiteral("a\n\nb\n"), QStringLiteral("\u3000a\n\n\u3000b\n")},
        });
}

// The sample has outer spaces and a suggestion in parentheses, so a stray trim or an applied
// suggestion would show as a difference.
TEST(LocalTextRules, FollowUpsAndOtherRoadsLeaveTheTextAlone) {
    test::RulesFixture f;
    const QString text = QStringLiteral("  본문 (→ 수정)  ");
    for (T tool : {T::applyParentheticalSuggestions, T::applyPurpleAIRevision, T::todayDate, T::nextWeekRange,
                   T::nextMonthRange, T::estimateSermonTime, T::auditBibleReferences}) {
        // The raw value names the tool that failed, since the loop runs them through one
        // assertion.
        EXPECT_EQ(f.rules.transform(text, tool), text) << rawValue(tool).toStdString();
    }
}

// The walk goes by what a reader sees as one character. In the first sample the e with its
// combining accent is raised as a unit, the é inside the word stays small, and the o after the
// full stop and space is raised.
TEST(LocalTextTransforms, CapitalizedSentencesWalksCharacters) {
    // A decomposed letter is one character: its mark stays with it.
    EXPECT_EQ(LocalTextTransforms::capitalizedSentences(QStringLiteral("e\u0301t\u00E9. ok")),
              QStringLiteral("E\u0301t\u00E9. Ok"));
    // The result can be longer than the input, so positions in one must not be used as positions
    // in the other.
    EXPECT_EQ(LocalTextTransforms::capitalizedSentences(QStringLiteral("ß")), QStringLiteral("SS"));
    EXPECT_EQ(LocalTextTransforms::capitalizedSentences(QString()), QString());
}
