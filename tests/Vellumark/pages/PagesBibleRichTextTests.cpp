/*
 * Checks how passage lines are parsed and how they are styled, either from a template's paragraph
 * styles or from one default font. On both roads a verse list turns "1. " into "1." and a tab, and
 * hangs all verses from the widest label. Continuous prose keeps its text and gives only the verse
 * numbers their own size. Results in RTF are read back before they are compared, and two tests
 * send the expected text through RTF as well, so that what the format itself changes does not
 * count as a difference.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Vellumark/pages/PagesBibleRichText.h"
#include "tests/Vellumark/pages/RichTextTestSupport.h"

namespace vm {
namespace {

using namespace PagesRichTextCodec;
using namespace test;

// Rounds up to a whole point, so the space reserved is never narrower than the label.
double labelWidth(const QString& label, const Font& font) {
    return std::ceil(FontIndex::shared().width(label, font));
}

// The paragraph style expected of a verse. The label starts at leading, while the tab stop and the
// wrapped lines share edge, so the text after the tab lines up with the lines below it. The
// default tab interval does not go below 1, even for a gap of 0.
ParagraphStyle hanging(double leading, double edge, double gap) {
    ParagraphStyle style;
    style.firstLineHeadIndent = leading;
    style.headIndent = edge;
    style.tabStops = {TextTab{qint64(TextAlignment::left), edge, {}}};
    style.defaultTabInterval = std::max(gap, 1.0);
    return style;
}

TEST(PagesBibleRichText, ParsesVerseTitleAndOtherParagraphs) {
    struct Case {
        QString paragraph;
        BibleParagraph expected;
    };
    // Expected values are the text, the line ending, the verse number and whether the line is a
    // title. A verse needs white space after the dot, so "12.태초에" is an ordinary line. Verses lose
    // their leading white space and number, and "007" counts as 7, while titles keep the spaces
    // around their brackets. Any text after the closing bracket makes the line an ordinary one.
    const QList<Case> cases = {
        {QStringLiteral("12. 태초에 하나님이\n"),
         {QStringLiteral("태초에 하나님이"), QStringLiteral("\n"), 12, false}},
        {QStringLiteral("12.태초에"), {QStringLiteral("12.태초에"), {}, std::nullopt, false}},
        {QStringLiteral(" \t3.   빛이 있으라\r\n"),
         {QStringLiteral("빛이 있으라"), QStringLiteral("\r\n"), 3, false}},
        {QStringLiteral("007. 칠"), {QStringLiteral("칠"), {}, 7, false}},
        // Too large for a 64-bit integer: an ordinary line, unchanged.
        {QStringLiteral("99999999999999999999. 큰 수"),
         {QStringLiteral("99999999999999999999. 큰 수"), {}, std::nullopt, false}},
        {QStringLiteral(" [요한복음 3:16] \t\r"),
         {QStringLiteral(" [요한복음 3:16] \t"), QStringLiteral("\r"), std::nullopt, true}},
        {QStringLiteral("[a] b"), {QStringLiteral("[a] b"), {}, std::nullopt, false}},
        {QStringLiteral("[]\n\n"), {QStringLiteral("[]"), QStringLiteral("\n\n"), std::nullopt, true}},
        {QStringLiteral("\r\n"), {QString(), QStringLiteral("\r\n"), std::nullopt, false}},
        // A verse keeps a separator that ends its line rather than losing it.
        {QStringLiteral("4. 끝\u2029"), {QStringLiteral("4. 끝\u2029"), {}, std::nullopt, false}},
    };
    // Compares whole values, so a line ending that slipped into the text or got lost would also
    // fail.
    for (const Case& c : cases)
        EXPECT_EQ(bibleParagraph(c.paragraph), c.expected) << c.paragraph.toStdString();
}

// Template styles told apart by their font names.
QList<Attributes> namedStyles(const QStringList& names) {
    QList<Attributes> styles;
    for (const QString& name : names) styles.append({{attr::font, Font{name, name, name, 12, 0}}});
    return styles;
}

TEST(PagesBibleRichText, TemplateStyleSequencePerLayout) {
    const QString passage =
        QStringLiteral("[창세기 1:1-2]\n1. 태초에\n\n2. 땅이\r\n[요한복음 1:1]\n1. 말씀이");
    // "T" is for titles and the others are for the lines below them, in order. The second title
    // starts the sequence again, so "말씀이" takes B1 on both roads.
    const QList<Attributes> styles = namedStyles({"T", "B1", "B2", "B3"});
    struct Case {
        bool verseList;
        QString text;
        QStringList styles;
    };
    // Without a verse list the blank line uses up B2 and "땅이" moves on to B3; in a list both take
    // B2. The list form also keeps the mixed line endings.
    const QList<Case> cases = {
        // The blank line takes the next verse's style without using it up.
        {true,
         QStringLiteral("[창세기 1:1-2]\n1.\t태초에\n\n2.\t땅이\r\n[요한복음 1:1]\n1.\t말씀이"),
         {"T", "B1", "B2", "B2", "T", "B1"}},
        {false, passage, {"T", "B1", "B2", "B3", "T", "B1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verseList);
        const AttributedString styled = styledBibleText(passage, styles, c.verseList, {0, 8, 0});
        EXPECT_EQ(styled.string(), c.text);
        for (qsizetype i = 0; i < c.styles.size(); ++i)
            EXPECT_EQ(fontOf(paragraphAttributes(styled, i)).postScriptName, c.styles[i]) << i;
    }
}

TEST(PagesBibleRichText, TemplateVerseListHangsEveryVerseFromItsWidestLabel) {
    // Each verse's label is measured in the font of its own style.
    const Font small = installedFont(QStringLiteral("DejaVuSans"), 12);
    // The larger font belongs to the second verse alone, so its "2." is wider than the "1." of the
    // first.
    const Font large = installedFont(QStringLiteral("DejaVuSans"), 20);
    ParagraphStyle listed;
    // This style already has a list of its own. The expected style has none, so the hanging layout
    // must remove it, or the verse would be numbered twice.
    listed.textLists = {TextList{QStringLiteral("{decimal}."), 1}};
    listed.alignment = qint64(TextAlignment::justified);
    const QList<Attributes> styles = {
        {{attr::font, small}}, {{attr::font, small}, {attr::paragraphStyle, listed}}, {{attr::font, large}}};
    const AttributedString styled =
        styledBibleText(QStringLiteral("[제목]\n1. 가\n2. 나\n다"), styles, true, {3, 5, 0});

    // The widest label, "2." at 20 points, sets one edge for both verses, with the leading indent
    // of 3 and the gap of 5 added.
    const double edge = labelWidth(QStringLiteral("2."), large) + 3 + 5;
    ParagraphStyle first = hanging(3, edge, 5);
    first.alignment = qint64(TextAlignment::justified);  // the rest of the style stays
    EXPECT_EQ(paragraphStyleOf(paragraphAttributes(styled, 1)), first);
    EXPECT_EQ(paragraphStyleOf(paragraphAttributes(styled, 2)), hanging(3, edge, 5));
    // Titles and other lines keep their style as it is.
    EXPECT_EQ(paragraphAttributes(styled, 0), styles[0]);
    // The last line comes after the styles have run out and stays with the last one, but without
    // the hanging indents of the verse that shares it.
    EXPECT_EQ(paragraphAttributes(styled, 3), styles[2]);
}

TEST(PagesBibleRichText, TemplateRoadClampsTheLayoutAndKeepsTheTemplateTitleSpacing) {
    const Font title = installedFont(QStringLiteral("DejaVuSans-Bold"), 14);
    const Font body = installedFont(QStringLiteral("DejaVuSerif"), 12);
    ParagraphStyle titleStyle;
    // Differs from the 99 asked for in the layout below, so the check of the title shows which of
    // the two values won.
    titleStyle.paragraphSpacing = 8;
    AttributedString templateText;
    templateText.append(QStringLiteral("제목\n"), {{attr::font, title}, {attr::paragraphStyle, titleStyle}});
    templateText.append(QStringLiteral("본문"),
                        {{attr::font, body}, {attr::paragraphStyle, ParagraphStyle()}});
    const QByteArray rtf = test::rtfOf(templateText);
    const QString passage = QStringLiteral("[요한복음 3:16-17]\n16. 하나님이 세상을\n17. 하나님이 그 아들을");

    const AttributedString result = test::readBackRTF(
        styledTextItems(passage, QStringLiteral("주일"), rtf, true, true, {-5, 1, 99}, {}, std::nullopt));
    EXPECT_EQ(result.string(),
              QStringLiteral("[요한복음 3:16-17]\n16.\t하나님이 세상을\n17.\t하나님이 그 아들을"));
    // The layout asks for a leading indent of -5 and a gap of 1. They are clamped to 0 and 2, so
    // only 2 is added to the wider label.
    const double edge =
        std::max(labelWidth(QStringLiteral("16."), body), labelWidth(QStringLiteral("17."), body)) + 2;
    for (qsizetype verse : {1, 2}) {
        EXPECT_EQ(paragraphStyleOf(paragraphAttributes(result, verse)), hanging(0, edge, 2)) << verse;
        EXPECT_EQ(fontOf(paragraphAttributes(result, verse)).postScriptName, body.postScriptName);
    }
    // The template's own spacing stays; neither the 99 from the layout nor a clamped form of it
    // replaces it.
    EXPECT_EQ(paragraphStyleOf(paragraphAttributes(result, 0)).paragraphSpacing, 8.0);

    // In prose the verse numbers take their own size and the text stays as it is.
    const QString prose = QStringLiteral("[요한복음 3:16-17]\n16 하나님이 세상을 17 하나님이");
    // Searching with the space behind the number skips the heading, where "16" is followed by a
    // hyphen and "17" by a bracket. The length of 2 covers the digits alone.
    const QList<TextRange> numbers = {{prose.indexOf(QStringLiteral("16 ")), 2},
                                      {prose.indexOf(QStringLiteral("17 ")), 2}};
    const AttributedString proseResult = test::readBackRTF(
        styledTextItems(prose, QStringLiteral("주일"), rtf, true, false, {0, 8, 0}, numbers, 7.0));
    EXPECT_EQ(proseResult.string(), prose);
    EXPECT_EQ(fontOf(proseResult.attributesAt(numbers[1].location)).pointSize, 7.0);
    EXPECT_EQ(fontOf(proseResult.attributesAt(numbers[1].location)).postScriptName, body.postScriptName);
    // The position just past the number is its following space, which must have kept the size of
    // the body.
    EXPECT_EQ(fontOf(proseResult.attributesAt(numbers[1].end())).pointSize, 12.0);
}

TEST(PagesBibleRichText, VerseNumberSizesAreClampedAndBadRangesSkipped) {
    const Font font = installedFont(QStringLiteral("DejaVuSans"), 12);
    const QString text = QStringLiteral("1 태초에 2 땅이 3 빛이");
    const TextRange one{0, 1}, two{text.indexOf(u'2'), 1}, three{text.indexOf(u'3'), 1};
    struct Case {
        std::optional<double> size;
        QList<TextRange> ranges;
        double one, two, three;
    };
    // Sizes are held between 4 and 72, so 2 becomes 4 and 100 becomes 72. A range that runs past
    // the end, starts below 0 or is empty is skipped, and the valid ones beside it still apply.
    // {-1, 2} would reach the first number if it were cut to fit, so the 12 there shows that it is
    // dropped whole. Without a size nothing changes.
    const QList<Case> cases = {
        {2.0, {one, {text.size() - 1, 5}, three}, 4, 12, 4},
        {100.0, {{-1, 2}, two, {0, 0}}, 12, 72, 12},
        {std::nullopt, {one, two, three}, 12, 12, 12},
        {9.0, {}, 12, 12, 12},
    };
    for (const Case& c : cases) {
        AttributedString styled(text, {{attr::font, font}});
        applyContinuousBibleVerseNumberFont(styled, c.ranges, c.size);
        EXPECT_EQ(fontOf(styled.attributesAt(one.location)).pointSize, c.one);
        EXPECT_EQ(fontOf(styled.attributesAt(two.location)).pointSize, c.two);
        EXPECT_EQ(fontOf(styled.attributesAt(three.location)).pointSize, c.three);
        // Position 1 is the space right after the first number, so this catches a range applied
        // one character too far.
        EXPECT_EQ(fontOf(styled.attributesAt(1)).pointSize, 12.0);
    }
    // Where the text has no font, the system font at the size stands in.
    AttributedString plain(text);
    applyContinuousBibleVerseNumberFont(plain, {one}, 10.0);
    EXPECT_EQ(fontOf(plain.attributesAt(0)), FontIndex::shared().systemFont(10));
}

TEST(PagesBibleRichText, ListOverridesTakeTheirListsStartNumbers) {
    // Lists 1 and 2 start at 5 and -2. The second override names list 7, which is not in the
    // table, so there is no start number to give it.
    const QByteArray rtf =
        "{\\rtf1{\\*\\listtable{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc0\\levelstartat5"
        "{\\leveltext\\'02\\'00.;}}{\\listname ;}\\listid1}\n"
        "{\\list\\listtemplateid2{\\listlevel\\levelstartat-2}{\\listname ;}\\listid2}}\n"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid7\\listoverridecount0\\ls2}{\\listoverride\\listid2\\listoverridecount0\\ls3}"
        "}\n"
        "\\pard\\ls1 본문}";
    QByteArray expected = rtf;
    // The count goes from 0 to 1 because the override now contains one level, which takes its
    // start from the list with the same id. The new group must stand before the \ls number.
    expected.replace("\\listid1\\listoverridecount0\\ls1",
                     "\\listid1\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls1");
    expected.replace("\\listid2\\listoverridecount0\\ls3",
                     "\\listid2\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat-2}\\ls3");
    // Comparing all the bytes also shows that the override for list 7 and the text outside the
    // table are left alone.
    EXPECT_EQ(rtfWithExplicitBibleListStarts(rtf), expected);

    // The first input has no list table. The second holds a byte that cannot occur in UTF-8. Both
    // must come back byte for byte.
    for (const QByteArray& unchanged :
         {QByteArray("{\\rtf1 본문}"), QByteArray("{\\rtf1 \xff\\listtemplateid1}")})
        EXPECT_EQ(rtfWithExplicitBibleListStarts(unchanged), unchanged);
}

TEST(PagesBibleRichText, DefaultRoadVerseListHangsFromTheWidestLabel) {
    const Font font = installedFont(QStringLiteral("DejaVuSans"), 12);
    const QString passage = QStringLiteral("[시편 23:8-10]\n8. 가\n9. 나\n10. 다");
    // The layout {4, 6, 10} lies within the limits, so leading indent, gap and title spacing
    // arrive unchanged.
    const auto items = basicBibleRTFItems(passage, font, {4, 6, 10}, true, {}, std::nullopt);

    const QString rewritten = QStringLiteral("[시편 23:8-10]\n8.\t가\n9.\t나\n10.\t다");
    const double edge = labelWidth(QStringLiteral("10."), font) + 4 + 6;
    // Makes sure the case means something: the widest label is the last one, so an edge taken from
    // the first verse would give a different result.
    ASSERT_GT(labelWidth(QStringLiteral("10."), font), labelWidth(QStringLiteral("8."), font));
    AttributedString expected(rewritten, {{attr::font, font}});
    ParagraphStyle title;
    title.paragraphSpacing = 10;
    const QList<TextRange> ranges = styled::paragraphRanges(rewritten);
    expected.addAttribute(attr::paragraphStyle, title, ranges[0]);
    for (qsizetype i = 1; i < ranges.size(); ++i)
        expected.addAttribute(attr::paragraphStyle, hanging(4, edge, 6), ranges[i]);
    // The expected text takes the same trip through RTF as the result, which leaves only
    // differences in the styling itself.
    EXPECT_EQ(test::snapshotOf(test::readBackRTF(items)), test::snapshotThroughRTF(expected));
}

TEST(PagesBibleRichText, DefaultRoadProseSizesVerseNumbersAndSpacesTheTitle) {
    const Font font = installedFont(QStringLiteral("NotoSansCJKkr-Regular"), 11);
    const QString passage = QStringLiteral("[로마서 8:28-29]\n28 우리가 알거니와 29 하나님이\n둘째 문단");
    // The heading has a hyphen after "28" and a bracket after "29", so these searches find the
    // numbers in the prose.
    const QList<TextRange> numbers = {{passage.indexOf(QStringLiteral("28 ")), 2},
                                      {passage.indexOf(QStringLiteral("29 ")), 2}};
    const auto items = basicBibleRTFItems(passage, font, {0, 8, 6}, false, numbers, 8.0);

    AttributedString expected(passage, {{attr::font, font}});
    const QList<TextRange> ranges = styled::paragraphRanges(passage);
    ParagraphStyle title;
    title.paragraphSpacing = 6;
    // Only the first paragraph, the title, gets the spacing of 6.
    expected.addAttribute(attr::paragraphStyle, title, ranges[0]);
    // Everything after the title, both paragraphs together, carries an explicit default paragraph
    // style, so the title's spacing must not run on into them.
    expected.addAttribute(attr::paragraphStyle, ParagraphStyle(),
                          {ranges[1].location, passage.size() - ranges[1].location});
    // Set after the base font, because the smaller size has to replace it on the digits.
    for (const TextRange& number : numbers)
        expected.addAttribute(attr::font, FontIndex::convertedToSize(font, 8), number);
    EXPECT_EQ(test::snapshotOf(test::readBackRTF(items)), test::snapshotThroughRTF(expected));
}

TEST(PagesBibleRichText, DefaultRoadWithAnEmptyPassage) {
    const Font font = installedFont(QStringLiteral("DejaVuSans"), 12);
    // The two forms differ on empty input: a verse list reports an error, while prose succeeds and
    // gives an item that reads back as empty text.
    const auto verseList = basicBibleRTFItems(QString(), font, {0, 8, 8}, true, {}, std::nullopt);
    ASSERT_FALSE(verseList.has_value());
    EXPECT_EQ(verseList.error().description(), QStringLiteral("성경 본문의 기본 서식이 비어 있습니다."));
    EXPECT_TRUE(
        test::readBackRTF(basicBibleRTFItems(QString(), font, {0, 8, 8}, false, {}, std::nullopt)).isEmpty());
}

}  // namespace
}  // namespace vm
